// Times the memo on a large formatted XML text against QPlainTextEdit on the same text, each in
// a child process of its own so that peak memory is each one's own: loading, painting,
// scrolling, editing, finding (and the find bar counting its matches), and the memo with XML
// highlighting beside the plain memo.
//
//   memo_bench [megabytes]          (default 100; a 30 MB single line is timed for the memo too)

#include "commands/XmlDocComponent.h"
#include "memo/view/Memo.h"
#include "memo/view/MemoFindBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextStream>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

// What the window puts into mXML: the serializer's lines, each followed by CR LF.
QByteArray formattedXml(qsizetype megabytes)
{
    // The loop ends at the first record that reaches the target, so the text exceeds it by less
    // than one record plus the closing tag. The 4096 spare bytes take that in, and the buffer need
    // not grow while it is filled.
    const qsizetype target = megabytes * 1024 * 1024;
    QByteArray out;
    out.reserve(target + 4096);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<andmed>\r\n";
    // The size is tested before a whole record is added, so no record is cut off and the XML stays
    // well formed. With 0 megabytes the header alone already meets the target: the text is then
    // just the declaration and an empty root element.
    for (int i = 0; out.size() < target; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Each record is five lines. Its two-byte UTF-8 letters stand in the text and in an
        // element name, so byte offsets and character positions differ in these lines and a
        // conversion to UTF-16 has more to do than widen ASCII.
        out += "  <kirje id=\"" + n + "\">\r\n    <nimi>Nimi " + n + " \xc3\xa4\xc3\xb5</nimi>\r\n    <summa>" + n
            + ".50</summa>\r\n    <m\xc3\xa4rkus>M\xc3\xa4rkus kirjele " + n + "</m\xc3\xa4rkus>\r\n  </kirje>\r\n";
    }
    out += "</andmed>\r\n";
    return out;
}

// A packed file's base64 shown plainly: one line of about 30 MB.
QByteArray longLine()
{
    // The array has 64 characters, so the index below, masked to 0..63, stays inside it and never
    // reaches the terminating zero.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out = "<CompressedData>";
    out.reserve(30 * 1024 * 1024 + 64);
    quint32 x = 12345;
    // The 16 bytes of the opening tag count towards the 30 MB. No line break is ever added, which
    // is what makes this a test of one very long line.
    while (out.size() < 30 * 1024 * 1024) {
        // Unsigned arithmetic wraps at 2^32, and the seed is fixed, so each run gets the same
        // line. From 12345 the first step gives 87628868; its top byte is 5, which picks 'F'. The
        // top byte is used because the low bits of such a generator repeat after short periods.
        x = x * 1664525u + 1013904223u;
        out += alphabet[(x >> 24) & 63];
    }
    return out + "</CompressedData>";
}

