#include "tree/TreeData.h"

#include "io/Work.h"
#include "tree/TreeErrors.h"
#include "tree/TreeTextNodes.h"

#include "io/Errors.h"
#include "io/FileServices.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>

namespace sulvana {

namespace {

bool isIndent(char c)
{
    return c == '\t' || c == ' ';
}

// Lines as the loader splits them: CR LF counts once, a break at the very end adds none.
std::size_t countLines(const char *text, qsizetype size)
{
    std::size_t breaks = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n')))
            ++breaks;
    }
    const bool endsWithBreak = size > 0 && (text[size - 1] == '\n' || text[size - 1] == '\r');
    return breaks + (size > 0 && !endsWithBreak ? 1 : 0);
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
    std::vector<int> { 0, 0 }.swap(m_childStart);
    std::vector<int>().swap(m_children);
}

void TreeData::addNode(int parent, int row, qsizetype textStart, qsizetype textLength)
{
    if (m_parent.size() >= std::size_t(std::numeric_limits<int>::max() - 2))
        throw TreeLoadError(QStringLiteral("Too many items"));
    m_parent.push_back(parent);
    m_row.push_back(row);
    m_textStart.push_back(textStart);
    m_textLength.push_back(textLength);
}

// The children lists, from the parent and row of every node.
void TreeData::linkChildren()
{
    const std::size_t count = m_parent.size();
    m_childStart.assign(count + 2, 0);
    for (std::size_t n = 0; n < count; ++n)
        ++m_childStart[std::size_t(m_parent[n] + 1) + 1];
    for (std::size_t i = 1; i < m_childStart.size(); ++i)
        m_childStart[i] += m_childStart[i - 1];
    m_children.resize(count);
    for (std::size_t n = 0; n < count; ++n)
        m_children[std::size_t(m_childStart[std::size_t(m_parent[n] + 1)] + m_row[n])] = int(n);
}

void TreeData::loadFromText(const QByteArray &text, WorkControl *work)
{
    clear();
    m_text = text;
    if (const void *nul = std::memchr(m_text.constData(), '\0', std::size_t(m_text.size())))
        m_text.truncate(static_cast<const char *>(nul) - m_text.constData());

    const char *const begin = m_text.constData();
    const qsizetype size = m_text.size();
    // Sized once from the count of lines, so a large file costs no regrowth of the arrays.
    const std::size_t lines = countLines(begin, size);
    m_parent.reserve(lines);
    m_row.reserve(lines);
    m_textStart.reserve(lines);
    m_textLength.reserve(lines);

    Chain chain;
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
            else if (level > qsizetype(chain.path.size())) // more than one below the previous node
                throw TreeLoadError(QStringLiteral("Invalid level (%1) for item \"%2\"")
                                        .arg(lineLevel)
                                        .arg(QString::fromUtf8(begin + textStart, lineEnd - textStart)));

            int parent = kRoot;
            int row = 0;
            place(chain, std::size_t(level), nodeCount(), parent, row);
            addNode(parent, row, textStart, lineEnd - textStart);

            if (m_parent.size() % 65536 == 0)
                throwIfCancelled(work);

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

void TreeData::place(Chain &chain, std::size_t level, int node, int &parent, int &row)
{
    parent = level == 0 ? kRoot : chain.path[level - 1];
    row = chain.rows[level]++;
    chain.path.resize(level);
    chain.path.push_back(node);
    chain.rows.resize(level + 1);
    chain.rows.push_back(0);
}

void TreeData::loadFromDump(const QByteArray &text, TreeTextNodes &&nodes, WorkControl *work)
{
    clear();
    const std::size_t count = nodes.level.size();
    if (count >= std::size_t(std::numeric_limits<int>::max() - 2))
        throw TreeLoadError(QStringLiteral("Too many items"));
    m_text = text;
    m_textStart = std::move(nodes.start);
    m_textLength = std::move(nodes.length);
    m_parent.resize(count);
    m_row.resize(count);
    Chain chain;
    const std::size_t base = count > 0 ? nodes.level[0] : 0;
    for (std::size_t n = 0; n < count; ++n) {
        // Levels count from the first node's and go down one step at a time; clamped all the
        // same, so that no input reaches past the chain.
        const std::size_t level
            = std::min<std::size_t>(nodes.level[n] > base ? nodes.level[n] - base : 0, chain.path.size());
        place(chain, level, int(n), m_parent[n], m_row[n]);
        if ((n + 1) % 65536 == 0)
            throwIfCancelled(work);
    }
    linkChildren();
}

QByteArray TreeData::readFile(const QString &path)
{
    FileStream in = FileStream::openRead(path);
    // One buffer of the file's size (plus one byte to see the end) instead of regrowth.
    QByteArray bytes;
    bytes.resize(qsizetype(std::max<qint64>(QFileInfo(path).size(), 0)) + 1);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const std::size_t n = in.read(bytes.data() + used, std::size_t(bytes.size() - used));
        if (n == 0)
            break;
        used += qsizetype(n);
    }
    bytes.truncate(used);
    return bytes;
}

void TreeData::loadFromFile(const QString &path)
{
    loadFromText(readFile(path));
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
