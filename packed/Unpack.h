#pragma once

#include "io/WriteCalls.h"
#include "packed/UnpackedFile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

namespace sulvana {

class TextFileWriter;

// The work file that carries the compressed bytes: a relative name, so in the current folder.
QString unpackWorkFileName();

// The steps of unpacking once the chosen file is known to be packed: "temp.zlb" (current
// folder) is created, then payload() is taken (its base64 text) and decoded into it, then it is
// inflated into the chosen name + "t", which is returned. calls writes both files; bound limits
// the unpacked copy (UnpackedFile). A payload that is not base64 leaves "temp.zlb" empty.
QString unpackPayload(const QString &chosen, const std::function<QByteArray()> &payload,
    const WriteCalls &calls = systemWriteCalls(), const UnpackBound &bound = {});

// The same steps when the payload was decoded while the packed file was read: the decoded bytes
// go to "temp.zlb", then inflateInto(chosen + "t") takes the steps of inflateWorkFile (it may
// inflate the same bytes from memory); chosen + "t" is returned. calls writes "temp.zlb".
QString unpackDecoded(const QString &chosen, const char *decoded, std::size_t size,
    const std::function<void(const QString &output)> &inflateInto, const WriteCalls &calls = systemWriteCalls());

// The two halves of the step after the payload has been found (the benchmark times them apart
// from the XML load). decodeToWorkFile decodes the base64 payload (in place) into the already
// created work file and closes it (InflateError when it is not base64); inflateWorkFile inflates
// the work file into output through UnpackedFile, so that a file of that name is replaced only by
// a complete copy within bound, its size taken from the work file's.
void decodeToWorkFile(TextFileWriter &work, QByteArray payload);
void inflateWorkFile(
    const QString &output, const WriteCalls &calls = systemWriteCalls(), const UnpackBound &bound = {});

} // namespace sulvana
