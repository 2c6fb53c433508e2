#include "xml/Transform.h"
#include "xml/XmlErrors.h"

#include "io/Errors.h"
#include "io/OutOfMemory.h"
#include "io/ScopedValue.h"
#include "io/StylesheetMessage.h"
#include "io/Work.h"
#include "xml/CallbackGuard.h"
#include "xml/LargeStack.h"
#include "xml/LongStrings.h"
#include "xml/TransformCall.h"
#include "xml/fastpaths/FastPaths.h"

#include <QFile>

#include <libxml/encoding.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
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

// A stylesheet's document address as the file name it was read from: libxml2 keeps it escaped
// ("->" as "-%3E").
QString filePathOf(const char *url)
{
    QByteArray path = QByteArray::fromPercentEncoding(url);
    if (path.startsWith("file://"))
        path.remove(0, 7);
    return QFile::decodeName(path);
}

// The imported and included modules of style and of its imports, in libxslt's compiled form:
// imports hang off their importer, includes are in its document list.
void addModuleFiles(const xsltStylesheet *style, QStringList &files)
{
    const auto add = [&files](const xmlDoc *doc) {
        if (!doc || !doc->URL)
            return;
        const QString path = filePathOf(reinterpret_cast<const char *>(doc->URL));
        if (!files.contains(path))
            files.append(path);
    };
    for (const xsltDocument *include = style->docList; include; include = include->next)
        add(include->doc);
    for (const xsltStylesheet *import = style->imports; import; import = import->next) {
        add(import->doc);
        addModuleFiles(import, files);
    }
}

class MessageCollector;
// The collector of the transformation running on this thread. libxslt's process-wide handler
// (below) has one context for every thread, so this is the only way from it back to the call.
thread_local MessageCollector *t_collector = nullptr;

// libxslt reports compile errors (and some others) through one process-wide handler. While any
// transformation runs, that handler is ours and passes each message to the collector of the
// thread that raised it; the handler found before the first one is put back after the last.
std::mutex g_globalHandlerLock;
int g_globalHandlerUsers = 0;
xmlGenericErrorFunc g_previousHandler = nullptr;
void *g_previousContext = nullptr;

void forwardToPrevious(const char *text)
{
    xmlGenericErrorFunc handler;
    void *context;
    {
        const std::lock_guard lock(g_globalHandlerLock);
        handler = g_previousHandler;
        context = g_previousContext;
    }
    if (handler)
        handler(context, "%s", text);
}

// Collects what libxml2 and libxslt report while a stylesheet is compiled and run; the text
// becomes the description shown in the result memo. While the stylesheet runs it also tells the
// xsl:message texts from the errors and notes where the first error arose.
class MessageCollector
{
public:
    explicit MessageCollector(callbacks::Failure &failure)
        : m_failure(failure)
        , m_outer(t_collector)
        , m_previousXmlHandler(xmlGenericError)
        , m_previousXmlContext(xmlGenericErrorContext)
    {
        t_collector = this;
        // libxml2 keeps its handler per thread: this one is ours while we run.
        xmlSetGenericErrorFunc(this, &MessageCollector::onMessage);
        const std::lock_guard lock(g_globalHandlerLock);
        if (g_globalHandlerUsers++ == 0) {
            g_previousHandler = xsltGenericError;
            g_previousContext = xsltGenericErrorContext;
            xsltSetGenericErrorFunc(nullptr, &MessageCollector::onGlobalMessage);
        }
    }
    ~MessageCollector()
    {
        {
            const std::lock_guard lock(g_globalHandlerLock);
            if (--g_globalHandlerUsers == 0)
                xsltSetGenericErrorFunc(g_previousContext, g_previousHandler);
        }
        xmlSetGenericErrorFunc(m_previousXmlContext, m_previousXmlHandler);
        t_collector = m_outer;
    }
    MessageCollector(const MessageCollector &) = delete;
    MessageCollector &operator=(const MessageCollector &) = delete;

    // From here on the reports belong to the run of ctxt; sink gets its messages.
    void watch(xsltTransformContext *ctxt, const MessageSink *sink)
    {
        m_ctxt = ctxt;
        m_sink = sink && *sink ? sink : nullptr;
    }

    // The text of an xsl:message handed over directly, its instruction running: taken as the
    // handler takes libxslt's, without the formatting. False where the handler has to sort it out.
    bool message(xmlNode *inst, const char *text, std::size_t size)
    {
        if (!m_ctxt || m_afterHeading)
            return false;
        take(inst, text, size);
        return true;
    }

