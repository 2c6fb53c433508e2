#include "xml/PackedPayload.h"

#include "xml/ParseInternals.h"
#include "xml/ParseWatch.h"
#include "xml/TextCodec.h"
#include "xml/XmlErrors.h"

#include "io/FileServices.h"

#include <QFile>

#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <unistd.h>

namespace sulvana {

using namespace parsing;

namespace {

bool isXmlSpace(xmlChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Watches one parse of a file. Inside the element of a packed file every piece of text goes to
// the sink, and the tree gets one character of it in its place (a non-blank one when the piece
// has any): the element's children then take the same shape as with the whole text - text
// merges, CDATA sections merge, the parser's guesses about ignorable blanks (which look at the
// children) and the removal of blank text all come out the same - so the tree's own rule decides
// whether the element holds a single text node, while the text itself is never kept.
class PayloadWatch
{
public:
    enum class Mode { BeforeElement, NotPacked, Undecided, Packed };

    PayloadWatch(bool hasDeclaration, const PackedTest &isPacked, const PayloadSink &sink)
        : m_hasDeclaration(hasDeclaration)
        , m_isPacked(isPacked)
        , m_sink(sink)
    {
    }

    Mode mode() const { return m_mode; }
    bool sawEntity() const { return m_sawEntity; }

    static void install(xmlParserCtxt *ctxt, void *data)
    {
        auto *self = static_cast<PayloadWatch *>(data);
        self->m_original = *ctxt->sax;
        ctxt->sax->startElementNs = onStartElement;
        ctxt->sax->characters = onCharacters;
        ctxt->sax->ignorableWhitespace = onIgnorableWhiteSpace;
        ctxt->sax->cdataBlock = onCData;
        ctxt->sax->getEntity = onGetEntity;
    }

private:
    static PayloadWatch &of(void *ctx) { return *static_cast<PayloadWatch *>(parseStateOf(ctx)->watch); }

    bool inPayload(void *ctx) const
    {
        return m_mode == Mode::Packed && static_cast<xmlParserCtxt *>(ctx)->node == m_element;
    }

    // Runs body for a callback; what it raises stops the parse and is rethrown by the parse
    // function.
    template <typename Body> static bool guarded(void *ctx, Body &&body)
    {
        ParseState *parse = parseStateOf(ctx);
        callbacks::Failure *failure = parse ? &parse->failure : nullptr;
        callbacks::guardVoid(callbacks::Site::PackedPayload, failure, std::forward<Body>(body));
        if (failure && failure->failed()) {
            xmlStopParser(static_cast<xmlParserCtxt *>(ctx));
            return false;
        }
        return true;
    }

    // The top-level nodes as XmlDocument::topLevelNodes lists them, once the element is made.
    void decide(xmlParserCtxt *ctxt)
    {
        m_element = ctxt->node;
        if (!m_element || !ctxt->myDoc) {
            m_mode = Mode::Undecided;
            restore(ctxt);
            return;
        }
        std::vector<XmlDocument::TopLevelNode> nodes;
        if (m_hasDeclaration)
            nodes.push_back({ XmlNode::Type::ProcessingInstruction, QByteArrayLiteral("xml"), XmlNode() });
        for (xmlNode *child = ctxt->myDoc->children; child; child = child->next) {
            const XmlNode node(child);
            nodes.push_back({ node.type(), node.nameUtf8(), node });
        }
        m_mode = m_isPacked(nodes) ? Mode::Packed : Mode::NotPacked;
        if (m_mode != Mode::Packed)
            restore(ctxt);
    }

    // Nothing more to watch: the rest of the parse calls the usual callbacks directly.
    void restore(xmlParserCtxt *ctxt) const
    {
        ctxt->sax->startElementNs = m_original.startElementNs;
        ctxt->sax->characters = m_original.characters;
        ctxt->sax->ignorableWhitespace = m_original.ignorableWhitespace;
        ctxt->sax->cdataBlock = m_original.cdataBlock;
        ctxt->sax->getEntity = m_original.getEntity;
    }

    static void onStartElement(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *uri,
        int nbNamespaces, const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
    {
        PayloadWatch &self = of(ctx);
        self.m_original.startElementNs(
            ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
        if (self.m_mode == Mode::BeforeElement)
            guarded(ctx, [&] { self.decide(static_cast<xmlParserCtxt *>(ctx)); });
    }

    // One character of text in place of the piece: a non-blank one when the piece has any.
    static int standIn(const xmlChar *&text, int len)
    {
        if (len <= 0)
            return len;
        for (int i = 0; i < len; ++i) {
            if (!isXmlSpace(text[i])) {
                text += i;
                return 1;
            }
        }
        return 1;
    }

    static void onCharacters(void *ctx, const xmlChar *text, int len)
    {
        PayloadWatch &self = of(ctx);
        if (!self.inPayload(ctx)) {
            self.m_original.characters(ctx, text, len);
            return;
        }
        if (!guarded(ctx, [&] { self.m_sink(reinterpret_cast<const char *>(text), std::size_t(len)); }))
            return;
        const int n = standIn(text, len);
        self.m_original.characters(ctx, text, n);
    }

    // Blanks the parser takes for ignorable hold no base64 and become part of the text only when
    // text follows: one stands for them all.
    static void onIgnorableWhiteSpace(void *ctx, const xmlChar *text, int len)
    {
        PayloadWatch &self = of(ctx);
        self.m_original.ignorableWhitespace(ctx, text, self.inPayload(ctx) ? qMin(len, 1) : len);
    }

    static void onCData(void *ctx, const xmlChar *value, int len)
    {
        PayloadWatch &self = of(ctx);
        if (!self.inPayload(ctx)) {
            self.m_original.cdataBlock(ctx, value, len);
            return;
        }
        if (!guarded(ctx, [&] { self.m_sink(reinterpret_cast<const char *>(value), std::size_t(len)); }))
            return;
        self.m_original.cdataBlock(ctx, value, qMin(len, 1));
    }

    // An entity's replacement text would reach the tree whole, past the sink: such a payload is
    // left to the tree.
    static xmlEntity *onGetEntity(void *ctx, const xmlChar *name)
    {
        PayloadWatch &self = of(ctx);
        if (self.inPayload(ctx))
            self.m_sawEntity = true;
        return self.m_original.getEntity(ctx, name);
    }

    bool m_hasDeclaration;
    const PackedTest &m_isPacked;
    const PayloadSink &m_sink;
    xmlSAXHandler m_original {};
    Mode m_mode = Mode::BeforeElement;
    xmlNode *m_element = nullptr;
    bool m_sawEntity = false;
};

// Whether the file starts with an XML declaration, judged as the parse judges it.
bool fileStartsWithDeclaration(const QString &path)
{
    int err = 0;
    const int fd = openRegularFile(path, err);
    if (fd < 0)
        return false; // the parse that follows reports why
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return startsWithXmlDeclaration(file.read(256));
}

} // namespace

PackedFileScan scanPackedFile(
    const QString &path, const PackedTest &isPacked, const PayloadSink &sink, WorkControl *work)
{
    PayloadWatch watch(fileStartsWithDeclaration(path), isPacked, sink);
    std::optional<XmlDocument> document;
    try {
        const ContextWatch installed { &PayloadWatch::install, &watch };
        document.emplace(XmlDocument::parseFile(path, work, &installed));
    } catch (const ParseError &) {
        if (watch.mode() == PayloadWatch::Mode::Packed)
            return { PackedFileScan::Outcome::NeedsTree, std::nullopt };
        throw;
    }

    switch (watch.mode()) {
    case PayloadWatch::Mode::BeforeElement:
    case PayloadWatch::Mode::NotPacked:
        return { PackedFileScan::Outcome::NotPacked, std::move(document) };
    case PayloadWatch::Mode::Undecided:
        return { PackedFileScan::Outcome::Undecided, std::move(document) };
    case PayloadWatch::Mode::Packed:
        break;
    }
    if (watch.sawEntity())
        return { PackedFileScan::Outcome::NeedsTree, std::nullopt };
    try {
        // The tree's own rule on the stand-in children.
        document->documentElement().elementText();
    } catch (const DocError &) {
        return { PackedFileScan::Outcome::NeedsTree, std::nullopt };
    }
    return { PackedFileScan::Outcome::Streamed, std::nullopt };
}

} // namespace sulvana
