#include "packed/PayloadUnpacker.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/PackedErrors.h"
#include "packed/Unpack.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace sulvana {

namespace {

constexpr std::size_t kBlock = 256 * 1024;
// Inflated output held ahead of the disk: the thread waits when this much is ready.
constexpr std::size_t kBlocksAhead = 32;
constexpr int kWindowBits = 15; // zlib wrapper only, windows up to 32 KB

struct InflateEnd {
    void operator()(z_stream *stream) const noexcept
    {
        inflateEnd(stream);
        delete stream;
    }
};

} // namespace

PayloadUnpacker::PayloadUnpacker(std::size_t fileSize)
{
    // The payload is nearly the whole file: its bytes get one buffer that need not move.
    m_decoder.reserve(fileSize);
}

PayloadUnpacker::~PayloadUnpacker()
{
    stop();
}

void PayloadUnpacker::start()
{
    {
        const std::lock_guard lock(m_mutex);
        m_input = m_decoder.data();
        m_published = m_decoder.size();
        m_stopping = false;
        m_finished = false;
        m_damaged = false;
        m_failure = nullptr;
        for (Block &block : m_ready)
            m_spare.push_back(std::move(block));
        m_ready.clear();
    }
    m_thread = std::thread([this] { inflateAhead(); });
}

void PayloadUnpacker::stop() noexcept
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void PayloadUnpacker::append(const char *base64, std::size_t n)
{
    if (!m_decoder.staysInPlace(n)) {
        // The file grew while it was read: the decoded bytes move, so the thread starts over
        // once they are complete.
        stop();
    }
    m_decoder.append(base64, n);
    if (!m_thread.joinable()) {
        if (m_inputComplete || !m_decoder.staysInPlace(kBlock))
            return;
        start();
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_published = m_decoder.size();
    }
    m_changed.notify_all();
}

PayloadUnpacker::Block PayloadUnpacker::spareBlock()
{
    const std::lock_guard lock(m_mutex);
    if (m_spare.empty())
        return { std::vector<char>(kBlock), 0 };
    Block block = std::move(m_spare.back());
    m_spare.pop_back();
    block.used = 0;
    return block;
}

// Hands a block on, waiting while enough is ready; false when stopped.
bool PayloadUnpacker::push(Block &block)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stopping || m_ready.size() < kBlocksAhead; });
    if (m_stopping)
        return false;
    m_ready.push_back(std::move(block));
    lock.unlock();
    m_changed.notify_all();
    return true;
}

void PayloadUnpacker::inflateAhead() noexcept
{
    try {
        inflateAll();
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        m_failure = std::current_exception();
        m_finished = true;
    }
    m_changed.notify_all();
}

// As Inflater does it: damage is reported once the bytes inflated before it are delivered; a
// stream cut short delivers what it could; bytes after the stream's end are ignored.
void PayloadUnpacker::inflateAll()
{
    const auto finish = [&](Block &block, bool damaged) {
        if (block.used > 0 && !push(block))
            return;
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_damaged = damaged;
    };

    std::unique_ptr<z_stream, InflateEnd> stream(new z_stream {});
    Block block = spareBlock();
    if (inflateInit2(stream.get(), kWindowBits) != Z_OK) {
        delete stream.release(); // nothing to end
        finish(block, true);
        return;
    }
    z_stream &z = *stream;
    std::size_t consumed = 0;
    for (;;) {
        std::size_t available = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_stopping || m_published > consumed || m_inputComplete; });
            if (m_stopping)
                return;
            available = m_published - consumed;
        }
        if (available == 0) {
            finish(block, false); // input used up before the stream's end
            return;
        }
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_input + consumed));
        z.avail_in = uInt(std::min<std::size_t>(available, UINT_MAX));
        const uInt given = z.avail_in;
        while (z.avail_in > 0) {
            z.next_out = reinterpret_cast<Bytef *>(block.bytes.data() + block.used);
            z.avail_out = uInt(block.bytes.size() - block.used);
            const int rc = inflate(&z, Z_NO_FLUSH);
            block.used = block.bytes.size() - z.avail_out;
            if (rc == Z_STREAM_END) {
                finish(block, false);
                return;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                // Z_NEED_DICT, Z_DATA_ERROR (header, data or checksum), Z_MEM_ERROR.
                finish(block, true);
                return;
            }
            if (block.used == block.bytes.size()) {
                if (!push(block))
                    return;
                block = spareBlock();
            }
        }
        consumed += given;
    }
}

void PayloadUnpacker::writeOutput(const QString &output)
{
    FileStream source = FileStream::openRead(unpackWorkFileName());
    if (fileExists(output))
        deleteFile(output);
    // A link still standing here points nowhere (an existing file was deleted above): following
    // it would create a file elsewhere.
    FileStream out = FileStream::create(output, WorkFileLinks::Refuse);
    for (;;) {
        Block block;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_ready.empty() || m_finished; });
            if (m_ready.empty()) {
                if (m_failure)
                    std::rethrow_exception(m_failure);
                if (m_damaged)
                    throw InflateError(QStringLiteral("Error"));
                break;
            }
            block = std::move(m_ready.front());
            m_ready.pop_front();
        }
        m_changed.notify_all();
        out.writeAll(block.bytes.data(), block.used);
        const std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(block));
    }
    // A write that failed unseen shows at the close; report it like any other.
    out.close();
    // The work file, whose bytes the thread inflated from memory, is released last.
}

QString PayloadUnpacker::unpack(const QString &chosen)
{
    if (!m_decoder.staysInPlace(0))
        stop();
    m_decoder.finish();
    {
        const std::lock_guard lock(m_mutex);
        m_published = m_decoder.size();
        m_inputComplete = true;
    }
    m_changed.notify_all();
    if (!m_thread.joinable())
        start();
    return unpackDecoded(
        chosen, m_decoder.data(), m_decoder.size(), [&](const QString &output) { writeOutput(output); });
}

} // namespace sulvana
