#pragma once

#include <QByteArray>

struct _xsltTransformContext;

namespace sulvana {

// An absolute path to the elements of a name, //name or //name[p] with one predicate whose value
// is a boolean that does not depend on the position, scans the whole document each time libxml2
// evaluates it (DocBook's index asks //index[...] for every entry). It is replaced by a call of
// kDescendantsFunction, which lists the elements of that name in document order, scanning the
// source document once per transformation (see TransformMemo); the predicate then filters that
// list, which gives the same nodes. Anything else is left as it stands.
extern const char kDescendantsFunction[];
QByteArray rewriteDescendants(const QByteArray &expression);

// Makes kDescendantsFunction callable in a transformation.
void registerDescendantsFunction(_xsltTransformContext *ctxt);

} // namespace sulvana
