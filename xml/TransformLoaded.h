#pragma once

#include "xml/Transform.h"

namespace sulvana {

// Page "Tulemus" parses the source memo afresh. While the memo still holds the serialized text
// of the loaded document, that parse gives the loaded document again, and transforming the
// loaded document spares the parse and a second copy of the tree.

// Whether transforming source, loaded from a file, gives exactly what transforming the parse of
// its serialized text gives: not with a document type declaration (entity addresses resolve
// against the file, defaults and entities come from it) nor with white-space-only text kept
// under xml:space="preserve" (xsl:strip-space would remove it from the loaded document itself).
bool transformsLikeItsText(const XmlDocument &source);

// transformDocument on a source for which transformsLikeItsText holds, as the parse of its text
// would be transformed: without the file's address.
QByteArray transformLikeItsText(const XmlDocument &source, XmlDocument &&stylesheet,
    const StylesheetParams &params = {}, WorkControl *work = nullptr, const MessageSink &messages = {},
    const TransformOptions &options = {});

} // namespace sulvana
