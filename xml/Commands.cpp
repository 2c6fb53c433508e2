#include "xml/Commands.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "xml/MemoText.h"
#include "xml/TextCodec.h"
#include "xml/XmlDocComponent.h"

#include <new>

namespace sulvana {

bool loadXmlSource(XmlDocComponent &doc, const QString &name)
{
    if (!fileExists(name))
        return false;
    doc.setActive(false);
    doc.setFileName(name);
    doc.setActive(true);
    return true;
}

QByteArray xmlMemoText(XmlDocComponent &doc)
{
    // The memo keeps the CR LF that ends each of XMLDoc's lines.
    if (!doc.document())
        return {};
    return memoTextUtf8(doc.xml());
}

QString stylesheetFileText(const QString &path)
{
    return decodeXmlFileText(readWholeFile(path));
}

TransformOutcome transformPage(const QByteArray &sourceMemo, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const StylesheetParams &params)
{
    // Both texts are parsed before the guard: their failures go to the error box.
    const XmlDocument source = XmlDocument::parseText(sourceMemo);
    XmlDocument stylesheet = XmlDocument::parseStylesheetText(stylesheetMemo, stylesheetBase);
    try {
        return { transformDocument(source, std::move(stylesheet), params), false };
    } catch (const Error &e) {
        return { e.message().toUtf8(), true };
    } catch (const std::bad_alloc &) {
        return { QByteArrayLiteral("Out of memory"), true };
    } catch (const std::exception &e) {
        return { QByteArray(e.what()), true };
    }
}

} // namespace sulvana
