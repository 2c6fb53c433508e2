#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sulvana {

// Decodes a file's bytes as the parser reads them, with the parser's own detection (byte-order
// mark or the shape of the first bytes), else the encoding named in the XML declaration through
// the parser's converter for that name, else UTF-8. Bytes invalid in that encoding
// become U+FFFD; the text keeps its declaration unchanged.
QString decodeXmlFileText(const QByteArray &bytes);

// The bytes a memo's text (UTF-8) is saved as: in the encoding its XML declaration names, so that
// the file reads back as the text it was (decodeXmlFileText), else as it is. nullopt when the
// declared encoding cannot hold every character of the text.
std::optional<QByteArray> encodeXmlFileText(const QByteArray &utf8);

// Whether the bytes start with an XML declaration ("<?xml" and white space), in whatever
// encoding the start of the bytes shows.
bool startsWithXmlDeclaration(const QByteArray &head);

} // namespace sulvana
