#include "packed/PayloadUnpacker.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/PackedErrors.h"
#include "packed/Unpack.h"
#include "packed/UnpackedFile.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace sulvana {

namespace {

constexpr std::size_t kOutputChunk = 256 * 1024;
constexpr int kWindowBits = 15; // zlib wrapper only, windows up to 32 KB

struct InflateEnd {
    void operator()(z_stream *stream) const noexcept
    {
        inflateEnd(stream);
        delete stream;
    }
};

// The steps of inflateWorkFile with the work file's bytes at hand: damage, a stream cut short
// or none at all raise "Error"; bytes after the stream's end are ignored.
void inflateDecoded(
    const QString &output, const char *data, std::size_t size, const WriteCalls &calls, const UnpackBound &bound)
{
    FileStream source = FileStream::openRead(unpackWorkFileName());
    UnpackedFile out(output, bound.largestFor(size), bound, calls);

    auto fresh = std::make_unique<z_stream>();
    if (inflateInit2(fresh.get(), kWindowBits) != Z_OK)
        throw InflateError(QStringLiteral("Error"));
    const std::unique_ptr<z_stream, InflateEnd> stream(fresh.release());
    z_stream &z = *stream;
    std::vector<char> buffer(kOutputChunk);
    std::size_t remaining = size;
    for (;;) {
        if (z.avail_in == 0 && remaining > 0) {
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + (size - remaining)));
            z.avail_in = uInt(std::min<std::size_t>(remaining, UINT_MAX));
            remaining -= z.avail_in;
        }
        z.next_out = reinterpret_cast<Bytef *>(buffer.data());
        z.avail_out = uInt(buffer.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - z.avail_out;
        out.writeAll(buffer.data(), produced);
        if (rc == Z_STREAM_END)
            break;
        // Z_NEED_DICT, Z_DATA_ERROR (header, data or checksum), Z_MEM_ERROR; or the input used up
        // before the stream's end.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (produced == 0 && z.avail_in == 0 && remaining == 0))
            throw InflateError(QStringLiteral("Error"));
    }
    out.commit();
    // Leaving the scope releases the stream, then the work file.
}

} // namespace

PayloadUnpacker::PayloadUnpacker(std::size_t fileSize)
{
    m_decoder.reserve(fileSize);
}

QString PayloadUnpacker::unpack(const QString &chosen, const WriteCalls &calls, const UnpackBound &bound)
{
    if (!m_decoder.finish()) {
        // As after a whole parse: "temp.zlb" is emptied before the payload is found not to be
        // base64.
        return unpackPayload(
            chosen, []() -> QByteArray { throw InflateError(QStringLiteral("Error")); }, calls, bound);
    }
    const char *data = m_decoder.data();
    const std::size_t size = m_decoder.size();
    return unpackDecoded(
        chosen, data, size, [&](const QString &output) { inflateDecoded(output, data, size, calls, bound); }, calls);
}

} // namespace sulvana
