// Files dropped on the window, and the bar that offers the stylesheet a document names.
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/NoticeBar.h"
#include "app/uXMLMain.h"
#include "commands/XmlDocComponent.h"
#include "io/FileServices.h"
#include "memo/view/Memo.h"

#include "ZlibFixtures.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QWebEngineView>

#include <cerrno>

using namespace sulvana;

namespace {

// Loaded before each drop in drops, so that a refused drop, which leaves this text in place, can
// be told from one that emptied the memo.
const QByteArray kBefore = "<?xml version=\"1.0\"?>\n<enne/>\n";
const QByteArray kFruit = "<?xml version=\"1.0\"?>\n<r><i>\xc3\x95un</i><i>pirn</i></r>\n";
const QByteArray kMalformed = "<r>\n<x></r>";

QByteArray withStylesheetLine(const QByteArray &href)
{
    return "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"" + href
        + "\"?>\n<r><i>\xc3\x95un</i><i>pirn</i></r>\n";
}

// The word is the stylesheet's whole output and is pasted in unescaped. Different words give files
// with different text, so a wrong stylesheet in mXSL would show.
QByteArray stylesheet(const QByteArray &word)
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:template match='/'>"
        + word + "</xsl:template></xsl:stylesheet>";
}
const QByteArray kStylesheet = stylesheet("view");

// A packed file; wrapperLine, where given, is a stylesheet line on the wrapper itself.
QByteArray packed(const QByteArray &document, const QByteArray &wrapperLine = {})
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // The line stands between the XML declaration and the root, so it belongs to the wrapper and
    // can be read without unpacking. A line inside the document is hidden until the content is
    // unpacked.
    if (!wrapperLine.isEmpty())
        out += "<?xml-stylesheet type=\"text/xsl\" href=\"" + wrapperLine + "\"?>\r\n";
    return out + "<CompressedData>" + testfixtures::deflateWith(document, 15).toBase64() + "</CompressedData>\r\n";
}

// A short write counts as a failure, like a file that does not open. The folder must exist
// already. The file is closed on return, so the caller may hand its path to the window at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A null text makes a folder.
using Files = QList<QPair<QString, QByteArray>>;

// Stops at the first entry that fails and leaves those before it on disk.
bool writeFiles(const WindowFixture &fx, const Files &files)
{
    for (const auto &[name, bytes] : files) {
        // It is isNull that counts here, not isEmpty: QByteArray() asks for a folder, while an
        // empty but non-null text such as QByteArray("") would make an empty file.
        if (bytes.isNull() ? !QDir().mkpath(fx.path(name)) : !writeFile(fx.path(name), bytes))
            return false;
    }
    return true;
}

// What a drag carries: names in the test's folder, or addresses as written where they have a
// scheme; none: a text only.
std::unique_ptr<QMimeData> dragData(const WindowFixture &fx, const QStringList &items)
{
    // The caller owns the data and must keep it until dragAndDrop has returned, since the drag
    // events only point to it.
    auto data = std::make_unique<QMimeData>();
    if (items.isEmpty()) {
        data->setText(QStringLiteral("<r/>"));
        return data;
    }
    QList<QUrl> urls;
    for (const QString &item : items)
        urls << (item.contains(u':') ? QUrl(item) : QUrl::fromLocalFile(fx.path(item)));
    data->setUrls(urls);
    return data;
}

// Drags data over target as the platform does, through the window, which picks the widget that
// takes it; drops it there when it was taken, and lets the window open what it took. Returns the
// action the window answered the drag with (IgnoreAction: refused).
Qt::DropAction dragAndDrop(
    TfXMLMain *win, QWidget *target, const QMimeData *data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction)
{
    // The events go to the native window and not to target. Sent straight to the widget, they
    // would reach it even where Qt would have picked another one.
    QWindow *window = win->windowHandle();
    // The centre of the target, in the window's coordinates. The target must be on the page shown
    // and not covered there, or the drag lands on whatever else lies at that point.
    const QPointF at = target->mapTo(win, target->rect().center());
    QDragEnterEvent enter(at.toPoint(), offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // A refused drag never becomes a drop. The leave event ends it, so that the next drag does not
    // begin with this one still under way.
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    // The drop must be taken with the same action the drag was answered with. If it is not, the
    // result is the same as for a refusal, and a caller that expects a copy or a link fails.
    if (!drop.isAccepted() || drop.dropAction() != enter.dropAction())
        return Qt::IgnoreAction;
    // The window opens the files in a queued call after the drop. Delivering the calls queued for
    // it now lets the caller check the result right away; without this the memos would still hold
    // their old text.
    QCoreApplication::sendPostedEvents(win, QEvent::MetaCall);
    return enter.dropAction();
}

} // namespace

