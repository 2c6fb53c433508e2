#pragma once

#include "packed/PackedErrors.h"

#include <cstddef>
#include <memory>
#include <vector>

struct z_stream_s;

namespace sulvana {

class FileStream;

// Inflates the zlib stream (zlib wrapper, window of at most 32 KB) that a file stream holds
// from its present position. Anything else - raw deflate, gzip, a stream that needs a preset
// dictionary, damaged data, a wrong checksum, a stream cut short or no stream at all - raises
// InflateError "Error", once the bytes inflated before the damage have been delivered. Bytes
// after the end of the stream are ignored.
// The source stays owned by the caller and must outlive the inflater.
class Inflater
{
public:
    explicit Inflater(FileStream &source);
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Fills buffer with up to count inflated bytes; fewer only when the input is used up (or
    // just before the error is raised), 0 once everything has been delivered.
    std::size_t read(char *buffer, std::size_t count);

private:
    struct StreamEnd {
        void operator()(z_stream_s *stream) const noexcept;
    };

    void inflateAhead();
    [[noreturn]] void fail();

    FileStream &m_source;
    std::unique_ptr<z_stream_s, StreamEnd> m_stream;
    std::vector<char> m_input;
    // Inflated ahead in large steps, so that zlib's fast path does the work however small the
    // reads are; handed out from m_next to m_end.
    std::vector<char> m_output;
    std::size_t m_next = 0;
    std::size_t m_end = 0;
    bool m_finished = false; // the stream's end, damage or the end of the input has been reached
    bool m_damaged = false; // raise the error once the buffered bytes are delivered
};

} // namespace sulvana