// Resident memory now, in kB.
qint64 residentKb()
{
    // The numbers in this file are counted in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field is the resident size. With pages of 4096 bytes, 2500 pages give 2500 * 4 =
    // 10000 kB.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The highest resident size the process has had, which Linux gives in kB. It never goes down
// again, so two editors measured in one process would share one peak; that is why each part runs
// in its own child.
qint64 peakKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Measures successive steps: each mark prints the milliseconds since the last mark or restart and
// starts the next step. A line is a name, one space and a number, the form runPart reads back, so
// a name must not contain a space.
class Clock
{
public:
    Clock() { m_timer.start(); }
    void mark(const char *name)
    {
        // The elapsed time is read before anything is written, so a step does not pay for its own
        // output.
        std::printf("%s %.1f\n", name, m_timer.nsecsElapsed() / 1e6);
        // Standard output is a pipe here and thus buffered; flushing at each mark lets the parent
        // have the steps finished so far even if a later one ends the process.
        std::fflush(stdout);
        // Restarted only after the flush, so that writing the line is not charged to the next
        // step.
        m_timer.restart();
    }
    // For leaving preparation between two steps out of the times.
    void restart() { m_timer.restart(); }

private:
    QElapsedTimer m_timer;
};

// The memo's part of the comparison. Each block has its own text and memo, released at its end, so
// that they do not add up in the peak. The names printed here are the keys main looks up, and
// those shared with runPlainTextEdit must stay the same in both.
void runOurs(qsizetype megabytes)
{
    Clock clock;
    {
        const QByteArray text = formattedXml(megabytes);
        std::printf("bytes %lld\n", static_cast<long long>(text.size()));
        Memo memo;
        memo.resize(800, 600);
        memo.show();
        // grab paints at once into a pixmap, without waiting for the event loop. Painting the
        // empty memo here keeps the cost of the first showing out of first_paint.
        memo.grab();
        // Taken when the source text and the painted empty memo already exist, so held_kb counts
        // only what loading and painting add.
        const qint64 before = residentKb();
        clock.restart();
        memo.setUtf8Text(text);
        clock.mark("set");
        std::printf("lines %lld\n", static_cast<long long>(memo.document().lineCount()));
        memo.grab();
        clock.mark("first_paint");
        // Nothing has changed since the last painting, so this is the price of painting the same
        // view again.
        memo.grab();
        clock.mark("repaint");
        std::printf("held_kb %lld\n", static_cast<long long>(residentKb() - before));
        memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
        memo.grab();
        clock.mark("scroll_end");
        QByteArray back = memo.utf8Text();
        clock.mark("get");
        // Read again with no edit between, to show whether a repeated read costs as much as the
        // first.
        back = memo.utf8Text();
        clock.mark("get_again");
        // The memo already holds exactly this text.
        memo.setUtf8Text(text);
        clock.mark("set_equal");
        memo.setCursorPosition({ memo.document().lineCount() / 2, 4 });
        clock.restart();
        QTest::keyClick(&memo, Qt::Key_Return);
        memo.grab();
        clock.mark("enter_middle");
        QTest::keyClick(&memo, Qt::Key_X);
        memo.grab();
        clock.mark("type_middle");
        // The first Backspace removes the typed letter, the second the line break from Return. The
        // two lines are joined and the text should be the original again, which the comparison
        // below relies on.
        QTest::keyClick(&memo, Qt::Key_Backspace);
        QTest::keyClick(&memo, Qt::Key_Backspace);
        memo.grab();
        clock.mark("backspace_join");
        // The first read after edits, to be compared with get and get_again.
        back = memo.utf8Text();
        clock.mark("get_edited");
        // The text keeps its bytes, CR LF included.
        std::printf("unchanged %d\n", back == text ? 1 : 0);
        const QString utf16 = memo.text();
        clock.mark("text_utf16");
    }
    {
        // A transformation's output: LF line ends already.
        const QByteArray text = formattedXml(megabytes).replace("\r\n", "\n");
        // This memo is never shown or painted, so set_lf and get_lf are the cost of the text
        // alone.
        Memo memo;
        clock.restart();
        memo.setUtf8Text(text);
        clock.mark("set_lf");
        const QByteArray back = memo.utf8Text();
        clock.mark("get_lf");
    }
    {
        // Finding (the last line; a text that is not there, which reads the text twice) and
        // the same load and scroll with XML highlighting.
        const QByteArray text = formattedXml(megabytes);
        // Each twice, in turns; the second of each is the one reported (the first load of a
        // text in a process pays for warming up).
        for (const bool highlighted : { true, false, true, false }) {
            // A new memo for each pass, so no pass starts with the highlighting or scroll position
            // of another.
            Memo memo;
            memo.resize(800, 600);
            if (highlighted)
                memo.setHighlighting(Memo::Highlighting::Xml);
            memo.show();
            memo.grab();
            // Setting and painting are timed as one step here, unlike in the first block.
            clock.restart();
            memo.setUtf8Text(text);
            memo.grab();
            clock.mark(highlighted ? "hl_set_paint" : "plain_set_paint");
            memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
            memo.grab();
            clock.mark(highlighted ? "hl_scroll_end" : "plain_scroll_end");
            // Fifty steps of 40 scroll bar units, each painted. A scroll bar stops at its minimum,
            // so in a very small text the later steps would no longer move.
            for (int i = 0; i < 50; ++i) {
                memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->value() - 40);
                memo.grab();
            }
            clock.mark(highlighted ? "hl_page_up_50" : "plain_page_up_50");
            if (highlighted)
                continue;
            // The same without the line numbers' margin, which the memo shows by default.
            memo.setLineNumbersShown(false);
            // Back to the end, so that these fifty steps pass over the same lines as those with
            // the margin.
            memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
            memo.grab();
            clock.restart();
            for (int i = 0; i < 50; ++i) {
                memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->value() - 40);
                memo.grab();
            }
            clock.mark("bare_page_up_50");
            memo.setLineNumbersShown(true);
            memo.showFindBar();
            // findNext takes what it looks for from this field, so the field is filled before each
            // search. This closing tag stands only in the last line, so a search from the start
            // goes through the whole text.
            memo.findBar()->field()->setText(QStringLiteral("</andmed>"));
            memo.setCursorPosition({});
            clock.restart();
            const bool found = memo.findNext();
            memo.grab();
            clock.mark("find_end");
            std::printf("found %d\n", found ? 1 : 0);
            memo.findBar()->field()->setText(QStringLiteral("puudub"));
            clock.restart();
            memo.findNext();
            clock.mark("find_missing");
            // The bar's count of all matches, made between events: the whole count and its
            // longest slice (how long the window waits at most meanwhile).
            memo.findBar()->field()->setText(QStringLiteral("<summa>"));
            // The generated text has this tag in lower case only, so both passes should count the
            // same number, one for each record; only the time may differ.
            for (const bool caseSensitive : { true, false }) {
                memo.findBar()->caseToggle()->setChecked(caseSensitive);
                memo.setCursorPosition({});
                clock.restart();
                memo.findNext();
                double longest = 0;
                QElapsedTimer gap;
                // While the bar is still counting, its message holds an ellipsis (U+2026). The
                // count advances only as events are processed, so the loop must run them until the
                // ellipsis is gone.
                while (memo.findBar()->message()->text().contains(QChar(0x2026))) {
                    gap.start();
                    QCoreApplication::processEvents();
                    // The longest single call of processEvents, during which a user's input would
                    // have to wait.
                    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
                }
                clock.mark(caseSensitive ? "count_case" : "count_any_case");
                std::printf("%s %.1f\n", caseSensitive ? "slice_case" : "slice_any_case", longest);
                // The total is what follows the slash: "1/700" gives 700. A message without a
                // slash gives 0.
                std::printf("%s %lld\n", caseSensitive ? "counted_case" : "counted_any_case",
                    memo.findBar()->message()->text().section(u'/', 1).toLongLong());
            }
        }
    }
    // Printed before the long line is made, so that its 30 MB and second memo do not enter the
    // peak compared with QPlainTextEdit.
    std::printf("peak_kb %lld\n", static_cast<long long>(peakKb()));

    const QByteArray line = longLine();
    Memo memo;
    memo.resize(800, 600);
    memo.show();
    // The empty memo has not been grabbed first here, so long_set_paint also includes the cost of
    // a first painting.
    clock.restart();
    memo.setUtf8Text(line);
    memo.grab();
    clock.mark("long_set_paint");
    QTest::keyClick(&memo, Qt::Key_End);
    memo.grab();
    clock.mark("long_end");
    QTest::keyClick(&memo, Qt::Key_X);
    memo.grab();
    clock.mark("long_type_end");
    // The same key once more at the same place, to tell the cost of a first edit of the line from
    // that of the following ones.
    QTest::keyClick(&memo, Qt::Key_X);
    memo.grab();
    clock.mark("long_type_again");
    QTest::keyClick(&memo, Qt::Key_Home);
    memo.grab();
    clock.mark("long_home");
}

