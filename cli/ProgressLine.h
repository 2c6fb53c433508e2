#pragma once

#include "io/Work.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sulvana::cli {

// One line on a terminal that says what long work is doing (the bytes of the source read, then
// the phase, and the seconds so far), rewritten in place. It appears only once the work has
// taken longer than quiet, and is wiped when it ends or before anything else is written.
class ProgressLine
{
public:
    ProgressLine(int fd, const WorkControl &work, std::chrono::milliseconds quiet = std::chrono::seconds(1));
    // The line's text from text, given the seconds so far.
    using Text = std::function<QByteArray(qint64 seconds)>;
    ProgressLine(int fd, Text text, std::chrono::milliseconds quiet = std::chrono::seconds(1));
    ~ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    // Wipes the line and writes no more.
    void end();
    // Writes text (whole lines) where the line stands, wiped first; the line comes back at its
    // next refresh.
    void print(QByteArrayView text);

private:
    void run();
    void write(const char *text, std::size_t size);

    int m_fd;
    Text m_text;
    std::chrono::milliseconds m_quiet;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_ended = false;
    bool m_shown = false;
    QByteArray m_line; // as last written
    std::thread m_thread;
};

// The text of the line.
QByteArray progressLineText(const WorkControl &work, qint64 seconds);

} // namespace sulvana::cli
