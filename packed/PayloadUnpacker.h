#pragma once

#include "io/WriteCalls.h"
#include "packed/Base64.h"
#include "packed/UnpackedFile.h"

#include <QString>

#include <cstddef>

namespace sulvana {

// Unpacks a payload that arrives in pieces while the packed file is still being parsed: each
// piece is decoded at once, and nothing reaches the disk before unpack(), which takes the same
// steps, with the same results and messages, as unpacking through "temp.zlb" after the parse.
// So a file that turns out not to parse, or not to be unpacked this way, leaves every file as it
// was.
class PayloadUnpacker
{
public:
    // The packed file's size: the decoded bytes get one buffer of the room it promises.
    explicit PayloadUnpacker(std::size_t fileSize);

    void append(const char *base64, std::size_t n) { m_decoder.append(base64, n); }

    // The whole payload has arrived: "temp.zlb" (current folder) gets the decoded bytes, then
    // the inflated bytes go to chosen + "t", which is returned. The bytes inflated are those just
    // written to "temp.zlb", taken from memory rather than read back. calls writes both files;
    // bound limits the unpacked copy.
    QString unpack(const QString &chosen, const WriteCalls &calls = systemWriteCalls(), const UnpackBound &bound = {});

private:
    Base64Stream m_decoder;
};

} // namespace sulvana
