#include "cli/CliCommands.h"
#include "cli/ProgressLine.h"
#include "cli/RenderCommand.h"
#include "cli/TerminalText.h"
#include "cli/WebFetch.h"

#include "commands/Libraries.h"
#include "commands/NetworkStylesheet.h"
#include "commands/ResultFiles.h"
#include "commands/TransformPage.h"
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "commands/XslLoad.h"
#include "io/DataBound.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "io/OutOfMemory.h"
#include "io/Work.h"
#include "io/WriteCalls.h"
#include "memo/text/MemoTextRule.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <unistd.h>

namespace sulvana::cli {

namespace {

const char kUsage[] = "Usage: sulvana-cli COMMAND [ARGUMENTS]\n"
                      "The heavy commands of the sulvana window, for batch use. Work files (\"temp.zlb\",\n"
                      "\"XMLTree.log\", FILE + \"t\") are written where the window writes them.\n"
                      "\n"
                      "  show [--packed] FILE\n"
                      "      the serialized text that \"Lae XML fail\" puts in the XML memo, to standard output\n"
                      "  transform [--packed] SOURCE STYLESHEET [-o OUT] [--param NAME VALUE]...\n"
                      "      the transformation of page \"Tulemus\", written as \"Salvesta tulemus faili\" saves\n"
                      "      it (to standard output without -o); --param passes a string to a top-level xsl:param\n"
                      "      each xsl:message text goes to standard error as it comes, one a line\n"
                      "  tree [--packed] FILE\n"
                      "      writes \"XMLTree.log\" in the current folder as page \"XML puu\" does and loads it\n"
                      "      back by the tree's rule (a line it refuses fails as in the window); prints nothing\n"
                      "  unpack FILE\n"
                      "      unpacks a packed file through \"temp.zlb\" into FILE + \"t\" and prints the name\n"
                      "      to go on with (FILE itself when it is not packed)\n"
                      "  render FILE|FOLDER... [-o OUTFOLDER] [-j N] [--allow-network]\n"
                      "      transforms each document with the stylesheet its <?xml-stylesheet?> line names,\n"
                      "      as a browser did, and saves NAME.html beside it (NAME.xml, NAME.txt for output\n"
                      "      method xml, text), in the encoding xsl:output names; a folder gives its \".xml\"\n"
                      "      files and those below; -o puts the outputs in OUTFOLDER, keeping the paths below\n"
                      "      each folder named; -j N transforms N at once (default: the cores). A document\n"
                      "      that cannot be done gets a line on standard error and status 1; the others are\n"
                      "      written all the same. No file is written over a document or stylesheet read.\n"
                      "      A stylesheet on http: or https: is fetched only with --allow-network: once a run\n"
                      "      for all the documents naming it, with its imports and includes from the same\n"
                      "      server, as the window fetches it (TLS checked, 10 s, 5 MB, no cookies), and kept\n"
                      "      in the window's cache folder; without it, such a document fails\n"
                      "  --help\n"
                      "      this text\n"
                      "\n"
                      "--packed ticks \"Fail mille avad on pakitud\": a packed FILE is unpacked first.\n"
                      "Failures print the window's message to standard error and exit with status 1.\n"
                      "When standard error is a terminal, work that takes more than a second shows what it\n"
                      "is doing there on one line, wiped when it ends, and control characters of\n"
                      "the input in its messages are shown as \\xHH.\n";

class UsageError : public std::exception
{
public:
    explicit UsageError(QString message)
        : m_message(std::move(message))
    {
    }
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The progress line of the command running, if standard error is a terminal.
ProgressLine *g_progress = nullptr;

void writeStdout(const QByteArray &bytes)
{
    if (g_progress)
        g_progress->end(); // the output may go to the same terminal
    if (!writeAll(STDOUT_FILENO, bytes.constData(), std::size_t(bytes.size())))
        throw StreamWriteError();
}

// A failure's message names the input and quotes it (a parse error's excerpt): on a terminal its
// control characters are shown, not obeyed; a log file gets the bytes.
void printError(const QString &message)
{
    QByteArray text = message.toUtf8();
    text.replace("\r\n", "\n");
    if (::isatty(STDERR_FILENO))
        text = terminalText(text);
    text.append('\n');
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stderr);
}

// xsl:message texts to standard error, one a line, as they come. A flood of them must not cost
// a write each: lines are gathered and written at 64 KB or a tenth of a second after the first
// one waiting, and whatever waits when the transformation ends. On a terminal each line goes at
// once, after the progress line is wiped for good (both would write to the same line).
class MessageWriter
{
public:
    MessageWriter()
        : m_terminal(::isatty(STDERR_FILENO))
    {
    }
    ~MessageWriter() { flush(); }
    MessageWriter(const MessageWriter &) = delete;
    MessageWriter &operator=(const MessageWriter &) = delete;

