#pragma once

#include "xml/XmlDocument.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace sulvana {

// One parse of a file that may be packed. Once the top-level nodes up to the document element
// show that it is, the element's text goes to a sink as the parser reads it, and no tree is
// built of it; a file that is not packed is parsed as parseFile parses it, once. What counts as
// packed, and what the text means, is the caller's business.
struct PackedFileScan {
    enum class Outcome {
        NotPacked, // document: the file, exactly as parseFile gives it
        Undecided, // the parse made no element to decide on; document: the whole file
        Streamed, // packed: the sink got the text of the element's single text or CDATA node
                  // (or nothing, for no node), and no document is kept
        NeedsTree, // packed, but its content is no single text (or it does not parse): the
                   // caller parses it whole
    };
    Outcome outcome = Outcome::NeedsTree;
    std::optional<XmlDocument> document;
};

// Sees the top-level nodes up to and including the document element.
using PackedTest = std::function<bool(const std::vector<XmlDocument::TopLevelNode> &)>;
// Pieces of the element's text in order, as UTF-8; white space that makes no text may be left
// out.
using PayloadSink = std::function<void(const char *data, std::size_t size)>;

// ParseError as parseFile raises it when the file is not packed (or not yet known to be). work
// as for parseFile.
PackedFileScan scanPackedFile(
    const QString &path, const PackedTest &isPacked, const PayloadSink &sink, WorkControl *work = nullptr);

} // namespace sulvana