// The tests share one way of working: write files, let the window take one in by button, drop or
// command line, then check the memos, the bar and the boxes collected by the fixture. The fixture
// is started and stopped around each data row, so bars and texts do not carry over.
class TestWindowDrop : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void drops_data();
    void drops();
    void dropOnControls_data();
    void dropOnControls();
    void stylesheetBar_data();
    void stylesheetBar();
    void stylesheetBarLoad_data();
    void stylesheetBarLoad();
    void stylesheetBarGoes_data();
    void stylesheetBarGoes();
    void dropWhileDialogOpenRefused();

private:
    WindowFixture m_fx;
};

void TestWindowDrop::init()
{
    // A failure here keeps the row from running, so the tests take the window from the fixture
    // without checking it.
    QVERIFY(m_fx.start());
}

void TestWindowDrop::cleanup()
{
    // Runs after a failed row as well, so the next one can start the fixture again.
    m_fx.stop();
}

void TestWindowDrop::drops_data()
{
    QTest::addColumn<Files>("files"); // written in the test's folder, beside before.xml in mXML
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<int>("offered"); // Qt::DropActions
    QTest::addColumn<int>("answer"); // Qt::DropAction: IgnoreAction when refused
    QTest::addColumn<QString>("shownXml"); // the file whose loaded text mXML shows
    QTest::addColumn<QString>("shownXsl"); // the file mXSL shows; empty: nothing
    QTest::addColumn<bool>("packedTicked");
    QTest::addColumn<int>("page"); // the page shown after; the drop comes on PageStylesheet
    QTest::addColumn<QString>("missing"); // the file the error box names as missing
    QTest::addColumn<QString>("box"); // what the error box says otherwise; empty: no box

    const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
    const int copy = Qt::CopyAction;
    const int refused = Qt::IgnoreAction;
    const QString before = QStringLiteral("before.xml");
    const QString xml = QStringLiteral("doc.xml");
    const QString xsl = QStringLiteral("view.xsl");
    const int source = TfXMLMain::PageSource;
    const int stays = TfXMLMain::PageStylesheet;

    QTest::newRow("XML") << Files { { xml, kFruit } } << QStringList { xml } << copyOrMove << copy << xml << QString()
                         << false << source << QString() << QString();
    // The user ticks nothing here: the drop finds out that the file is packed and ticks cbPacked
    // itself. A load by the button goes by the tick instead, as the rows of stylesheetBar_data
    // show.
    QTest::newRow("packed XML") << Files { { QStringLiteral("p.xml"), packed(kFruit) } }
                                << QStringList { QStringLiteral("p.xml") } << copyOrMove << copy
                                << QStringLiteral("p.xmlt") << QString() << true << source << QString() << QString();
    // The document loaded earlier stays in mXML; a stylesheet dropped alone replaces only mXSL and
    // keeps its page in front.
    QTest::newRow("stylesheet") << Files { { xsl, kStylesheet } } << QStringList { xsl } << copyOrMove << copy << before
                                << xsl << false << int(TfXMLMain::PageStylesheet) << QString() << QString();
    QTest::newRow("XML and XSL") << Files { { xml, kFruit }, { xsl, kStylesheet } } << QStringList { xml, xsl }
                                 << copyOrMove << copy << xml << xsl << false << source << QString() << QString();
    // The same two files in the other order give the same result, so their place in the drag does
    // not decide which is the document.
    QTest::newRow("XSL and XML") << Files { { xml, kFruit }, { xsl, kStylesheet } } << QStringList { xsl, xml }
                                 << copyOrMove << copy << xml << xsl << false << source << QString() << QString();
    // A move would have the source delete the user's file.
    QTest::newRow("link where no copy is offered")
        << Files { { xml, kFruit } } << QStringList { xml } << int(Qt::LinkAction | Qt::MoveAction)
        << int(Qt::LinkAction) << xml << QString() << false << source << QString() << QString();
    // With a move as the only action offered, there is nothing the window may accept, so the drag
    // is refused although the file itself would do.
    QTest::newRow("move only refused") << Files { { xml, kFruit } } << QStringList { xml } << int(Qt::MoveAction)
                                       << refused << before << QString() << false << stays << QString() << QString();
    QTest::newRow("web address refused") << Files {} << QStringList { QStringLiteral("https://example.org/doc.xml") }
                                         << copyOrMove << refused << before << QString() << false << stays << QString()
                                         << QString();
    // QUrl counts an address with the scheme file as local even when it names a host, so
    // isLocalFile alone would let this one in.
    QTest::newRow("file on another host refused")
        << Files {} << QStringList { QStringLiteral("file://server/srv/doc.xml") } << copyOrMove << refused << before
        << QString() << false << stays << QString() << QString();
    // The null text makes writeFiles create a folder of this name. It is local and it exists, so
    // the refusal rests on its not being a file.
    QTest::newRow("folder refused") << Files { { QStringLiteral("dir"), QByteArray() } }
                                    << QStringList { QStringLiteral("dir") } << copyOrMove << refused << before
                                    << QString() << false << stays << QString() << QString();
    // One item that cannot be taken refuses the whole drag; the good file is not opened by itself.
    QTest::newRow("file and web address refused")
        << Files { { xml, kFruit } } << QStringList { xml, QStringLiteral("https://example.org/v.xsl") } << copyOrMove
        << refused << before << QString() << false << stays << QString() << QString();
    // The first name is given twice, and the repeat counts: three items are too many even though
    // they are only two files.
    QTest::newRow("three files refused") << Files { { xml, kFruit }, { xsl, kStylesheet } }
                                         << QStringList { xml, xsl, xml } << copyOrMove << refused << before
                                         << QString() << false << stays << QString() << QString();
    QTest::newRow("text refused") << Files {} << QStringList {} << copyOrMove << refused << before << QString() << false
                                  << stays << QString() << QString();
    // The drag is taken, since the answer is a copy, and the fault shows only when the file is
    // opened. Then a box names it, and the text and page from before stay.
    QTest::newRow("missing file") << Files {} << QStringList { xml } << copyOrMove << copy << before << QString()
                                  << false << stays << xml << QString();
    QTest::newRow("malformed XML") << Files { { xml, kMalformed } } << QStringList { xml } << copyOrMove << copy
                                   << before << QString() << false << stays << QString()
                                   << QStringLiteral("\r\nLine: 2\r\n<x></r>");
}