// The same steps as the first block of runOurs, under the same names, so that main can set the
// values side by side. A step with no counterpart here is simply not printed and shows as "-" in
// the table.
void runPlainTextEdit(qsizetype megabytes)
{
    Clock clock;
    const QByteArray text = formattedXml(megabytes);
    QPlainTextEdit edit;
    // Without wrapping a line of text stays one line on the screen, so no time goes into breaking
    // lines at the window's width.
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(800, 600);
    edit.show();
    // QPlainTextEdit gets the text as the old memo did, LF ends already in place (its
    // normalization by QString::replace is left out: it alone took longer than all else).
    const QByteArray lf = QByteArray(text).replace("\r\n", "\n");
    edit.grab();
    clock.restart();
    // Timed apart from setPlainText because the editor takes only UTF-16; main adds the two, since
    // the memo is given UTF-8 directly.
    const QString utf16 = QString::fromUtf8(lf);
    clock.mark("to_utf16");
    // Read after the conversion, so the UTF-16 string handed over is not counted as held by the
    // editor.
    const qint64 before = residentKb();
    clock.restart();
    edit.setPlainText(utf16);
    clock.mark("set");
    std::printf("lines %d\n", edit.document()->blockCount());
    edit.grab();
    clock.mark("first_paint");
    edit.grab();
    clock.mark("repaint");
    std::printf("held_kb %lld\n", static_cast<long long>(residentKb() - before));
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    edit.grab();
    clock.mark("scroll_end");
    // Converted back to UTF-8, so that the result is of the same kind as the memo's utf8Text.
    const QByteArray back = edit.toPlainText().toUtf8();
    clock.mark("get");
    // Blocks are numbered from 0: of 11 blocks this takes number 5. Four steps right then match
    // the memo's cursor position.
    QTextCursor cursor(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
    edit.setTextCursor(cursor);
    clock.restart();
    QTest::keyClick(&edit, Qt::Key_Return);
    edit.grab();
    clock.mark("enter_middle");
    QTest::keyClick(&edit, Qt::Key_X);
    edit.grab();
    clock.mark("type_middle");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.grab();
    clock.mark("backspace_join");
    // find searches forward from the cursor and does not wrap round, so the cursor must be at the
    // start before each search. After the first hit it stands in the last line, and the second
    // search would otherwise have almost nothing to read. Without flags the search ignores case.
    edit.moveCursor(QTextCursor::Start);
    clock.restart();
    edit.find(QStringLiteral("</andmed>"));
    clock.mark("find_end");
    edit.moveCursor(QTextCursor::Start);
    clock.restart();
    edit.find(QStringLiteral("puudub"));
    clock.mark("find_missing");
    std::printf("peak_kb %lld\n", static_cast<long long>(peakKb()));
}

// grep -F on the same bytes in a file, the way a user looks for text outside the program.
void runGrep(qsizetype megabytes)
{
    // The directory and the file in it are removed when this goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    {
        // The inner block closes the file, which writes out its buffer before grep opens it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(formattedXml(megabytes));
    }
    Clock clock;
    // One text is in the last line and the other nowhere, so in both cases grep has to go through
    // the whole file.
    for (const char *needle : { "</andmed>", "puudub" }) {
        QProcess grep;
        grep.setStandardOutputFile(QProcess::nullDevice());
        // The time includes starting the process, as it does for someone running grep by hand.
        clock.restart();
        grep.start(
            QStringLiteral("grep"), { QStringLiteral("-F"), QStringLiteral("-c"), QString::fromLatin1(needle), path });
        // -1 waits without a limit; the default would give up after 30 seconds.
        grep.waitForFinished(-1);
        clock.mark(qstrcmp(needle, "puudub") == 0 ? "grep_missing" : "grep_end");
    }
}

