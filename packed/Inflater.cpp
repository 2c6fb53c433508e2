#include "packed/Inflater.h"
#include "packed/PackedErrors.h"

#include "io/Errors.h"
#include "io/FileServices.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace sulvana {

namespace {

constexpr std::size_t kInputChunk = 64 * 1024;
constexpr std::size_t kOutputChunk = 64 * 1024;
constexpr int kWindowBits = 15; // zlib wrapper only, windows up to 32 KB

} // namespace

void Inflater::StreamEnd::operator()(z_stream_s *stream) const noexcept
{
    inflateEnd(stream);
    delete stream;
}

Inflater::Inflater(FileStream &source)
    : m_source(source)
    , m_input(kInputChunk)
    , m_output(kOutputChunk)
{
    auto stream = std::make_unique<z_stream_s>();
    if (inflateInit2(stream.get(), kWindowBits) != Z_OK)
        fail();
    m_stream.reset(stream.release());
}

Inflater::~Inflater() = default;

void Inflater::fail()
{
    m_damaged = true;
    throw InflateError(QStringLiteral("Error"));
}

void Inflater::inflateAhead()
{
    z_stream_s &z = *m_stream;
    z.next_out = reinterpret_cast<Bytef *>(m_output.data());
    z.avail_out = uInt(m_output.size());
    while (z.avail_out > 0) {
        if (z.avail_in == 0) {
            const std::size_t n = m_source.read(m_input.data(), m_input.size());
            if (n == 0) {
                // Input used up before the stream's end (no stream at all, or one cut short,
                // its checksum included): damage, once the bytes inflated so far are delivered.
                m_finished = true;
                m_damaged = true;
                break;
            }
            z.next_in = reinterpret_cast<Bytef *>(m_input.data());
            z.avail_in = uInt(n);
        }
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            m_finished = true; // anything after the stream stays unread
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            // Z_NEED_DICT, Z_DATA_ERROR (header, data or checksum), Z_MEM_ERROR.
            m_finished = true;
            m_damaged = true;
            break;
        }
    }
    m_next = 0;
    m_end = m_output.size() - z.avail_out;
}

std::size_t Inflater::read(char *buffer, std::size_t count)
{
    std::size_t delivered = 0;
    while (delivered < count) {
        if (m_next == m_end) {
            if (m_damaged) {
                if (delivered > 0)
                    break;
                fail();
            }
            if (m_finished)
                break;
            inflateAhead();
            continue;
        }
        const std::size_t n = std::min(count - delivered, m_end - m_next);
        std::memcpy(buffer + delivered, m_output.data() + m_next, n);
        m_next += n;
        delivered += n;
    }
    return delivered;
}

} // namespace sulvana