void TestWindowDrop::drops()
{
    QFETCH(Files, files);
    QFETCH(QStringList, dragged);
    QFETCH(int, offered);
    QFETCH(int, answer);
    QFETCH(QString, shownXml);
    QFETCH(QString, shownXsl);
    QFETCH(bool, packedTicked);
    QFETCH(int, page);
    QFETCH(QString, missing);
    QFETCH(QString, box);

    TfXMLMain *win = m_fx.win();
    QVERIFY(writeFile(m_fx.path(QStringLiteral("before.xml")), kBefore));
    QVERIFY(writeFiles(m_fx, files));
    // The path is laid ready before the click, because the button asks for a file and the fixture
    // gives the answer.
    m_fx.answerPrompts({ m_fx.path(QStringLiteral("before.xml")) });
    win->bbtnLoadXMLClick();
    // The drop comes on the stylesheet page, so a document that loads has to turn the page to the
    // source and a refused drop must leave it where it is. From the source page the two would look
    // the same.
    m_fx.turnTo(TfXMLMain::PageStylesheet);

    const std::unique_ptr<QMimeData> data = dragData(m_fx, dragged);
    // The status bar stands for a plain part of the window; the memos and the rendered page have
    // their own test in dropOnControls.
    QCOMPARE(int(dragAndDrop(win, win->StatusBar1, data.get(), Qt::DropActions(offered))), answer);

    // For a refused or failed drop shownXml is before.xml, so this same line checks that the old
    // document is still there.
    QCOMPARE(win->mXML->text(), shownText(m_fx.path(shownXml)));
    QCOMPARE(win->mXSL->text(), shownXsl.isEmpty() ? QString() : Memo::normalized(QString::fromUtf8(kStylesheet)));
    QCOMPARE(win->stylesheetBase(), shownXsl.isEmpty() ? QString() : m_fx.path(shownXsl));
    // The window starts anew for each row and nothing in this test touches the tick, so a tick
    // here can only come from the load.
    QCOMPARE(win->cbPacked->isChecked(), packedTicked);
    QCOMPARE(win->pcLehed->currentIndex(), page);
    if (!missing.isEmpty()) {
        QCOMPARE(
            m_fx.boxes, QStringList { errorBoxText(cannotOpenMessage(m_fx.path(missing), ioErrorMessage(ENOENT))) });
    } else if (box.isEmpty()) {
        QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    } else {
        // The size is checked before the element is read, and only a part of the text is compared,
        // because the box may say more than the row gives.
        QCOMPARE(m_fx.boxes.size(), 1);
        QVERIFY2(m_fx.boxes[0].contains(box), qPrintable(m_fx.boxes[0]));
    }
    // The dropped files must be byte for byte as they were written: opening them may neither move
    // them away nor write over them. Folders have no bytes and are passed over.
    for (const auto &[name, bytes] : files) {
        if (!bytes.isNull()) {
            QFile file(m_fx.path(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), bytes);
        }
    }
}