    // The handler of one transformation (its context and libxml2's on its thread).
    static void onMessage(void *context, const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        static_cast<MessageCollector *>(context)->collect(format, args);
        va_end(args);
    }

    // libxslt's process-wide handler while transformations run.
    static void onGlobalMessage(void *, const char *format, ...)
    {
        va_list args;
        va_start(args, format);
        if (t_collector) {
            t_collector->collect(format, args);
        } else {
            char buffer[4096];
            if (std::vsnprintf(buffer, sizeof buffer, format, args) > 0)
                forwardToPrevious(buffer);
        }
        va_end(args);
    }

    // What the processor reported, the xsl:message texts left out (they have their own way to
    // the user); trailing white space, control characters and full stops removed.
    QString description(const char *fallback) const { return trimmed(m_text, fallback); }

    // The failure of the run: the first error with its instruction, else (terminate="yes") the
    // message that stopped it, the only word the processor gives of the stop.
    TransformError failure(const char *fallback) const
    {
        if (m_errorNoted || !m_stoppingMessage)
            return TransformError(description(fallback), m_errorPlace.line, m_errorPlace.uri);
        return TransformError(
            trimmed(*m_stoppingMessage, fallback), m_lastMessagePlace.line, m_lastMessagePlace.uri, true);
    }

private:
    struct Place {
        qint64 line = 0;
        QString uri;
    };

    static QString trimmed(const QByteArray &utf8, const char *fallback)
    {
        QString text = QString::fromUtf8(utf8);
        while (!text.isEmpty() && (text.back().isSpace() || text.back().unicode() < 0x20 || text.back() == u'.'))
            text.chop(1);
        return text.isEmpty() ? QString::fromUtf8(fallback) : text;
    }

    void collect(const char *format, va_list args)
    {
        if (m_ctxt && sort(format, args))
            return;
        if (m_text.size() > kTextLimit)
            return;
        va_list copy;
        va_copy(copy, args);
        char buffer[4096];
        const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
        if (n > 0 && std::size_t(n) < sizeof buffer) {
            const QByteArray own = ownWording(buffer);
            if (!own.isEmpty())
                keep(own.constData(), std::size_t(own.size()));
            else
                keep(buffer, std::size_t(n));
        } else if (n > 0) { // a long piece (an expression quoted whole) is kept whole
            callbacks::guardVoid(callbacks::Site::TransformMessage, &m_failure, [&] {
                QByteArray piece(n, Qt::Uninitialized);
                std::vsnprintf(piece.data(), std::size_t(n) + 1, format, copy);
                keep(piece.constData(), std::size_t(n));
            });
        }
        va_end(copy);
    }

    // libxslt's recursion limits tell the user to adjust options of its own command-line tool,
    // which this program does not have; those messages are put in the program's words.
    static QByteArray ownWording(const char *piece)
    {
        static constexpr const char *kLimits[][2] = {
            { "xsltMaxDepth (--maxdepth)", "Too many nested template calls or variables" },
            { "maxTemplateVars (--maxvars)", "Too many variables and parameters in use at once" },
        };
        const char *const setTo = std::strstr(piece, "currently set to ");
        for (const auto &[option, wording] : kLimits) {
            if (!setTo || !std::strstr(piece, option))
                continue;
            const long limit = std::strtol(setTo + std::strlen("currently set to "), nullptr, 10);
            return QByteArray(wording) + " (the limit is " + QByteArray::number(qlonglong(limit))
                + "): the stylesheet probably recurses without end\n";
        }
        return {};
    }

    // Only the processor's reports are kept, the messages never: a stylesheet that warns without
    // end must still not fill memory, so the text stops growing past kTextLimit, far beyond any
    // description a person reads.
    static constexpr qsizetype kTextLimit = 1024 * 1024;
    void keep(const char *piece, std::size_t size)
    {
        if (m_text.size() > kTextLimit)
            return;
        callbacks::guardVoid(
            callbacks::Site::TransformMessage, &m_failure, [&] { m_text.append(piece, qsizetype(size)); });
    }