// The window's load path (parse, serialize, show in the memo) beside xmllint --format on the
// same file.
void runLoad(qsizetype megabytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // Written with LF ends, unlike the text given to the memo in runOurs.
        file.write(formattedXml(megabytes).replace("\r\n", "\n"));
    }
    Clock clock;
    clock.restart();
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"),
        { QStringLiteral("--format"), QStringLiteral("--output"), QStringLiteral("/dev/null"), path });
    // No line is printed unless xmllint could be started and succeeded; main then finds no value
    // for it.
    if (xmllint.waitForFinished(-1) && xmllint.exitCode() == 0)
        clock.mark("xmllint");
    // Declared before the memo and alive to the end, as xml below is a reference that is still
    // read after the parsing.
    sulvana::XmlDocComponent doc;
    Memo memo;
    memo.resize(800, 600);
    memo.show();
    memo.grab();
    clock.restart();
    // The order is that of a load: the name is set, activating the component reads and parses the
    // file, and only then is the text asked for.
    doc.setFileName(path);
    doc.setActive(true);
    clock.mark("parse");
    // Timed as a step of its own, since asking for the text is where the serializing is measured.
    const QByteArray &xml = doc.xml();
    clock.mark("serialize");
    memo.setUtf8Text(xml);
    clock.mark("show_set");
    memo.grab();
    clock.mark("show_paint");
}

// Runs this same program again as a child for one part and returns its "name value" lines as a
// map. A part that fails early gives a map with fewer entries, not an error.
QMap<QString, double> runPart(const QString &part, qsizetype megabytes)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform the user has set is kept; otherwise the child's windows need no display.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // Only standard error passes through to the terminal; standard output stays captured for the
    // parsing below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("--part"), part, QString::number(megabytes) });
    child.waitForFinished(-1);
    QMap<QString, double> values;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> kv = line.split(' ');
        // "set 12.3" becomes set = 12.3; the empty piece after the last line break has one field
        // and is skipped. insert replaces an earlier value, so of the names runOurs prints in two
        // passes the second one remains.
        if (kv.size() == 2)
            values.insert(QString::fromUtf8(kv[0]), kv[1].toDouble());
    }
    return values;
}

} // namespace