// The memos take no drop themselves (their path would be typed in), and the rendered page's
// engine takes none (it would go to the file): the window opens the file.
void TestWindowDrop::dropOnControls_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("dropped"); // doc.xml or view.xsl

    // The rows cross what is dropped with where it lands: a stylesheet on mXML still goes to mXSL,
    // and a document on mXSL still goes to mXML.
    QTest::newRow("XML on mXML") << int(TfXMLMain::PageSource) << QStringLiteral("doc.xml");
    QTest::newRow("stylesheet on mXML") << int(TfXMLMain::PageSource) << QStringLiteral("view.xsl");
    QTest::newRow("XML on mXSL") << int(TfXMLMain::PageStylesheet) << QStringLiteral("doc.xml");
    QTest::newRow("stylesheet on mRes") << int(TfXMLMain::PageResult) << QStringLiteral("view.xsl");
    QTest::newRow("XML on the rendered page") << int(TfXMLMain::PageHtml) << QStringLiteral("doc.xml");
}

void TestWindowDrop::dropOnControls()
{
    QFETCH(int, page);
    QFETCH(QString, dropped);

    TfXMLMain *win = m_fx.win();
    QVERIFY(writeFile(m_fx.path(QStringLiteral("doc.xml")), kFruit));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("view.xsl")), kStylesheet));
    QWidget *target = nullptr;
    QUrl shownPage;
    switch (page) {
    case TfXMLMain::PageHtml: {
        // The preview's file in a folder of the test's own: other tests show theirs meanwhile.
        m_fx.programFolder = m_fx.folder();
        bool ok = false;
        // The preview has to be shown first, as the drag needs the engine's widget to be in the
        // window and on the page in front.
        QVERIFY(m_fx.showPreview(&ok));
        QVERIFY(ok);
        target = engineView(win->wbHTML);
        QVERIFY(target);
        // Kept to compare at the end: an engine that took the drop itself would go to the dropped
        // file and change its address.
        shownPage = engineView(win->wbHTML)->url();
        break;
    }
    case TfXMLMain::PageResult:
        m_fx.turnTo(page);
        // The viewport is the widget that lies under the pointer inside a memo, so it is the one
        // Qt asks first whether it takes the drop.
        target = win->mRes->viewport();
        break;
    default:
        m_fx.turnTo(page);
        target = (page == TfXMLMain::PageSource ? win->mXML : win->mXSL)->viewport();
        break;
    }
    m_fx.boxes.clear(); // the empty page "Tulemus" has said so
    const std::unique_ptr<QMimeData> data = dragData(m_fx, { dropped });
    QCOMPARE(dragAndDrop(win, target, data.get()), Qt::CopyAction);

    const bool isXml = dropped == QStringLiteral("doc.xml");
    // Just one memo is filled and the other must stay empty, which also shows that no path was
    // typed into the memo dropped on.
    QCOMPARE(win->mXML->text(), isXml ? shownText(m_fx.path(dropped)) : QString());
    QCOMPARE(win->mXSL->text(), isXml ? QString() : Memo::normalized(QString::fromUtf8(kStylesheet)));
    // The page turns to the one that holds what was dropped, wherever the drop landed.
    QCOMPARE(win->pcLehed->currentIndex(), isXml ? TfXMLMain::PageSource : TfXMLMain::PageStylesheet);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    if (page == TfXMLMain::PageHtml)
        QCOMPARE(engineView(win->wbHTML)->url(), shownPage);
}