    void write(const StylesheetMessageView &message)
    {
        if (m_terminal && g_progress)
            g_progress->end();
        if (m_pending.isEmpty())
            m_since = std::chrono::steady_clock::now();
        if (m_terminal) // as for a failure's message
            m_pending += terminalText(message.text);
        else
            m_pending += message.text;
        m_pending += '\n';
        if (m_terminal || m_pending.size() >= kBufferBytes || std::chrono::steady_clock::now() - m_since >= kMaxDelay)
            flush();
    }

    // Errors writing standard error are let go: the messages are a side channel of the run.
    void flush() noexcept
    {
        (void)writeAll(STDERR_FILENO, m_pending.constData(), std::size_t(m_pending.size()));
        m_pending.clear();
    }

private:
    static constexpr qsizetype kBufferBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds kMaxDelay { 100 };
    bool m_terminal;
    QByteArray m_pending;
    std::chrono::steady_clock::time_point m_since;
};

// "Lae XML fail" with the chosen name, the check box ticked or not.
XmlDocComponent loadSource(const QString &chosen, bool packed, WorkControl *work)
{
    LoadedXml load = loadXml(chosen, packed, systemWriteCalls(), work);
    const QString name = load.name;
    XmlDocComponent doc;
    if (!swapIn(doc, std::move(load)))
        throwNoFile(name);
    return doc;
}

struct Arguments {
    QStringList files;
    bool packed = false;
    std::optional<QString> output;
    StylesheetParams params;
};

Arguments parseArguments(const QString &command, QStringList args, bool allowPacked, bool allowTransformOptions)
{
    Arguments parsed;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == u"--packed" && allowPacked) {
            parsed.packed = true;
        } else if (arg == u"-o" && allowTransformOptions) {
            if (args.isEmpty())
                throw UsageError(QStringLiteral("-o needs a file name"));
            parsed.output = args.takeFirst();
        } else if (arg == u"--param" && allowTransformOptions) {
            if (args.size() < 2)
                throw UsageError(QStringLiteral("--param needs a name and a value"));
            const QByteArray name = args.takeFirst().toUtf8();
            parsed.params.append({ name, args.takeFirst().toUtf8() });
        } else if (arg == u"--") {
            parsed.files += args;
            args.clear();
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            throw UsageError(QStringLiteral("%1: unknown option %2").arg(command, arg));
        } else {
            parsed.files.append(arg);
        }
    }
    return parsed;
}

void expectFiles(const QString &command, const Arguments &args, qsizetype count)
{
    if (args.files.size() != count)
        throw UsageError(QStringLiteral("%1 takes %2 file name(s)").arg(command, QString::number(count)));
}

int show(const QStringList &rest, WorkControl *work)
{
    const Arguments args = parseArguments(QStringLiteral("show"), rest, true, false);
    expectFiles(QStringLiteral("show"), args, 1);
    XmlDocComponent doc = loadSource(args.files[0], args.packed, work);
    writeStdout(xmlMemoText(doc, work));
    return 0;
}

int transform(const QStringList &rest, WorkControl *work)
{
    const Arguments args = parseArguments(QStringLiteral("transform"), rest, true, true);
    expectFiles(QStringLiteral("transform"), args, 2);
    XmlDocComponent doc = loadSource(args.files[0], args.packed, work);
    const QString &stylesheet = args.files[1];
    const std::optional<StylesheetFile> xsl = loadXsl(stylesheet);
    if (!xsl)
        throwNoFile(stylesheet);
    const QByteArray stylesheetMemo = memoText(xsl->text).toUtf8();
    // mXML holds the text doc gives, which is made only where the document cannot stand in.
    MessageWriter messages;
    TransformOutcome outcome = transformPage(PageSource::loadedText(doc), stylesheetMemo, xsl->path, args.params, work,
        [&](const StylesheetMessageView &message) { messages.write(message); });
    messages.flush(); // before a failure's message or the output on the same terminal
    doc.setActive(false);
    // The message that stopped the run is the failure's whole text, and it is out already.
    if (outcome.terminated)
        return 1;
    if (outcome.failed)
        throw Error(QString::fromUtf8(outcome.text));
    // What mRes holds, and so what "Salvesta tulemus faili" saves.
    const QByteArray result = memoTextUtf8(outcome.text);
    outcome.text.clear();
    if (args.output)
        saveResultFile(*args.output, result);
    else
        writeStdout(result);
    return 0;
}

int tree(const QStringList &rest, WorkControl *work)
{
    const Arguments args = parseArguments(QStringLiteral("tree"), rest, true, false);
    expectFiles(QStringLiteral("tree"), args, 1);
    XmlDocComponent doc = loadSource(args.files[0], args.packed, work);
    // The tree's rule applies to the very text the log gets, so a line it refuses fails here
    // with the window's message, after the log is written.
    const TreePage page = treePage(doc, kTreeLogFileName, systemWriteCalls(), work);
    if (page.refused)
        std::rethrow_exception(page.refused);
    return 0;
}

