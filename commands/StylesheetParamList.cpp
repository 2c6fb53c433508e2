#include "commands/StylesheetParamList.h"

#include "xml/TopLevelParams.h"
#include "xml/XmlDocument.h"

namespace sulvana {

QList<StylesheetParam> stylesheetParams(const QByteArray &stylesheetMemo, WorkControl *work)
{
    std::optional<XmlDocument> stylesheet;
    try {
        stylesheet.emplace(XmlDocument::parseStylesheetText(stylesheetMemo, {}, work));
    } catch (const ParseError &e) {
        throw MemoParseError(e.message(), e.line(), MemoParseError::Memo::Stylesheet,
            { e.localReason(), e.excerpt(), e.emptyDocument() });
    }
    QList<StylesheetParam> params;
    for (const TopLevelParam &param : topLevelParams(*stylesheet))
        params.append(
            { QString::fromUtf8(param.name), QString::fromUtf8(param.select), param.hasContent, param.expandedName });
    return params;
}

StylesheetParams declaredParams(const StylesheetParams &values, const QList<StylesheetParam> &declared)
{
    StylesheetParams kept;
    for (const auto &value : values) {
        for (const StylesheetParam &param : declared) {
            if (param.passedName == value.first) {
                kept.append(value);
                break;
            }
        }
    }
    return kept;
}

} // namespace sulvana
