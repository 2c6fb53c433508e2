#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Each harness defines the libFuzzer entry point; under SULVANA_FUZZ libFuzzer drives it, in an
// ordinary build ReplayMain.cpp feeds it the kept regression inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace sulvana::fuzz {

// The input as bytes, copied: the code under test may keep what it is given.
inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A broken invariant: stop so that the fuzzer keeps the input.
[[noreturn]] void fail(const char *what, const QByteArray &detail = {});

} // namespace sulvana::fuzz