    // libxslt's xsl:message passes its text alone ("%s", then "\n" unless it ends one) while the
    // running instruction is the xsl:message; an error raised there comes after a heading of its
    // own ("runtime error: file ...", a format that starts "%s:" or is "%s\n"). True for the
    // pieces of a message, which stay out of the text.
    bool sort(const char *format, va_list args)
    {
        const bool text = std::strcmp(format, "%s") == 0;
        const bool lineEnd = std::strcmp(format, "\n") == 0;
        xmlNode *inst = m_ctxt->inst;
        if (text && !m_afterHeading && inst && IS_XSLT_ELEM(inst) && IS_XSLT_NAME(inst, "message")) {
            va_list copy;
            va_copy(copy, args);
            const char *message = va_arg(copy, const char *);
            va_end(copy);
            const std::size_t size = message ? std::strlen(message) : 0;
            take(inst, message, size);
            // Only libxslt's own xsl:message stops the run (terminate="yes"): its text may be
            // the failure's.
            callbacks::guardVoid(callbacks::Site::TransformMessage, &m_failure, [&] {
                if (!m_stoppingMessage)
                    m_stoppingMessage.emplace();
                m_stoppingMessage->resize(0); // its room kept for the next one
                m_stoppingMessage->append(message, qsizetype(size));
            });
            return true;
        }
        if (lineEnd && m_inMessage)
            return true;
        m_inMessage = false;
        m_afterHeading = !text && (std::strncmp(format, "%s:", 3) == 0 || std::strcmp(format, "%s\n") == 0);
        if (!m_errorNoted) {
            m_errorNoted = true;
            if (inst)
                m_errorPlace = placeOf(inst);
        }
        return false;
    }

    // A message of the instruction inst: its place noted, the text to the sink.
    void take(xmlNode *inst, const char *message, std::size_t size)
    {
        m_inMessage = true;
        m_lastMessagePlace = placeOf(inst);
        if (m_sink)
            deliver(message, size);
    }

    void deliver(const char *message, std::size_t size)
    {
        if (size > 0 && message[size - 1] == '\n')
            --size;
        callbacks::guardVoid(callbacks::Site::TransformMessage, &m_failure, [&] {
            (*m_sink)(StylesheetMessageView {
                QByteArrayView(message, qsizetype(size)), m_lastMessagePlace.uri, m_lastMessagePlace.line });
        });
    }

    // The address is made once per stylesheet module, not once per message.
    Place placeOf(xmlNode *inst)
    {
        const xmlChar *url = inst->doc ? inst->doc->URL : nullptr;
        if (url != m_lastUrl) {
            m_lastUrl = url;
            m_lastUri = url ? filePathOf(reinterpret_cast<const char *>(url)) : QString();
        }
        return { qint64(xmlGetLineNo(inst)), m_lastUri };
    }

    callbacks::Failure &m_failure;
    MessageCollector *m_outer;
    xmlGenericErrorFunc m_previousXmlHandler;
    void *m_previousXmlContext;
    QByteArray m_text;

    xsltTransformContext *m_ctxt = nullptr;
    const MessageSink *m_sink = nullptr;
    bool m_inMessage = false;
    bool m_afterHeading = false;
    bool m_errorNoted = false;
    Place m_errorPlace;
    Place m_lastMessagePlace;
    std::optional<QByteArray> m_stoppingMessage; // the last message libxslt ran itself
    const xmlChar *m_lastUrl = nullptr;
    QString m_lastUri;
};

struct OutputSink {
    QByteArray *out;
    callbacks::Failure *failure;
    WorkControl *work;
};

int appendToOutput(void *context, const char *buffer, int len)
{
    auto *sink = static_cast<OutputSink *>(context);
    if (stopRequested(sink->work))
        return -1;
    return callbacks::guard(callbacks::Site::TransformOutput, sink->failure, -1, [&] {
        sink->out->append(buffer, len);
        return len;
    });
}

int closeNothing(void *)
{
    return 0;
}

// How deep a document may nest for the stack a transformation runs on. libxslt recurses once per
// level where it copies a tree (about 100 bytes a level, measured; counted at 256 here) and once
// per template call, which it bounds itself. A part of the stack is held back for the template
// calls and XPath, at about 1 KB per call (a little over 400 measured).
struct StackBudget {
    int maxDepth;
    int maxTemplateDepth;
};

constexpr int kMaxTransformDepth = 1000000;
constexpr std::size_t kBytesPerLevel = 256;
constexpr std::size_t kBytesPerTemplateCall = 1024;
constexpr std::size_t kTemplateReserve = std::size_t(8) << 20;

