#pragma once

#include <QByteArray>

struct _xsltTransformContext;

namespace sulvana {

// The grouping idiom of XSLT 1.0 (Muenchian grouping) asks key(name, value)[1] once per node:
// libxslt's key() copies the whole group every time and the predicate then sorts it, so the
// work grows with the square of the group size. Here the idiom is recognised in the
// stylesheet's expressions and replaced by a call of our own function that looks the group
// up and keeps the group's first node from the first call on. The output is the same.

// The name of the function the expressions call instead of key(...)[1].
extern const char kKeyFirstFunction[];

// expression with every call key(a, b)[1] turned into a call of kKeyFirstFunction with the same
// arguments. Anything the rewriting does not recognise, and an expression that does not read as
// XPath, is left as it stands.
QByteArray rewriteKeyFirst(const QByteArray &expression);

// Makes kKeyFirstFunction callable in a transformation.
void registerKeyFirstFunction(_xsltTransformContext *ctxt);

} // namespace sulvana
