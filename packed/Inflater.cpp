#include "packed/Inflater.h"

#include "io/Errors.h"
#include "io/FileServices.h"

#include <zlib.h>

#include <climits>

namespace sulvana {

namespace {

constexpr std::size_t kInputChunk = 64 * 1024;
constexpr int kWindowBits = 15; // zlib wrapper only, windows up to 32 KB

} // namespace

void Inflater::StreamEnd::operator()(z_stream_s *stream) const noexcept
{
    inflateEnd(stream);
    delete stream;
}

Inflater::Inflater(FileStream &source) : m_source(source), m_input(kInputChunk)
{
    auto stream = std::make_unique<z_stream_s>();
    if (inflateInit2(stream.get(), kWindowBits) != Z_OK)
        fail();
    m_stream.reset(stream.release());
}

Inflater::~Inflater() = default;

void Inflater::fail()
{
    m_failed = true;
    throw InflateError(QStringLiteral("Error"));
}

bool Inflater::refill()
{
    const std::size_t n = m_source.read(m_input.data(), m_input.size());
    m_stream->next_in = reinterpret_cast<Bytef *>(m_input.data());
    m_stream->avail_in = uInt(n);
    return n > 0;
}

std::size_t Inflater::read(char *buffer, std::size_t count)
{
    if (m_failed)
        fail();
    if (m_finished || count == 0)
        return 0;

    z_stream_s &z = *m_stream;
    z.next_out = reinterpret_cast<Bytef *>(buffer);
    z.avail_out = uInt(count > UINT_MAX ? UINT_MAX : count);
    const uInt wanted = z.avail_out;

    while (z.avail_out > 0) {
        if (z.avail_in == 0 && !refill()) {
            // Input used up before the stream's end: what was inflated so far is all there is.
            m_finished = true;
            break;
        }
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            m_finished = true; // anything after the stream stays unread
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            fail(); // Z_NEED_DICT, Z_DATA_ERROR, Z_MEM_ERROR, Z_STREAM_ERROR
    }
    return std::size_t(wanted - z.avail_out);
}

} // namespace sulvana