namespace {

// How a document comes in.
enum class Coming { Button, Drop, CommandLine };

} // namespace

void TestWindowDrop::stylesheetBar_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("xslBefore"); // loaded into mXSL first; empty: none
    QTest::addColumn<int>("coming");
    QTest::addColumn<bool>("tickPacked"); // ticked by the user before a button load
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("message"); // empty: no bar
    QTest::addColumn<QStringList>("answers"); // the bar's buttons
    QTest::addColumn<QString>("stylesheetAfter"); // the file in mXSL after; empty: none

    const int button = int(Coming::Button);
    const QString xml = QStringLiteral("doc.xml");
    const QString p = QStringLiteral("p.xml");
    const QString view = QStringLiteral("view.xsl");
    const QString other = QStringLiteral("other.xsl");
    const QString inner = QStringLiteral("inner.xsl");
    const QString outer = QStringLiteral("outer.xsl");
    // Every row gets these four sheets, each with its own word. gone.xsl is left out on purpose,
    // for the row about a missing stylesheet.
    const Files sheets { { view, kStylesheet }, { other, stylesheet("other") }, { inner, stylesheet("inner") },
        { outer, stylesheet("outer") } };
    // Adds the row's document to a copy of sheets, so the list the rows share stays as it is.
    const auto with
        = [&](const QString &name, const QByteArray &bytes) { return Files(sheets) << qMakePair(name, bytes); };
    const QString offersView = QStringLiteral("Dokument nimetab laaditabeli view.xsl.");
    // The message shows the address decoded: v%C3%B5ti.xsl in the href reads võti.xsl here.
    const QString web = QStringLiteral("Dokument nimetab laaditabeli v\u00f5rgus: https://example.org/v\u00f5ti.xsl.");
    const QStringList lae { QStringLiteral("Lae") };
    // A stylesheet on the web gets two answers, one of them a plain no; a local one gets the
    // single answer that loads it.
    const QStringList webAnswers { QStringLiteral("Lae ja n\u00e4ita"), QStringLiteral("Ei") };

    QTest::newRow("button, no line") << with(xml, kFruit) << QString() << button << false << xml << QString()
                                     << QStringList() << QString();
    // A load by the button only offers the stylesheet. Nothing is put into mXSL until the user
    // answers, so the last column is empty.
    QTest::newRow("button, line") << with(xml, withStylesheetLine("view.xsl")) << QString() << button << false << xml
                                  << offersView << lae << QString();
    // The href is written "./view.xsl" while mXSL was loaded from view.xsl. The two must be
    // compared as resolved paths; as plain text they differ, and the bar would offer a file
    // already loaded.
    QTest::newRow("button, line, mXSL holds that file") << with(xml, withStylesheetLine("./view.xsl")) << view << button
                                                        << false << xml << QString() << QStringList() << view;
    QTest::newRow("button, line, mXSL holds another file")
        << with(xml, withStylesheetLine("view.xsl")) << other << button << false << xml << offersView << lae << other;
    // The offer is made without looking whether the file is there: no box comes now. What happens
    // on the press is checked in stylesheetBarLoad.
    QTest::newRow("button, missing stylesheet offered")
        << with(xml, withStylesheetLine("gone.xsl")) << QString() << button << false << xml
        << QStringLiteral("Dokument nimetab laaditabeli gone.xsl.") << lae << QString();
    // With a line in both places the one inside the packed document wins.
    QTest::newRow("button, packed, line inside and on the wrapper")
        << with(p, packed(withStylesheetLine("inner.xsl"), "outer.xsl")) << QString() << button << true << p
        << QStringLiteral("Dokument nimetab laaditabeli inner.xsl.") << lae << QString();
    // When the unpacked document has no line of its own, the one on the wrapper is used.
    QTest::newRow("button, packed, line only on the wrapper")
        << with(p, packed(kFruit, "outer.xsl")) << QString() << button << true << p
        << QStringLiteral("Dokument nimetab laaditabeli outer.xsl.") << lae << QString();
    // The same file as two rows above, but without the tick the button load does not unpack it.
    // The inner line is then only compressed text, and the wrapper's line is the one to be read.
    QTest::newRow("button, packed not ticked: the wrapper's line")
        << with(p, packed(withStylesheetLine("inner.xsl"), "outer.xsl")) << QString() << button << false << p
        << QStringLiteral("Dokument nimetab laaditabeli outer.xsl.") << lae << QString();
    QTest::newRow("button, web address") << with(xml, withStylesheetLine("https://example.org/v%C3%B5ti.xsl"))
                                         << QString() << button << false << xml << web << webAnswers << QString();
    // A scheme the window does not handle gives neither a bar nor a box.
    QTest::newRow("button, other scheme") << with(xml, withStylesheetLine("ftp://example.org/v.xsl")) << QString()
                                          << button << false << xml << QString() << QStringList() << QString();
    QTest::newRow("drop, line") << with(xml, withStylesheetLine("view.xsl")) << QString() << int(Coming::Drop) << false
                                << xml << offersView << lae << QString();
    // The tick column is false and the inner line is still found, since a drop recognises a packed
    // file by itself.
    QTest::newRow("drop, packed, line inside")
        << with(p, packed(withStylesheetLine("inner.xsl"), "outer.xsl")) << QString() << int(Coming::Drop) << false << p
        << QStringLiteral("Dokument nimetab laaditabeli inner.xsl.") << lae << QString();
    QTest::newRow("drop, web address") << with(xml, withStylesheetLine("https://example.org/v%C3%B5ti.xsl"))
                                       << QString() << int(Coming::Drop) << false << xml << web << webAnswers
                                       << QString();
    // The command line loads a local one at once.
    QTest::newRow("command line, line") << with(xml, withStylesheetLine("view.xsl")) << QString()
                                        << int(Coming::CommandLine) << false << xml << QString() << QStringList()
                                        << view;
    QTest::newRow("command line, packed, line inside")
        << with(p, packed(withStylesheetLine("inner.xsl"), "outer.xsl")) << QString() << int(Coming::CommandLine)
        << false << p << QString() << QStringList() << inner;
    QTest::newRow("command line, packed, line only on the wrapper")
        << with(p, packed(kFruit, "outer.xsl")) << QString() << int(Coming::CommandLine) << false << p << QString()
        << QStringList() << outer;
    // A web address is not loaded at once even from the command line: the user is asked, with the
    // same bar as for a button or a drop.
    QTest::newRow("command line, web address")
        << with(xml, withStylesheetLine("https://example.org/v%C3%B5ti.xsl")) << QString() << int(Coming::CommandLine)
        << false << xml << web << webAnswers << QString();
}

