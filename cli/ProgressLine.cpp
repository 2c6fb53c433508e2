/*
 * Keeps a status line on a file descriptor up to date from a thread of its own, which waits out
 * the quiet time and then rewrites the line in place. Other threads take part through print and
 * end, and one mutex covers the flags, the last line and the writes. The destructor ends the line
 * before it joins, or the join would wait for good.
 */
#include "cli/ProgressLine.h"

#include "io/WriteCalls.h"

namespace sulvana::cli {

namespace {

constexpr std::chrono::milliseconds kRefresh(200);

// Counts 1024 * 1024 bytes to the megabyte: 1572864 gives "1.5 MB".
QByteArray megabytes(qint64 bytes)
{
    return QByteArray::number(double(bytes) / (1024 * 1024), 'f', 1) + " MB";
}

} // namespace

QByteArray progressLineText(const WorkControl &work, qint64 seconds)
{
    QByteArray text = "sulvana-cli: ";
    switch (work.phase()) {
    case WorkControl::Phase::Starting:
        text += "starting";
        break;
    case WorkControl::Phase::Reading:
        text += "reading " + megabytes(work.done());
        if (work.total() > 0)
            text += " of " + megabytes(work.total()) + " (" + QByteArray::number(work.percent()) + " %)";
        break;
    case WorkControl::Phase::Formatting:
        text += "formatting";
        break;
    case WorkControl::Phase::Transforming:
        text += "transforming";
        break;
    case WorkControl::Phase::Writing:
        text += "writing the result";
        break;
    }
    return text + ", " + QByteArray::number(seconds) + " s";
}

ProgressLine::ProgressLine(int fd, const WorkControl &work, std::chrono::milliseconds quiet)
    : ProgressLine(
        fd, [&work](qint64 seconds) { return progressLineText(work, seconds); }, quiet)
{
}

// The thread starts here and uses the other members at once, so m_thread has to stay the last one
// declared.
ProgressLine::ProgressLine(int fd, Text text, std::chrono::milliseconds quiet)
    : m_fd(fd)
    , m_text(std::move(text))
    , m_quiet(quiet)
    , m_thread([this] { run(); })
{
}

ProgressLine::~ProgressLine()
{
    end();
    m_thread.join();
}

void ProgressLine::end()
{
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    m_ended = true;
    if (m_shown)
        write("\r\033[K", 4);
    m_wake.notify_all();
}

void ProgressLine::print(QByteArrayView text)
{
    std::lock_guard lock(m_mutex);
    if (m_shown && !m_ended)
        write("\r\033[K", 4);
    // Forgotten so that the next refresh writes the line again even when its text is unchanged.
    m_line.clear();
    write(text.data(), std::size_t(text.size()));
}

void ProgressLine::run()
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_for(lock, m_quiet, [this] { return m_ended; }))
        return;
    do {
        const auto seconds
            = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        // m_text is called with the mutex held, so it must not call print or end. The trailing
        // erase removes what is left of a longer earlier line.
        const QByteArray line = "\r" + m_text(seconds) + "\033[K";
        if (line != m_line)
            write(line.constData(), std::size_t(line.size()));
        m_line = line;
        m_shown = true;
    } while (!m_wake.wait_for(lock, kRefresh, [this] { return m_ended; }));
}

void ProgressLine::write(const char *text, std::size_t size)
{
    // A line that cannot be shown is no failure of the work.
    (void)writeAll(m_fd, text, size);
}

} // namespace sulvana::cli
