#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace sulvana {

class TextFileWriter;

// The work file that carries the compressed bytes: a relative name, so in the current folder.
QString unpackWorkFileName();

// The steps of unpacking once the chosen file is known to be packed: "temp.zlb" (current
// folder) is created, then payload() is taken (its base64 text) and decoded into it, then it is
// inflated into the chosen name + "t", which is returned.
QString unpackPayload(const QString &chosen, const std::function<QByteArray()> &payload);

// The same steps when the payload was decoded while the packed file was read: the decoded bytes
// go to "temp.zlb", which is then inflated into chosen + "t" (returned).
QString unpackDecoded(const QString &chosen, const QByteArray &decoded);

// The two halves of the step after the payload has been found (the benchmark times them apart
// from the XML load). decodeToWorkFile decodes the base64 payload (in place) into the already
// created work file and closes it; inflateWorkFile inflates the work file into output, replacing any file
// of that name.
void decodeToWorkFile(TextFileWriter &work, QByteArray payload);
void inflateWorkFile(const QString &output);

} // namespace sulvana