void TestWindowDrop::stylesheetBar()
{
    QFETCH(Files, files);
    QFETCH(QString, xslBefore);
    QFETCH(int, coming);
    QFETCH(bool, tickPacked);
    QFETCH(QString, document);
    QFETCH(QString, message);
    QFETCH(QStringList, answers);
    QFETCH(QString, stylesheetAfter);

    TfXMLMain *win = m_fx.win();
    QVERIFY(writeFiles(m_fx, files));
    // Loaded before the document, because the bar depends on what mXSL holds when the document
    // comes in.
    if (!xslBefore.isEmpty()) {
        m_fx.answerPrompts({ m_fx.path(xslBefore) });
        win->bbtnLoadXSLClick();
    }
    switch (Coming(coming)) {
    case Coming::Button:
        // The tick has to be set before the click, as it decides how this load reads the file.
        win->cbPacked->setChecked(tickPacked);
        m_fx.answerPrompts({ m_fx.path(document) });
        win->bbtnLoadXMLClick();
        break;
    case Coming::Drop: {
        const std::unique_ptr<QMimeData> data = dragData(m_fx, { document });
        QCOMPARE(dragAndDrop(win, win->StatusBar1, data.get()), Qt::CopyAction);
        break;
    }
    case Coming::CommandLine:
        win->openFromArguments({ m_fx.path(document) });
        break;
    }

    // No row expects a box, not even the one whose stylesheet is missing.
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    QVERIFY(!win->mXML->text().isEmpty());
    NoticeBar *bar = win->StylesheetBar;
    // isHidden asks about the bar's own state. isVisible would also be false when a parent is not
    // shown, and could pass a bar that is on.
    QCOMPARE(!bar->isHidden(), !message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(bar->message()->text(), message);
        QCOMPARE(bar->buttons().size(), size_t(answers.size()));
        // Tab reads the message, then its answers, then the page's own controls.
        QWidget *next = bar->message()->nextInFocusChain();
        // Follows the focus chain one step for each answer. With the answers "Lae ja näita" and
        // "Ei" it goes from the message to the first, then to the second, and must come to
        // cbPacked next.
        for (qsizetype i = 0; i < answers.size(); ++i) {
            QCOMPARE(bar->buttons()[size_t(i)]->text(), answers[i]);
            QCOMPARE(next, static_cast<QWidget *>(bar->buttons()[size_t(i)]));
            next = next->nextInFocusChain();
        }
        QCOMPARE(next, static_cast<QWidget *>(win->cbPacked));
    }
    // Tells which file mXSL came from: the one loaded at once by the command line, the one loaded
    // beforehand, or none while the bar still waits.
    QCOMPARE(win->stylesheetBase(), stylesheetAfter.isEmpty() ? QString() : m_fx.path(stylesheetAfter));
}

