#pragma once

#include <QByteArray>

#include <vector>

namespace sulvana {

struct DocumentProlog;

// Two rules say whether a file is packed, and they do not always agree: each serves its own
// step, so neither may borrow the other's answer.

// One node at the top of a parsed file as the load's rule reads it.
struct TopLevelEntry {
    bool isComment = false;
    QByteArray name; // as written: a prefixed name keeps its prefix
};

// The load's rule ("Lae XML fail" with "Fail mille avad on pakitud" ticked): the file is
// unpacked when its second top-level node (the XML declaration, when there is one, is the
// first) is named CompressedData and is no comment, whatever its kind. It reads a position
// rather than the root because the load has always decided so, and a file that unpacked before
// must unpack the same way: a DOCTYPE or processing instruction of that name counts, a root
// without a declaration or behind a comment does not, and the payload is the root's text
// whatever the root is called.
bool isPackedByLoad(const std::vector<TopLevelEntry> &topLevel);

// The command line's rule (a file named on it ticks the box first): the root element is
// CompressedData in no namespace. It reads only the prolog (see readDocumentProlog), before
// any load, and asks what the file is rather than where its nodes are; whether the load then
// unpacks it is still the load's rule.
bool isPackedRoot(const DocumentProlog &prolog);

} // namespace sulvana
