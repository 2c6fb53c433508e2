#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct z_stream_s;

namespace sulvana {

class FileStream;

// Inflates the zlib stream (zlib wrapper, window of at most 32 KB) that a file stream holds
// from its present position. Anything else - raw deflate, gzip, a stream that needs a preset
// dictionary, damaged data, a wrong checksum - raises InflateError "Error". A stream that is cut
// short delivers what it could and then 0; bytes after the end of the stream are ignored.
// The source stays owned by the caller and must outlive the inflater.
class Inflater
{
public:
    explicit Inflater(FileStream &source);
    ~Inflater();
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Fills buffer with up to count inflated bytes; fewer only when the input is used up, 0 once
    // everything has been delivered.
    std::size_t read(char *buffer, std::size_t count);

private:
    struct StreamEnd {
        void operator()(z_stream_s *stream) const noexcept;
    };

    bool refill();
    [[noreturn]] void fail();

    FileStream &m_source;
    std::unique_ptr<z_stream_s, StreamEnd> m_stream;
    std::vector<char> m_input;
    bool m_finished = false;  // the stream's end (or the end of the input) has been reached
    bool m_failed = false;
};

} // namespace sulvana