void stopTransformation(xsltTransformContext *ctxt) noexcept
{
    std::atomic_ref(ctxt->state).store(XSLT_STATE_STOPPED, std::memory_order_relaxed);
}

StackBudget stackBudget(std::size_t stackBytes)
{
    const std::size_t reserve = std::min(kTemplateReserve, stackBytes / 2);
    const std::size_t levels = (stackBytes - reserve) / kBytesPerLevel;
    const std::size_t calls = reserve / kBytesPerTemplateCall;
    return { int(std::min<std::size_t>(levels, kMaxTransformDepth)),
        int(std::min<std::size_t>(calls, std::size_t(xsltMaxDepth))) };
}

// Without xsl:output's method, libxslt made an HTML result for an html root element.
QByteArray outputMethodOf(const xsltStylesheet *style, const xmlDoc *result)
{
    const QByteArray named(reinterpret_cast<const char *>(style->method));
    if (named == "text" || named == "xml" || named == "html")
        return named;
    if (named == "xhtml")
        return "html";
    return result->type == XML_HTML_DOCUMENT_NODE ? "html" : "xml";
}

// The converter to the encoding xsl:output names; none for UTF-8 or none named.
xmlCharEncodingHandler *outputEncoder(const xsltStylesheet *style)
{
    if (!style->encoding)
        return nullptr;
    const char *name = reinterpret_cast<const char *>(style->encoding);
    xmlCharEncodingHandler *encoder = xmlFindCharEncodingHandler(name);
    if (!encoder)
        throw TransformError(
            QStringLiteral("xsl:output names the encoding %1, which is not known").arg(QString::fromUtf8(name)));
    if (xmlStrcasecmp(reinterpret_cast<const xmlChar *>(encoder->name), reinterpret_cast<const xmlChar *>("UTF-8"))
        == 0) {
        xmlCharEncCloseFunc(encoder);
        return nullptr;
    }
    return encoder;
}

void checkDepth(const XmlDocument &doc, int maxDepth)
{
    if (doc.depth() > maxDepth)
        throw TransformError(QStringLiteral("The document is nested too deeply to transform (depth %1, at most %2)")
                                 .arg(doc.depth())
                                 .arg(maxDepth));
}

