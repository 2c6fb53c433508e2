#pragma once

#include "io/ScopedValue.h"

#include <QByteArray>

#include <memory>

struct _xmlDoc;
struct _xsltStylesheet;
struct _xsltTransformContext;

namespace sulvana {

// The grouping idiom of XSLT 1.0 (Muenchian grouping) asks key(name, value)[1] once per node:
// libxslt's key() copies the whole group every time and the predicate then sorts it, so the
// work grows with the square of the group size. Here the idiom is recognised in the
// stylesheet's expressions and replaced by a call of our own function that looks the group
// up and keeps the group's first node from the first call on. The output is the same.

// The name of the function the expressions call instead of key(...)[1].
extern const char kKeyFirstFunction[];

// expression with every key(...)[1] (outside string literals) turned into a call of
// kKeyFirstFunction with the same arguments. Anything the rewriting does not recognise is
// left as it stands.
QByteArray rewriteKeyFirst(const QByteArray &expression);

// An absolute path to the elements of a name, //name or //name[p] with one predicate whose value is
// a boolean that does not depend on the position (p compares: "=", "<" or ">" at its top level,
// no position() or last()), scans the whole document each time libxml2 evaluates it (DocBook's
// index asks //index[...] for every entry). It is replaced by a call of kDescendantsFunction,
// which lists the elements of that name in document order, scanning the source document once
// per transformation; the predicate then filters that list, which gives the same nodes. Anything
// else is left as it stands.
extern const char kDescendantsFunction[];
QByteArray rewriteDescendants(const QByteArray &expression);

// Applies both rewritings to the select and test attributes of the XSLT instructions of a
// stylesheet document (the main one and each imported or included module).
void rewriteStylesheetExpressions(_xmlDoc *stylesheet);

// Makes kKeyFirstFunction and kDescendantsFunction callable in a transformation.
void registerKeyFirst(_xsltTransformContext *ctxt);

// xsl:number level="any" (DocBook numbers chapters, tables, figures and footnotes so): libxslt
// counts by walking back over every node before the numbered one, so numbering n nodes costs n
// times the document. While a TransformMemo lives on the thread, the xsl:number instructions of
// a stylesheet prepared with countAnyLevelOnce remember, for each element of the source document
// that a walk passes, the count from there back, so a later walk stops where an earlier one
// passed. The number is formatted by libxslt as before; the output is the same.
void countAnyLevelOnce(_xsltStylesheet *style);

// What the quick paths above remember about the source document during one transformation
// (the source is not changed while it runs).
class TransformMemo
{
public:
    explicit TransformMemo(_xmlDoc *source);
    ~TransformMemo();
    TransformMemo(const TransformMemo &) = delete;
    TransformMemo &operator=(const TransformMemo &) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
    ScopedValue<State *> m_scope; // after m_state: put back before the state goes
};

} // namespace sulvana