// "Lae" as a screen reader presses it: the stylesheet loads as "Lae XLS fail" would, or the
// box says why not.
void TestWindowDrop::stylesheetBarLoad_data()
{
    QTest::addColumn<bool>("removeFirst"); // the stylesheet is gone before the press
    QTest::newRow("loads") << false;
    QTest::newRow("stylesheet gone since") << true;
}

void TestWindowDrop::stylesheetBarLoad()
{
    QFETCH(bool, removeFirst);

    TfXMLMain *win = m_fx.win();
    const QString xsl = m_fx.path(QStringLiteral("view.xsl"));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("doc.xml")), withStylesheetLine("view.xsl")));
    QVERIFY(writeFile(xsl, kStylesheet));
    m_fx.answerPrompts({ m_fx.path(QStringLiteral("doc.xml")) });
    win->bbtnLoadXMLClick();
    // Also guards the index used below: without a button there would be no first element to press.
    QCOMPARE(win->StylesheetBar->buttons().size(), size_t(1));
    // The file is removed only after the bar has offered it, so the press meets a path that was
    // good when the offer was made.
    if (removeFirst)
        QVERIFY(QFile::remove(xsl));

    // Qt keeps and owns this interface, so the test must not delete it.
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(win->StylesheetBar->buttons()[0]);
    QVERIFY(button && button->actionInterface());
    QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Lae"));
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The work of the press may come through the event loop, so the test waits for it. The bar
    // goes away in both cases, also when the stylesheet could not be opened.
    QTRY_VERIFY(win->StylesheetBar->isHidden());

    if (removeFirst) {
        QCOMPARE(m_fx.boxes, QStringList { errorBoxText(cannotOpenMessage(xsl, ioErrorMessage(ENOENT))) });
        QVERIFY(win->mXSL->text().isEmpty());
        QVERIFY(win->stylesheetBase().isEmpty());
    } else {
        QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
        QCOMPARE(win->mXSL->text(), Memo::normalized(QString::fromUtf8(kStylesheet)));
        QCOMPARE(win->stylesheetBase(), xsl);
    }
    // Loading from the bar does not turn to the stylesheet page, unlike dropping a stylesheet on
    // the window.
    QCOMPARE(win->pcLehed->currentIndex(), TfXMLMain::PageSource);
}