QByteArray transformHere(const XmlDocument &source, XmlDocument &&stylesheet, const StylesheetParams &params,
    const StackBudget &budget, WorkControl *work, const MessageSink *messageSink, const TransformOptions &options)
{
    checkDepth(source, budget.maxDepth);
    checkDepth(stylesheet, budget.maxDepth);
    const ScopedValue<const std::function<QString(const QString &)> *> webModules(
        t_webModules, options.webModules ? &options.webModules : nullptr);
    enterPhase(work, WorkControl::Phase::Transforming);

    // What the callbacks raise while libxslt runs (the loaders, the quick paths, the messages and
    // the output sink) goes to call.failure; rethrown after each call into it.
    TransformCall call(source.handle());
    callbacks::Failure &failure = call.failure;
    // For the loaders that get no context of ours (see t_failure).
    const callbacks::FailureScope failureScope(failure);
    MessageCollector messages(failure);

    if (options.quickPaths)
        rewriteStylesheetExpressions(stylesheet.handle());
    // On success the stylesheet owns its document; on failure the document stays ours.
    xsltStylesheetPtr compiled = nullptr;
    {
        const ScopedValue<bool> modules(t_rewriteModules, options.quickPaths);
        compiled = xsltParseStylesheetDoc(stylesheet.handle());
    }
    if (compiled)
        stylesheet.release();
    std::unique_ptr<xsltStylesheet, StylesheetFree> style(compiled);
    failure.rethrowIfFailed();
    throwIfOutOfMemory();
    if (!compiled)
        throw TransformError(messages.description("The document is not a valid stylesheet"));
    if (options.moduleFiles)
        addModuleFiles(style.get(), *options.moduleFiles);
    guardLongValues(style.get());
    if (options.quickPaths) {
        countAnyLevelOnce(style.get());
        quickMessagesOnce(style.get());
    }

    // Output in UTF-8 whatever xsl:output names, so a declaration or meta tag says UTF-8.
    if (!options.namedEncoding) {
        xmlFree(style->encoding);
        style->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("UTF-8"));
    }

    std::unique_ptr<xsltTransformContext, TransformContextFree> ctxt(
        xsltNewTransformContext(style.get(), source.handle()));
    if (!ctxt)
        throw std::bad_alloc();
    ctxt->_private = &call;
    ctxt->maxTemplateDepth = std::min(ctxt->maxTemplateDepth, budget.maxTemplateDepth);
    xsltSetCtxtSecurityPrefs(xsltGetDefaultSecurityPrefs(), ctxt.get());
    registerLongStringFunctions(ctxt.get());
    if (options.quickPaths)
        registerKeyFirst(ctxt.get());
    xsltSetTransformErrorFunc(ctxt.get(), &messages, &MessageCollector::onMessage);
    messages.watch(ctxt.get(), messageSink);
    call.message
        = [&messages](xmlNode *inst, const char *text, std::size_t size) { return messages.message(inst, text, size); };

    std::vector<const char *> paramArray;
    for (const auto &[name, value] : params) {
        paramArray.push_back(name.constData());
        paramArray.push_back(value.constData());
    }
    paramArray.push_back(nullptr);
    const bool paramsSet = params.isEmpty() || xsltQuoteUserParams(ctxt.get(), paramArray.data()) == 0;
    failure.rethrowIfFailed();
    if (!paramsSet)
        throw TransformError(messages.description("A stylesheet parameter could not be set"));

    // libxslt stops at its next instruction once its state says so; the state is written from
    // the watching thread, hence atomically. Running out of memory stops it the same way, from
    // the allocation that failed.
    xsltTransformContext *const running = ctxt.get();
    std::optional<WorkControl::StopHook> stopHook(std::in_place, work, [running] { stopTransformation(running); });
    std::optional<OutOfMemoryStop> memoryStop(
        std::in_place, [](void *c) { stopTransformation(static_cast<xsltTransformContext *>(c)); }, running);

    XmlDocPtr result(xsltApplyStylesheetUser(style.get(), source.handle(), nullptr, nullptr, nullptr, ctxt.get()));
    memoryStop.reset();
    stopHook.reset();
    failure.rethrowIfFailed();
    throwIfCancelled(work);
    if (!result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
        throw messages.failure("The transformation failed");

    if (options.outputMethod)
        *options.outputMethod = outputMethodOf(style.get(), result.get());
    QByteArray output;
    if (!result->children)
        return output;
    enterPhase(work, WorkControl::Phase::Writing);
    OutputSink sink { &output, &failure, work };
    // The buffer's encoder converts; libxslt only names the encoding in what it writes.
    xmlCharEncodingHandler *encoder = options.namedEncoding ? outputEncoder(style.get()) : nullptr;
    std::unique_ptr<xmlOutputBuffer, OutputBufferClose> buffer(
        xmlOutputBufferCreateIO(appendToOutput, closeNothing, &sink, encoder));
    if (!buffer) {
        if (encoder)
            xmlCharEncCloseFunc(encoder);
        throw std::bad_alloc();
    }
    const bool written = xsltSaveResultTo(buffer.get(), result.get(), style.get()) >= 0;
    const bool flushed = xmlOutputBufferClose(buffer.release()) >= 0; // flushes into output
    failure.rethrowIfFailed();
    throwIfCancelled(work);
    if (!written || !flushed)
        throw TransformError(messages.description("The result could not be written"));
    return output;
}

} // namespace

QByteArray transformDocument(const XmlDocument &source, XmlDocument &&stylesheet, const StylesheetParams &params,
    std::size_t stackSize, WorkControl *work, const MessageSink &messages, const TransformOptions &options)
{
    initXmlLibraries();
    QByteArray output;
    runWithLargeStack(
        [&](std::size_t stackBytes) {
            output = transformHere(
                source, std::move(stylesheet), params, stackBudget(stackBytes), work, &messages, options);
        },
        stackSize, options.largestStack);
    return output;
}

QByteArray transformTexts(const QByteArray &sourceUtf8, const QByteArray &stylesheetUtf8, const QString &stylesheetBase,
    const StylesheetParams &params, std::size_t stackSize, WorkControl *work)
{
    const XmlDocument source = XmlDocument::parseText(sourceUtf8, {}, work);
    XmlDocument stylesheet = XmlDocument::parseStylesheetText(stylesheetUtf8, stylesheetBase, work);
    return transformDocument(source, std::move(stylesheet), params, stackSize, work);
}

} // namespace sulvana
