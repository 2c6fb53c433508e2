#include "tree/TreeData.h"

#include "io/Errors.h"
#include "io/FileServices.h"

#include <cstring>
#include <limits>

namespace sulvana {

namespace {

bool isIndent(char c)
{
    return c == '\t' || c == ' ';
}

} // namespace

void TreeData::clear()
{
    // Swapping with fresh vectors gives the memory of a large tree back at once.
    m_text = QByteArray();
    std::vector<qsizetype>().swap(m_textStart);
    std::vector<qsizetype>().swap(m_textLength);
    std::vector<int>().swap(m_parent);
    std::vector<int>().swap(m_row);
    std::vector<int>{0, 0}.swap(m_childStart);
    std::vector<int>().swap(m_children);
}

void TreeData::addNode(int parent, qsizetype textStart, qsizetype textLength)
{
    if (m_parent.size() >= std::size_t(std::numeric_limits<int>::max() - 2))
        throw TreeLoadError(QStringLiteral("Too many items"));
    m_parent.push_back(parent);
    m_textStart.push_back(textStart);
    m_textLength.push_back(textLength);
}

// Children lists in node order: lines come depth first, so every parent's children appear
// in ascending node numbers.
void TreeData::linkChildren()
{
    const std::size_t count = m_parent.size();
    m_childStart.assign(count + 2, 0);
    for (std::size_t n = 0; n < count; ++n)
        ++m_childStart[std::size_t(m_parent[n] + 1) + 1];
    for (std::size_t i = 1; i < m_childStart.size(); ++i)
        m_childStart[i] += m_childStart[i - 1];
    m_children.resize(count);
    m_row.resize(count);
    std::vector<int> filled(count + 1, 0);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t slot = std::size_t(m_parent[n] + 1);
        const int row = filled[slot]++;
        m_children[std::size_t(m_childStart[slot] + row)] = int(n);
        m_row[n] = row;
    }
}

void TreeData::loadFromText(const QByteArray &text)
{
    clear();
    m_text = text;
    if (const void *nul = std::memchr(m_text.constData(), '\0', std::size_t(m_text.size())))
        m_text.truncate(static_cast<const char *>(nul) - m_text.constData());

    const char *const begin = m_text.constData();
    const qsizetype size = m_text.size();
    // path[l]: the node at tree level l on the chain from the top down to the previous node.
    std::vector<int> path;
    try {
        qsizetype pos = 0;
        while (pos < size) {
            qsizetype lineEnd = pos;
            while (lineEnd < size && begin[lineEnd] != '\r' && begin[lineEnd] != '\n')
                ++lineEnd;
            qsizetype textStart = pos;
            while (textStart < lineEnd && isIndent(begin[textStart]))
                ++textStart;
            const qsizetype lineLevel = textStart - pos;

            qsizetype level = lineLevel;
            if (m_parent.empty())
                level = 0;
            else if (level > qsizetype(path.size())) // more than one below the previous node
                throw TreeLoadError(
                    QStringLiteral("Invalid level (%1) for item \"%2\"")
                        .arg(lineLevel)
                        .arg(QString::fromUtf8(begin + textStart, lineEnd - textStart)));

            const int parent = level == 0 ? kRoot : path[std::size_t(level - 1)];
            addNode(parent, textStart, lineEnd - textStart);
            path.resize(std::size_t(level));
            path.push_back(nodeCount() - 1);

            pos = lineEnd;
            if (pos < size && begin[pos] == '\r' && pos + 1 < size && begin[pos + 1] == '\n')
                pos += 2;
            else
                ++pos; // CR or LF; past the end when the text ends without a break
        }
    } catch (...) {
        linkChildren();
        throw;
    }
    linkChildren();
}

void TreeData::loadFromFile(const QString &path)
{
    loadFromText(readWholeFile(path));
}

int TreeData::level(int node) const
{
    int level = 0;
    for (int p = parent(node); p != kRoot; p = parent(p))
        ++level;
    return level;
}

void TreeData::setText(int node, QByteArrayView text)
{
    // Edited labels go to the end of the buffer; the old bytes simply stay unused.
    m_textStart[std::size_t(node)] = m_text.size();
    m_textLength[std::size_t(node)] = text.size();
    m_text.append(text);
}

} // namespace sulvana