void TestWindowDrop::stylesheetBarGoes_data()
{
    QTest::addColumn<QString>("chosen"); // loaded next; empty: the prompt cancelled
    QTest::addColumn<bool>("xsl"); // by "Lae XLS fail", else by "Lae XML fail"
    QTest::addColumn<bool>("barAfter");

    QTest::newRow("another document loaded") << QStringLiteral("plain.xml") << false << false;
    QTest::newRow("the same document again") << QStringLiteral("doc.xml") << false << true; // offered afresh
    // An empty path stands for a cancelled prompt. Nothing was loaded, so the offer for the
    // present document still holds.
    QTest::newRow("document load cancelled") << QString() << false << true;
    // The chosen name is not among the files written. The load comes to nothing without a box, and
    // the bar stays with the old document.
    QTest::newRow("document that is no file") << QStringLiteral("gone.xml") << false << true;
    // Once mXSL holds the very file the bar offers, there is nothing left to offer. In the next
    // row it holds a different one, and the offer stands.
    QTest::newRow("the stylesheet loaded") << QStringLiteral("view.xsl") << true << false;
    QTest::newRow("another stylesheet loaded") << QStringLiteral("other.xsl") << true << true;
}

void TestWindowDrop::stylesheetBarGoes()
{
    QFETCH(QString, chosen);
    QFETCH(bool, xsl);
    QFETCH(bool, barAfter);

    TfXMLMain *win = m_fx.win();
    QVERIFY(writeFiles(m_fx,
        { { QStringLiteral("doc.xml"), withStylesheetLine("view.xsl") }, { QStringLiteral("plain.xml"), kFruit },
            { QStringLiteral("view.xsl"), kStylesheet }, { QStringLiteral("other.xsl"), stylesheet("other") } }));
    m_fx.answerPrompts({ m_fx.path(QStringLiteral("doc.xml")) });
    win->bbtnLoadXMLClick();
    // The bar must be up before the second load; otherwise the rows that expect none after it
    // would pass without testing anything.
    QVERIFY(!win->StylesheetBar->isHidden());

    m_fx.answerPrompts({ chosen.isEmpty() ? QString() : m_fx.path(chosen) });
    if (xsl)
        win->bbtnLoadXSLClick();
    else
        win->bbtnLoadXMLClick();
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    QCOMPARE(!win->StylesheetBar->isHidden(), barAfter);
    // An offer made afresh replaces the one before it; buttons left from the first would make two.
    if (barAfter)
        QCOMPARE(win->StylesheetBar->buttons().size(), size_t(1));
}

// A file dropped while a dialog waits for its answer would load under it, and the dialog's
// command would then go on over that file.
void TestWindowDrop::dropWhileDialogOpenRefused()
{
    TfXMLMain *win = m_fx.win();
    QVERIFY(writeFile(m_fx.path(QStringLiteral("doc.xml")), kFruit));
    QDialog dialog(win);
    // open returns at once with the dialog modal to its parent window. exec would wait here for an
    // answer, and the drop below would never be sent.
    dialog.open();
    // The drag must come when the dialog is really on screen, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const std::unique_ptr<QMimeData> data = dragData(m_fx, { QStringLiteral("doc.xml") });
    QCOMPARE(dragAndDrop(win, win->StatusBar1, data.get()), Qt::IgnoreAction);
    dialog.reject();
    // Looked at after the dialog has closed, so it would also catch a drop that was only held back
    // and loaded then.
    QVERIFY(win->mXML->text().isEmpty());
}

SULVANA_WINDOW_TEST_MAIN(TestWindowDrop)
#include "tst_window_drop.moc"
