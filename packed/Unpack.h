#pragma once

#include <QByteArray>
#include <QString>

namespace sulvana {

class TextFileWriter;
class XmlDocComponent;

// The work file that carries the compressed bytes: a relative name, so in the current folder.
QString unpackWorkFileName();

// The unpacking step of "Lae XML fail" with "Fail mille avad on pakitud" ticked: loads the
// chosen file into doc and, when it is packed, unpacks it through "temp.zlb" (current folder)
// into the chosen name + "t". Returns the name to go on with. On failure doc keeps the packed
// document.
QString unpackIfPacked(XmlDocComponent &doc, const QString &chosen);

// The two halves of the step after the payload has been found (the benchmark times them apart
// from the XML load). decodeToWorkFile decodes the base64 payload (in place) into the already
// created work file and closes it; inflateWorkFile inflates the work file into output, replacing any file
// of that name.
void decodeToWorkFile(TextFileWriter &work, QByteArray payload);
void inflateWorkFile(const QString &output);

} // namespace sulvana
