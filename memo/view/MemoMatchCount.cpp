/*
 * Counts in slices driven by a timer: start() arms it, each timeout counts one batch of lines,
 * records a run and emits progressed(), and the batch that reaches the last line stops it.
 * ordinal() uses the same runs to place a match within the part already counted. The text is held
 * by pointer, so slice() and ordinal() check valid() first.
 */
#include "memo/view/MemoMatchCount.h"

#include <QElapsedTimer>
#include <QTimerEvent>

#include <algorithm>

namespace {

// A slice takes about this long; the lines in the next one follow from the last one's pace.
constexpr qint64 kSliceNs = 8'000'000;

} // namespace

void MemoMatchCount::start(const MemoText &text, const MemoSearch &search, MemoPos active)
{
    m_text = &text;
    m_revision = text.revision();
    m_search = search;
    m_runs.clear();
    m_nextLine = 0;
    m_step = 256;
    m_total = 0;
    m_done = false;
    m_activePos = active;
    m_active = -1;
    // A zero interval fires once the waiting events are handled, so slices fill the gaps between
    // them.
    m_timer.start(0, this);
}

bool MemoMatchCount::covers(const MemoText &text, const MemoSearch &search) const
{
    return valid() && m_text == &text && m_search.pattern() == search.pattern()
        && m_search.options() == search.options();
}

void MemoMatchCount::setActive(MemoPos active)
{
    m_activePos = active;
    m_active = ordinal(active);
}

void MemoMatchCount::stop()
{
    m_timer.stop();
    m_text = nullptr;
    m_done = false;
    m_active = -1;
}

bool MemoMatchCount::valid() const
{
    return m_text && m_text->revision() == m_revision;
}

qint64 MemoMatchCount::ordinal(MemoPos pos) const
{
    if (!valid() || pos.line >= m_nextLine || m_runs.empty())
        return -1;
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), pos.line, [](qsizetype line, const Run &r) {
        return line < r.firstLine;
    }) - 1;
    // With 12 matches before the run, 3 on its earlier lines and 1 earlier on the line, the
    // ordinal is 17.
    return run->before + m_search.count(*m_text, run->firstLine, pos.line)
        + m_search.count(m_text->line(pos.line), pos.column) + 1;
}

void MemoMatchCount::slice()
{
    if (!valid()) {
        // Edited meanwhile: what was counted no longer holds.
        stop();
        emit progressed();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const qsizetype to = std::min(m_nextLine + m_step, m_text->lineCount());
    // Recorded before m_total grows, so the run's count leaves out its own lines.
    m_runs.push_back({ m_nextLine, m_total });
    m_total += m_search.count(*m_text, m_nextLine, to);
    m_nextLine = to;
    const qint64 spent = clock.nsecsElapsed();
    // Under 4 ms doubles the batch and over 16 ms halves it; anything between keeps it.
    if (spent < kSliceNs / 2)
        m_step *= 2;
    else if (spent > kSliceNs * 2)
        m_step = std::max<qsizetype>(1, m_step / 2);
    // The shown match may lie beyond the lines counted so far, so it is tried again after each
    // slice.
    if (m_active < 0)
        m_active = ordinal(m_activePos);
    if (m_nextLine >= m_text->lineCount()) {
        m_done = true;
        m_timer.stop();
    }
    emit progressed();
}

void MemoMatchCount::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        slice();
    else
        QObject::timerEvent(event);
}
