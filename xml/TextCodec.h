#pragma once

#include <QByteArray>
#include <QString>

namespace sulvana {

// Decodes a file's bytes as an XML parser would detect their encoding: byte-order mark, else
// the encoding named in the XML declaration, else UTF-8. Bytes invalid in that encoding
// become U+FFFD; the text keeps its declaration unchanged.
QString decodeXmlFileText(const QByteArray &bytes);

// Whether the bytes start with an XML declaration ("<?xml" and white space), in whatever
// encoding the start of the bytes shows.
bool startsWithXmlDeclaration(const QByteArray &head);

} // namespace sulvana
