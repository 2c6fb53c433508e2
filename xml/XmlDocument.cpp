/*
 * Turns a file or a text in memory into an owned libxml2 tree, feeding the parser piece by piece
 * through read callbacks that also report progress. A callback can only answer -1 when something
 * goes wrong, so the cause is looked up once the parser has returned, before its own verdict on
 * the document. What the parse gathered in ParseState then moves into the result together with the
 * tree.
 */
#include "xml/XmlDocument.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "io/Work.h"
#include "xml/ParseInternals.h"
#include "xml/ParseWatch.h"
#include "xml/TextCodec.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sulvana {

using namespace parsing;

void XmlDocFree::operator()(_xmlDoc *doc) const noexcept
{
    xmlFreeDoc(doc);
}

namespace {

// Reads a file for the parser through a descriptor we own, keeping its first bytes. Reading is
// where a parse reports its progress and notices a request to stop.
struct FileInput {
    int fd = -1;
    int readError = 0; // errno of a failed read (a folder gives EISDIR)
    // The first 256 bytes as they stand in the file, from which the XML declaration is recognised
    // after the parse.
    QByteArray head;
    qint64 read = 0;
    WorkControl *work = nullptr;
    callbacks::Failure failure;
    ~FileInput()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int readSome(FileInput *input, char *buffer, int len)
{
    // To the parser this is a failed read; parseFile turns it into Cancelled afterwards.
    if (stopRequested(input->work))
        return -1;
    for (;;) {
        const ssize_t n = ::read(input->fd, buffer, std::size_t(len));
        if (n < 0 && errno == EINTR)
            continue;
        // A first read of 100 bytes and a second of 4000 put 100 and then 156 here.
        if (n > 0 && input->head.size() < 256)
            input->head.append(buffer, qMin<qsizetype>(n, 256 - input->head.size()));
        if (n < 0)
            input->readError = errno;
        if (n > 0)
            reportDone(input->work, input->read += n);
        return n < 0 ? -1 : int(n);
    }
}

int readFileInput(void *context, char *buffer, int len)
{
    auto *input = static_cast<FileInput *>(context);
    // An exception must not pass through libxml2's C code, so it is kept in failure and the parser
    // gets -1.
    return callbacks::guard(
        callbacks::Site::FileInput, &input->failure, -1, [&] { return readSome(input, buffer, len); });
}

int closeFileInput(void *)
{
    // Nothing to release: FileInput closes its own descriptor, and the text in memory belongs to
    // the caller.
    return 0;
}

// Text in memory handed to the parser piece by piece, as a file would be, so that a large one
// reports progress and can be stopped (and is not copied whole into the parser's buffer).
struct MemoryInput {
    const char *next = nullptr;
    const char *end = nullptr;
    qint64 read = 0;
    WorkControl *work = nullptr;
};

int readMemoryInput(void *context, char *buffer, int len)
{
    auto *input = static_cast<MemoryInput *>(context);
    if (stopRequested(input->work))
        return -1;
    // Compared in 64 bits, since more than an int can hold may be left. With 10 bytes left and len
    // 4000, n is 10 and the next call returns 0, the end.
    const int n = int(qMin<qint64>(len, input->end - input->next));
    std::memcpy(buffer, input->next, std::size_t(n));
    input->next += n;
    reportDone(input->work, input->read += n);
    return n;
}

} // namespace

XmlDocument XmlDocument::parseFile(const QString &path, WorkControl *work, const ContextWatch *watch)
{
    initXmlLibraries();
    FileInput input;
    input.work = work;
    const QByteArray native = QFile::encodeName(path);
    int err = 0;
    input.fd = openRegularFile(native, err);
    // This case leaves as a FileOpenError, the other failures to open as a ParseError.
    if (err == kNotRegularFile)
        throw FileOpenError(cannotOpenMessage(path, openFailureText(err)));
    if (input.fd < 0)
        throwParseError(systemErrorText(err).toUtf8(), 0, {});
    struct stat info;
    enterPhase(work, WorkControl::Phase::Reading, ::fstat(input.fd, &info) == 0 ? qint64(info.st_size) : 0);

    ParseState state;
    ParserCtxtPtr ctxt = newParserContext(true, state);
    if (watch) {
        state.watch = watch->data;
        watch->install(ctxt.get(), watch->data);
    }
    // Relative references in the document resolve against this address.
    const QByteArray url = QFile::encodeName(fullPath(path));
    XmlDocPtr doc(xmlCtxtReadIO(
        ctxt.get(), readFileInput, closeFileInput, &input, url.constData(), nullptr, kSourceParseOptions));
    // The order of these checks matters: an exception, a stop or a failed read also makes the
    // parser fail, and finishParse, asked first, would blame the document.
    input.failure.rethrowIfFailed();
    state.failure.rethrowIfFailed();
    throwIfCancelled(work);
    if (input.readError != 0) // the parser would only see the text end early
        throwParseError(systemErrorText(input.readError).toUtf8(), 0, {});
    const int depth = finishParse(doc.get(), ctxt.get(), state, "The file could not be read", true);

    XmlDocument result;
    result.m_doc = std::move(doc);
    // These pointers lead into the tree, so they are good only while m_doc holds it.
    result.m_preserveScopes = std::move(state.preserveScopes);
    result.m_rawNamespaceHrefs = state.rawNamespaceHrefs;
    result.m_depth = depth;
    result.m_sourceBytes = input.read;
    result.m_hasDeclaration = startsWithXmlDeclaration(input.head);
    return result;
}

XmlDocument XmlDocument::parseText(const QByteArray &utf8, const QString &baseUrl, WorkControl *work)
{
    return parseMemory(utf8, baseUrl, true, work);
}

XmlDocument XmlDocument::parseStylesheetText(const QByteArray &utf8, const QString &baseUrl, WorkControl *work)
{
    return parseMemory(utf8, baseUrl, false, work);
}

XmlDocument XmlDocument::parseMemory(
    const QByteArray &utf8, const QString &baseUrl, bool stripWhiteSpace, WorkControl *work)
{
    initXmlLibraries();
    ParseState state;
    ParserCtxtPtr ctxt = newParserContext(stripWhiteSpace, state);
    const QByteArray url = baseUrl.isEmpty() ? QByteArray() : QFile::encodeName(baseUrl);
    enterPhase(work, WorkControl::Phase::Reading, utf8.size());
    MemoryInput input { utf8.constData(), utf8.constData() + utf8.size(), 0, work };
    // What the memo shows is UTF-8; a declaration naming another encoding must not make the
    // parser read it otherwise.
    XmlDocPtr doc(
        xmlCtxtReadIO(ctxt.get(), readMemoryInput, closeFileInput, &input, url.isEmpty() ? nullptr : url.constData(),
            "UTF-8", (stripWhiteSpace ? kSourceParseOptions : kParseOptions) | XML_PARSE_IGNORE_ENC));
    // There is no read error to look for here: reading memory gives -1 only on a stop.
    state.failure.rethrowIfFailed();
    throwIfCancelled(work);
    const int depth = finishParse(doc.get(), ctxt.get(), state, "The document is not well-formed", stripWhiteSpace);

    XmlDocument result;
    result.m_doc = std::move(doc);
    result.m_preserveScopes = std::move(state.preserveScopes);
    result.m_rawNamespaceHrefs = state.rawNamespaceHrefs;
    result.m_depth = depth;
    result.m_sourceBytes = utf8.size();
    result.m_hasDeclaration = startsWithXmlDeclaration(utf8.left(256));
    return result;
}

XmlDocument::XmlDocument(XmlDocument &&) noexcept = default;
XmlDocument &XmlDocument::operator=(XmlDocument &&) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::documentNode() const
{
    // libxml2 lets a document be taken for a node, as both begin with the same fields.
    return XmlNode(reinterpret_cast<xmlNode *>(m_doc.get()));
}

XmlNode XmlDocument::documentElement() const
{
    return XmlNode(m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr);
}

std::vector<XmlDocument::TopLevelNode> XmlDocument::topLevelNodes() const
{
    std::vector<TopLevelNode> nodes;
    // Tested before the declaration, because m_hasDeclaration keeps its value after the tree was
    // released or moved away.
    if (!m_doc)
        return nodes;
    // The tree has no node for the declaration, so its entry is made up here with a null one.
    if (m_hasDeclaration)
        nodes.push_back({ XmlNode::Type::ProcessingInstruction, QByteArrayLiteral("xml"), XmlNode() });
    for (xmlNode *child = m_doc->children; child; child = child->next) {
        const XmlNode node(child);
        nodes.push_back({ node.type(), node.nameUtf8(), node });
    }
    return nodes;
}
} // namespace sulvana