int unpack(const QStringList &rest, WorkControl *work)
{
    const Arguments args = parseArguments(QStringLiteral("unpack"), rest, false, false);
    expectFiles(QStringLiteral("unpack"), args, 1);
    XmlDocComponent doc;
    const QString name = unpackIfPacked(doc, args.files[0], systemWriteCalls(), work);
    writeStdout(QFile::encodeName(name) + '\n');
    return 0;
}

int render(QStringList args)
{
    QStringList names;
    std::optional<QString> output;
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    WebStylesheets web;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == u"--allow-network") {
            web.allowed = true;
        } else if (arg == u"-o") {
            if (args.isEmpty())
                throw UsageError(QStringLiteral("-o needs a folder name"));
            output = args.takeFirst();
        } else if (arg == u"-j") {
            bool ok = false;
            threads = args.isEmpty() ? 0 : args.takeFirst().toInt(&ok);
            if (!ok || threads < 1)
                throw UsageError(QStringLiteral("-j needs a number of at least 1"));
        } else if (arg == u"--") {
            names += args;
            args.clear();
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            throw UsageError(QStringLiteral("render: unknown option %1").arg(arg));
        } else {
            names.append(arg);
        }
    }
    if (names.isEmpty())
        throw UsageError(QStringLiteral("render takes at least one file or folder"));
    // Before any thread: the libraries' process-wide set-up is done once, here.
    initCommandLibraries();

    const RenderList list = renderList(names, output);
    RenderProgress progress;
    progress.total = list.jobs.size();
    std::optional<ProgressLine> line;
    if (::isatty(STDERR_FILENO)) {
        line.emplace(STDERR_FILENO, [&progress](qint64 seconds) { return renderProgressText(progress, seconds); });
    }
    const auto report = [&line](const QString &lines) {
        QByteArray text = lines.toUtf8();
        if (::isatty(STDERR_FILENO))
            text = terminalText(text);
        if (line)
            line->print(text);
        else
            (void)writeAll(STDERR_FILENO, text.constData(), std::size_t(text.size()));
    };

    for (const auto &[source, reason] : list.refused)
        report(QStringLiteral("%1: %2\n").arg(source, reason));
    // Each stylesheet on the network once, before the documents: a run serves all its documents
    // from one fetch, and a later run fetches it again, as a site is published with the
    // stylesheet as it is now.
    if (web.allowed) {
        web.cache = webStylesheetCache();
        const QStringList addresses = webStylesheetsNamed(list.jobs);
        if (!addresses.isEmpty())
            web.failures = fetchWebStylesheets(addresses, web.cache);
    }
    const qsizetype failed = renderAll(list.jobs, threads, web, report, progress);
    return failed > 0 || !list.refused.isEmpty() ? 1 : 0;
}

int runCommand(const QString &command, const QStringList &rest)
{
    if (command == u"render")
        return render(rest); // its own progress line, counting documents
    // Gone before a failure is printed: the line is wiped first.
    WorkControl work;
    std::optional<ProgressLine> progress;
    if (::isatty(STDERR_FILENO))
        progress.emplace(STDERR_FILENO, work);
    g_progress = progress ? &*progress : nullptr;
    const auto forget = qScopeGuard([] { g_progress = nullptr; });
    if (command == u"show")
        return show(rest, &work);
    if (command == u"transform")
        return transform(rest, &work);
    if (command == u"tree")
        return tree(rest, &work);
    if (command == u"unpack")
        return unpack(rest, &work);
    throw UsageError(
        command.isEmpty() ? QStringLiteral("no command given") : QStringLiteral("unknown command %1").arg(command));
}

} // namespace

int run(const QStringList &args)
{
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    // Whatever failed for want of memory says so, whatever the command made of it.
    const auto failure
        = [](const QString &message) { return memoryRanOut() ? QStringLiteral("Out of memory") : message; };
    try {
        if (command == u"--help" || command == u"-h" || command == u"help") {
            writeStdout(QByteArray(kUsage));
            return 0;
        }
        holdMemoryReserve();
        int status = 0;
        {
            // As in the window: the command meets a failed allocation, not the system's
            // out-of-memory killer. Lifted before anything is printed.
            const DataBound bound(DataBound::forSystem());
            status = runCommand(command, rest);
        }
        throwIfOutOfMemory(); // a command that went on after memory ran out may have lost something
        return status;
    } catch (const UsageError &e) {
        printError(QStringLiteral("sulvana-cli: %1 (see sulvana-cli --help)").arg(e.message()));
        return 2;
    } catch (const Error &e) {
        printError(failure(e.message()));
    } catch (const std::bad_alloc &) {
        printError(QStringLiteral("Out of memory"));
    } catch (const std::exception &e) {
        printError(failure(QString::fromUtf8(e.what())));
    }
    return 1;
}

} // namespace sulvana::cli
