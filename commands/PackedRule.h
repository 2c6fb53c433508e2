#pragma once

#include <QByteArray>

#include <vector>

namespace sulvana {

struct DocumentProlog;

// Two rules say whether a file is packed. Both ask what the root element is; they part only
// where each step has always decided, so neither may borrow the other's answer.

// One node at the top of a parsed file as the load's rule reads it.
struct TopLevelEntry {
    bool isElement = false;
    QByteArray name; // as written: a prefixed name keeps its prefix
};

// The load's rule ("Lae XML fail" with "Fail mille avad on pakitud" ticked): the file is
// unpacked when its root element is named CompressedData as written, without a prefix; the
// payload is that element's text. Whatever comes before the root (a declaration or not,
// comments, processing instructions, a DOCTYPE) does not count. A default namespace on the root
// still does, as it always has for the load: such a file unpacked before and must unpack the
// same way.
bool isPackedByLoad(const std::vector<TopLevelEntry> &topLevel);

// The command line's rule (a file named on it ticks the box first): the root element is
// CompressedData in no namespace. It reads only the prolog (see readDocumentProlog), before
// any load; whether the load then unpacks it is still the load's rule.
bool isPackedRoot(const DocumentProlog &prolog);

} // namespace sulvana
