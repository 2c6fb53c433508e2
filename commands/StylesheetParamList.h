#pragma once

#include "commands/MemoParseError.h"
#include "io/StylesheetParams.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace sulvana {

class WorkControl;

// One top-level xsl:param of a stylesheet module, as the window lists it.
struct StylesheetParam {
    QString name; // the QName as written
    QString select; // its select expression as written; empty when it has none
    bool hasContent = false; // its default is its content rather than a select expression
    QByteArray passedName; // the name a value is passed under (StylesheetParams): {uri}local when prefixed
    QString content; // the content serialized, when hasContent
    int module = 0; // its module in StylesheetParamList::modules
    // -1 when this definition applies; otherwise the module of the one that does (by import
    // precedence, or the first of equal precedence), which may be an xsl:variable.
    int overriddenIn = -1;
    bool overriddenByVariable = false;
};

// A module of the stylesheet: the main one, then those its xsl:import and xsl:include reach.
struct StylesheetModule {
    QString location; // the file, or for a stylesheet from the network the address
    QString name; // its file name, or a longer path where two modules share one
    QString problem; // why it was not read; empty when it was
};

struct StylesheetParamList {
    QList<StylesheetModule> modules; // the main stylesheet first, then in document order
    QList<StylesheetParam> params; // module by module, each in document order
    // Names whose applying top-level binding is an xsl:variable: a value for one is not passed.
    QList<QByteArray> variables;
    QStringList notes; // modules that could not be read, cycles: each a sentence
};

// The top-level xsl:params of mXSL's text (UTF-8) and of every module it imports or includes,
// relative addresses resolved against the importing module (the main one: against
// stylesheetBase, a file or, for a stylesheet fetched before, its address, whose modules come
// from the copies in webCache only). Each module is read once; one that cannot be read is a note.
// mXSL's text that does not parse raises MemoParseError, as page "Tulemus" would.
StylesheetParamList listStylesheetParams(const QByteArray &stylesheetMemo, const QString &stylesheetBase = {},
    const QString &webCache = {}, WorkControl *work = nullptr);

// The values that reach the stylesheet: all of them but those whose name binds a variable there.
// A name no module declares is passed as given.
StylesheetParams passedParams(const StylesheetParams &values, const StylesheetParamList &list);

// passedParams over the listing of the stylesheet; values as given when mXSL's text does not
// parse (the page reports that in its own order).
StylesheetParams usableParams(const StylesheetParams &values, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const QString &webCache, WorkControl *work = nullptr);

// The one line a default is shown in: white space runs made one space, cut after limit characters.
QString oneLine(const QString &text, qsizetype limit = 120);

} // namespace sulvana
