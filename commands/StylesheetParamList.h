#pragma once

#include "commands/MemoParseError.h"
#include "io/StylesheetParams.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace sulvana {

class WorkControl;

// One top-level xsl:param of a stylesheet, as the window lists it.
struct StylesheetParam {
    QString name; // the QName as written
    QString select; // its select expression as written; empty when it has none
    bool hasContent = false; // its default is its content rather than a select expression
    QByteArray passedName; // the name a value is passed under (StylesheetParams): {uri}local when prefixed
};

// The top-level xsl:params of mXSL's text (UTF-8), in order, each name once. A text that does
// not parse raises MemoParseError, as page "Tulemus" would.
QList<StylesheetParam> stylesheetParams(const QByteArray &stylesheetMemo, WorkControl *work = nullptr);

// The values of params that the stylesheet still declares, in the order given; the rest are dropped.
StylesheetParams declaredParams(const StylesheetParams &values, const QList<StylesheetParam> &declared);

} // namespace sulvana
