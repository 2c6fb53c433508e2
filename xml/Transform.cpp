#include "xml/Transform.h"
#include "xml/XmlErrors.h"

#include "io/Errors.h"
#include "xml/KeyFirst.h"
#include "xml/LargeStack.h"

#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <vector>

namespace sulvana {

namespace {

struct StylesheetFree {
    void operator()(xsltStylesheet *style) const noexcept { xsltFreeStylesheet(style); }
};
struct TransformContextFree {
    void operator()(xsltTransformContext *ctxt) const noexcept { xsltFreeTransformContext(ctxt); }
};
struct OutputBufferClose {
    void operator()(xmlOutputBuffer *buffer) const noexcept { xmlOutputBufferClose(buffer); }
};

// Collects what libxml2 and libxslt report while a stylesheet is compiled and run; the text
// becomes the description shown in the result memo.
class MessageCollector
{
public:
    MessageCollector()
    {
        xmlSetGenericErrorFunc(this, &MessageCollector::onMessage);
        xsltSetGenericErrorFunc(this, &MessageCollector::onMessage);
    }
    ~MessageCollector()
    {
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
    }
    MessageCollector(const MessageCollector &) = delete;
    MessageCollector &operator=(const MessageCollector &) = delete;

    static void onMessage(void *context, const char *format, ...)
    {
        auto *self = static_cast<MessageCollector *>(context);
        if (self->m_text.size() > 64 * 1024)
            return; // a runaway stylesheet must not fill memory with messages
        char buffer[4096];
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        if (n > 0)
            self->m_text.append(buffer, qMin<int>(n, int(sizeof buffer) - 1));
    }

    // Trailing white space, control characters and full stops removed.
    QString description(const char *fallback) const
    {
        QString text = QString::fromUtf8(m_text);
        while (!text.isEmpty() && (text.back().isSpace() || text.back().unicode() < 0x20 || text.back() == u'.'))
            text.chop(1);
        return text.isEmpty() ? QString::fromUtf8(fallback) : text;
    }

private:
    QByteArray m_text;
};

int appendToByteArray(void *context, const char *buffer, int len)
{
    static_cast<QByteArray *>(context)->append(buffer, len);
    return len;
}

int closeNothing(void *)
{
    return 0;
}

// Nesting up to this depth transforms within the helper thread's stack.
constexpr int kMaxTransformDepth = 1000000;

QByteArray transformHere(const XmlDocument &source, XmlDocument &&stylesheet, const StylesheetParams &params)
{
    MessageCollector messages; // libxml2's handlers are per thread: installed on this one

    rewriteStylesheetExpressions(stylesheet.handle());
    // On success the stylesheet owns its document; on failure the document stays ours.
    xsltStylesheetPtr compiled = xsltParseStylesheetDoc(stylesheet.handle());
    if (!compiled)
        throw TransformError(messages.description("The document is not a valid stylesheet"));
    stylesheet.release();
    std::unique_ptr<xsltStylesheet, StylesheetFree> style(compiled);
    countAnyLevelOnce(style.get());

    // Output in UTF-8 whatever xsl:output names, so a declaration or meta tag says UTF-8.
    xmlFree(style->encoding);
    style->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("UTF-8"));

    std::unique_ptr<xsltTransformContext, TransformContextFree> ctxt(
        xsltNewTransformContext(style.get(), source.handle()));
    if (!ctxt)
        throw std::bad_alloc();
    xsltSetCtxtSecurityPrefs(xsltGetDefaultSecurityPrefs(), ctxt.get());
    registerKeyFirst(ctxt.get());
    xsltSetTransformErrorFunc(ctxt.get(), &messages, &MessageCollector::onMessage);

    std::vector<const char *> paramArray;
    for (const auto &[name, value] : params) {
        paramArray.push_back(name.constData());
        paramArray.push_back(value.constData());
    }
    paramArray.push_back(nullptr);
    if (!params.isEmpty() && xsltQuoteUserParams(ctxt.get(), paramArray.data()) != 0)
        throw TransformError(messages.description("A stylesheet parameter could not be set"));

    const TransformMemo memo(source.handle());
    XmlDocPtr result(xsltApplyStylesheetUser(style.get(), source.handle(), nullptr, nullptr, nullptr, ctxt.get()));
    if (!result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
        throw TransformError(messages.description("The transformation failed"));

    QByteArray output;
    if (!result->children)
        return output;
    std::unique_ptr<xmlOutputBuffer, OutputBufferClose> buffer(
        xmlOutputBufferCreateIO(appendToByteArray, closeNothing, &output, nullptr));
    if (!buffer)
        throw std::bad_alloc();
    if (xsltSaveResultTo(buffer.get(), result.get(), style.get()) < 0)
        throw TransformError(messages.description("The result could not be written"));
    buffer.reset(); // flushes into output
    return output;
}

} // namespace

QByteArray transformDocument(const XmlDocument &source, XmlDocument &&stylesheet, const StylesheetParams &params)
{
    initXmlLibraries();
    for (const XmlDocument *doc : { &source, static_cast<const XmlDocument *>(&stylesheet) }) {
        if (doc->depth() > kMaxTransformDepth)
            throw TransformError(QStringLiteral("The document is nested too deeply to transform (depth %1, at most %2)")
                                     .arg(doc->depth())
                                     .arg(kMaxTransformDepth));
    }
    QByteArray output;
    runWithLargeStack([&] { output = transformHere(source, std::move(stylesheet), params); });
    return output;
}

QByteArray transformTexts(const QByteArray &sourceUtf8, const QByteArray &stylesheetUtf8, const QString &stylesheetBase,
    const StylesheetParams &params)
{
    const XmlDocument source = XmlDocument::parseText(sourceUtf8);
    XmlDocument stylesheet = XmlDocument::parseStylesheetText(stylesheetUtf8, stylesheetBase);
    return transformDocument(source, std::move(stylesheet), params);
}

} // namespace sulvana
