/*
 * Keeps the pages before and after the one shown in two stacks, the nearest visit at the back of
 * each. Visiting pushes the page left and empties the forward side; a step takes a visit from one
 * side and puts the page left on the other. Each then calls trim, which enforces the limits.
 */
#include "app/PageHistory.h"

#include <utility>

namespace {

qint64 textBytes(const PageVisit &visit)
{
    return qint64(visit.xmlText.size()) + visit.xslText.size() + visit.result.size();
}

} // namespace

const PageVisit *PageHistory::peek(int step) const
{
    const std::deque<PageVisit> &side = step < 0 ? m_back : m_forward;
    return side.empty() ? nullptr : &side.back();
}

void PageHistory::visit(PageVisit now)
{
    m_forward.clear();
    m_back.push_back(std::move(now));
    trim();
}

std::optional<PageVisit> PageHistory::step(int step, PageVisit now)
{
    std::deque<PageVisit> &from = step < 0 ? m_back : m_forward;
    std::deque<PageVisit> &to = step < 0 ? m_forward : m_back;
    if (from.empty())
        return std::nullopt;
    // Taken out before trim runs, which therefore cannot drop the visit being returned.
    PageVisit there = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(now));
    trim();
    return there;
}

void PageHistory::trim()
{
    // The oldest go first, then the farthest ahead.
    qint64 bytes = 0;
    for (const PageVisit &visit : m_back)
        bytes += textBytes(visit);
    for (const PageVisit &visit : m_forward)
        bytes += textBytes(visit);
    while (!m_back.empty() && (m_back.size() + m_forward.size() > kVisits || bytes > kTextBytes)) {
        bytes -= textBytes(m_back.front());
        m_back.pop_front();
    }
    while (!m_forward.empty() && (m_forward.size() > kVisits || bytes > kTextBytes)) {
        bytes -= textBytes(m_forward.front());
        m_forward.pop_front();
    }
    // A document far away is read again when it is reached; memory holds the near ones only.
    for (std::deque<PageVisit> *side : { &m_back, &m_forward }) {
        // With 5 visits on a side, 0 and 1 lose their document and 2 to 4 keep it; adding instead
        // of subtracting avoids unsigned underflow below 3.
        for (std::size_t i = 0; i + kDocuments < side->size(); ++i)
            (*side)[i].document.reset();
    }
}
