#pragma once

// Inside the xml layer only: a parse that watches the parser's callbacks itself, without a
// parse function of its own. XmlDocument::parseFile installs the watch on the context it makes,
// and the parse's state carries data for the watch's callbacks to find (ParseState::watch).

#include <libxml/parser.h>

namespace sulvana::parsing {

struct ContextWatch {
    void (*install)(xmlParserCtxt *ctxt, void *data) = nullptr;
    void *data = nullptr;
};

} // namespace sulvana::parsing
