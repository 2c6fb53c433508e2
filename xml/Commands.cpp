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
    // The memo turns the CR LF of XMLDoc's lines back into LF: taken from the LF text
    // straight away, with the line end that joining the lines gives the last line.
    const XmlDocument *loaded = doc.document();
    if (!loaded)
        return {};
    QByteArray text = memoTextUtf8(loaded->serialize());
    if (!text.isEmpty() && !text.endsWith('\n'))
        text.append('\n');
    return text;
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