// Plays two roles: started with --part it measures one part and prints raw lines; otherwise it
// starts the four parts and prints the report from their values.
int main(int argc, char *argv[])
{
    // Only the child makes widgets and so needs a QApplication. A part name not tested for below,
    // as "qt" is, runs QPlainTextEdit.
    if (argc >= 4 && qstrcmp(argv[1], "--part") == 0) {
        QApplication app(argc, argv);
        const qsizetype megabytes = QByteArray(argv[3]).toLongLong();
        if (qstrcmp(argv[2], "ours") == 0)
            runOurs(megabytes);
        else if (qstrcmp(argv[2], "load") == 0)
            runLoad(megabytes);
        else if (qstrcmp(argv[2], "grep") == 0)
            runGrep(megabytes);
        else
            runPlainTextEdit(megabytes);
        return 0;
    }
    // The parent only starts processes and writes text, so it needs no platform plugin or display.
    QCoreApplication app(argc, argv);
    const qsizetype megabytes = argc >= 2 ? QByteArray(argv[1]).toLongLong() : 100;
    // runPart returns only when its child has ended, so the parts run one after another and do not
    // compete for processor or memory.
    const QMap<QString, double> ours = runPart(QStringLiteral("ours"), megabytes);
    const QMap<QString, double> qt = runPart(QStringLiteral("qt"), megabytes);
    const QMap<QString, double> load = runPart(QStringLiteral("load"), megabytes);
    const QMap<QString, double> grep = runPart(QStringLiteral("grep"), megabytes);

    QTextStream out(stdout);
    out << "memo_bench: " << qint64(ours.value(QStringLiteral("bytes"))) << " bytes of formatted XML (CR LF), "
        << qint64(ours.value(QStringLiteral("lines"))) << " lines\n";
    out << "times in ms; ratio = QPlainTextEdit / Memo\n\n";
    // A field width stays in force for everything written after it, so it is set back to 0 before
    // the line end, which would otherwise be padded too.
    out << qSetFieldWidth(22) << Qt::left << "step" << qSetFieldWidth(16) << Qt::right << "Memo"
        << "QPlainTextEdit"
        << "ratio" << qSetFieldWidth(0) << "\n";
    // One line of the table. A negative b means there is nothing to compare, and both last columns
    // show "-"; an a of 0 leaves out only the ratio, which would divide by it. With a = 50 and b =
    // 200 the ratio is 4.0, so above 1 the memo is faster.
    const auto row = [&](const char *label, double a, double b) {
        out << qSetFieldWidth(22) << Qt::left << label << qSetFieldWidth(16) << Qt::right << QString::number(a, 'f', 1)
            << (b >= 0 ? QString::number(b, 'f', 1) : QStringLiteral("-"))
            << (b >= 0 && a > 0 ? QString::number(b / a, 'f', 1) : QStringLiteral("-")) << qSetFieldWidth(0) << "\n";
    };
    // A missing step gives -1, which no measured time can be, so it stays distinct from a step
    // that took 0 ms.
    const auto v
        = [](const QMap<QString, double> &m, const char *key) { return m.value(QString::fromLatin1(key), -1); };
    // The conversion belongs to the editor's cost of taking UTF-8. If both values are missing the
    // sum is -2, still negative, and the row shows "-".
    row("set text", v(ours, "set"), v(qt, "to_utf16") + v(qt, "set"));
    // The memo's 0 is written here, not measured: it is given UTF-8 as it is.
    row("  of which UTF-16", 0, v(qt, "to_utf16"));
    row("first paint", v(ours, "first_paint"), v(qt, "first_paint"));
    row("repaint", v(ours, "repaint"), v(qt, "repaint"));
    row("scroll to end", v(ours, "scroll_end"), v(qt, "scroll_end"));
    row("get text (UTF-8)", v(ours, "get"), v(qt, "get"));
    row("get text again", v(ours, "get_again"), -1);
    row("set text, LF ends", v(ours, "set_lf"), -1);
    row("get text, LF ends", v(ours, "get_lf"), -1);
    row("set equal text", v(ours, "set_equal"), -1);
    row("Enter mid-text", v(ours, "enter_middle"), v(qt, "enter_middle"));
    row("type mid-text", v(ours, "type_middle"), v(qt, "type_middle"));
    row("2x Backspace (join)", v(ours, "backspace_join"), v(qt, "backspace_join"));
    row("get edited text", v(ours, "get_edited"), -1);
    row("text() as UTF-16", v(ours, "text_utf16"), -1);
    row("find: last line", v(ours, "find_end"), v(qt, "find_end"));
    row("find: no match", v(ours, "find_missing"), v(qt, "find_missing"));
    const double setPaint = v(ours, "set") + v(ours, "first_paint");
    const double qtLoad = v(qt, "to_utf16") + v(qt, "set") + v(qt, "first_paint");
    row("set + first paint", setPaint, qtLoad);
    // The kB values are divided by 1024 for MB. In the ratio the divisor is at least 1 kB, so a
    // memo whose measured growth is zero or negative causes no division by zero.
    out << "\nmemory held after set + first paint, beyond the text given (MB): Memo "
        << QString::number(v(ours, "held_kb") / 1024, 'f', 1) << ", QPlainTextEdit "
        << QString::number(v(qt, "held_kb") / 1024, 'f', 1) << " (ratio "
        << QString::number(v(qt, "held_kb") / std::max(1.0, v(ours, "held_kb")), 'f', 0) << ")\n";
    out << "peak memory of the whole run (MB, incl. generated texts and copies for checks): Memo "
        << QString::number(v(ours, "peak_kb") / 1024, 'f', 0) << ", QPlainTextEdit "
        << QString::number(v(qt, "peak_kb") / 1024, 'f', 0) << "\n";
    // Anything but a printed 1 counts as "NO", including a run that ended before the check.
    out << "edited text round trip intact: " << (v(ours, "unchanged") == 1 ? "yes" : "NO") << "\n";
    out << "\nfind beside grep -F -c on the same bytes in a file (ms): last line " << v(ours, "find_end") << " vs "
        << v(grep, "grep_end") << ", no match " << v(ours, "find_missing") << " (reads the text twice) vs "
        << v(grep, "grep_missing") << "; found " << (v(ours, "found") == 1 ? "yes" : "NO") << "\n";
    out << "count of all matches of \"<summa>\" by the find bar (ms), with regard to case / in any case: "
        << v(ours, "count_case") << " / " << v(ours, "count_any_case") << " (" << v(ours, "counted_case") << " / "
        << v(ours, "counted_any_case") << " matches); longest slice " << v(ours, "slice_case") << " / "
        << v(ours, "slice_any_case") << "\n";
    out << "\nXML highlighting (ms), plain memo / highlighted memo (ratio):\n";
    // The ratio here is highlighted over plain, so above 1 it is the price of highlighting: 200
    // and 260 ms give 1.30. The lower bound of 0.01 ms keeps the divisor above zero.
    const auto pair = [&](const char *label, const char *plain, const char *hl) {
        out << "  " << label << ": " << v(ours, plain) << " / " << v(ours, hl) << " ("
            << QString::number(v(ours, hl) / std::max(0.01, v(ours, plain)), 'f', 2) << ")\n";
    };
    pair("set + paint", "plain_set_paint", "hl_set_paint");
    pair("scroll to end + paint", "plain_scroll_end", "hl_scroll_end");
    pair("50 pages up, each painted", "plain_page_up_50", "hl_page_up_50");
    out << "  50 pages up, each painted, plain memo without / with line numbers: " << v(ours, "bare_page_up_50")
        << " / " << v(ours, "plain_page_up_50") << "\n";
    out << "\nMemo on one line of 30 MB (ms): set + paint " << v(ours, "long_set_paint") << ", End "
        << v(ours, "long_end") << ", type at end " << v(ours, "long_type_end") << ", type again "
        << v(ours, "long_type_again") << ", Home " << v(ours, "long_home") << "\n";
    const double show = v(load, "show_set") + v(load, "show_paint");
    // The whole way from file to painted window. xmllint also parses and serializes but shows
    // nothing, so the ratio below sets more work against less; under 1 the window's path is the
    // faster.
    const double loadPath = v(load, "parse") + v(load, "serialize") + show;
    out << "\nloading the file into mXML (ms): parse " << v(load, "parse") << ", serialize " << v(load, "serialize")
        << ", memo set " << v(load, "show_set") << " + paint " << v(load, "show_paint") << ", total " << loadPath
        << "; xmllint --format " << v(load, "xmllint") << " (ratio "
        << QString::number(loadPath / v(load, "xmllint"), 'f', 2) << ")\n";
    return 0;
}
