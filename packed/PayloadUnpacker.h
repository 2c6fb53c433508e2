#pragma once

#include "packed/Base64.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace sulvana {

// Unpacks a payload that arrives in pieces while the packed file is still being parsed: each
// piece is decoded at once, and a thread of its own inflates the decoded bytes ahead, holding at
// most a few megabytes of inflated output. Nothing reaches the disk before unpack(), which takes
// the same steps, with the same results and messages, as unpacking through "temp.zlb" after the
// parse: so a file that turns out not to parse, or not to be unpacked this way, leaves every file
// as it was.
class PayloadUnpacker
{
public:
    explicit PayloadUnpacker(std::size_t fileSize);
    ~PayloadUnpacker(); // stops the thread; whatever was inflated ahead is dropped
    PayloadUnpacker(const PayloadUnpacker &) = delete;
    PayloadUnpacker &operator=(const PayloadUnpacker &) = delete;

    void append(const char *base64, std::size_t n);

    // The whole payload has arrived: "temp.zlb" (current folder) gets the decoded bytes, then
    // the inflated bytes go to chosen + "t", which is returned.
    QString unpack(const QString &chosen);

private:
    struct Block {
        std::vector<char> bytes;
        std::size_t used = 0;
    };

    void start();
    void stop() noexcept;
    void inflateAhead() noexcept;
    void inflateAll();
    bool push(Block &block);
    Block spareBlock();
    void writeOutput(const QString &output);

    Base64Stream m_decoder;

    // Shared with the thread, under m_mutex. The thread reads the decoded bytes from m_input up
    // to m_published; they never move while it runs.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const char *m_input = nullptr;
    std::size_t m_published = 0;
    bool m_inputComplete = false;
    bool m_stopping = false;
    std::deque<Block> m_ready; // inflated, in order
    std::vector<Block> m_spare; // written, for reuse
    bool m_finished = false; // the stream's end, the end of the input, or damage reached
    bool m_damaged = false;
    std::exception_ptr m_failure;

    std::thread m_thread;
};

} // namespace sulvana
