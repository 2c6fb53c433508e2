// Long work in the window: the status bar while a command works, Esc stopping it at each of its
// phases with everything left as it was, and the input and the close that wait for its end. Work
// that outgrows the data-size bound it runs under ends in the box "Out of memory", everything left
// as it was, and the next command works.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/ErrorReport.h"
#include "app/LongWork.h"
#include "app/TreeModel.h"
#include "app/uXMLMain.h"
#include "io/DataBound.h"
#include "memo/view/Memo.h"
#include "memo/view/MemoFindBar.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtGui/private/qguiapplication_p.h>

#include <atomic>
#include <sys/resource.h>

using namespace sulvana;
using Phase = WorkControl::Phase;

namespace {

const QByteArray kSheet = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                          "<xsl:template match='/'><out><xsl:value-of select='count(//*)'/></out></xsl:template>"
                          "</xsl:stylesheet>";

// Ten to the ninth elements: far more than any machine holds.
const QByteArray kHungrySheet = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
                                " xmlns:exsl='http://exslt.org/common'>"
                                "<xsl:variable name='ten'><i/><i/><i/><i/><i/><i/><i/><i/><i/><i/></xsl:variable>"
                                "<xsl:template match='/'><xsl:variable name='t' select='exsl:node-set($ten)/i'/><r>"
    + QByteArray("<xsl:for-each select='$t'>").repeated(9) + "<x>text</x>" + QByteArray("</xsl:for-each>").repeated(9)
    + "</r></xsl:template></xsl:stylesheet>";

rlim_t dataLimit()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_DATA, &limit);
    return limit.rlim_cur;
}

// Waits on the worker's thread, where no event loop runs.
bool waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 20000)
            return false;
        QThread::msleep(2);
    }
    return true;
}

QStringList statusTexts(QStatusBar *bar)
{
    QStringList texts;
    for (const QLabel *label : bar->findChildren<QLabel *>())
        texts << label->text();
    if (!bar->currentMessage().isEmpty())
        texts << bar->currentMessage();
    return texts;
}

// The pool the raster engine fills large areas on (as the window finds it).
template <typename Gui> auto paintPool(int) -> decltype(Gui::qtGuiThreadPool())
{
    return Gui::qtGuiThreadPool();
}
template <typename Gui> QThreadPool *paintPool(long)
{
    return QThreadPool::globalInstance();
}

// Every file of a folder with its contents.
QMap<QString, QByteArray> folderFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        files.insert(name, readFile(folder + u'/' + name));
    return files;
}

} // namespace

class TestLongWork : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statusText_data();
    void statusText();
    void escLeavesEverythingAsItWas_data();
    void escLeavesEverythingAsItWas();
    void statusBarShowsWorkThenEmpties_data();
    void statusBarShowsWorkThenEmpties();
    void inputDuringWorkComesAfter_data();
    void inputDuringWorkComesAfter();
    void inputWaitsForTheCommandsBox();
    void closeDuringWorkClosesAfter_data();
    void closeDuringWorkClosesAfter();
    void outOfMemoryLeavesEverythingAsItWas_data();
    void outOfMemoryLeavesEverythingAsItWas();
    void paintUnderTheDataBoundWaitsForNoNewThread();

private:
    // Starts the command of the row: "load" clicks "Lae XML fail" for next.xml ("load packed":
    // packed.xml), "transform"
    // turns to page "Tulemus", "tree" to page "XML puu".
    void runCommand(const QString &command);
    // Puts the window in a known state: a document loaded, a stylesheet, a result.
    void prepare(bool packed = false);

    WindowFixture m_fx;
};

void TestLongWork::init()
{
    QVERIFY(m_fx.start());
    writeFile(m_fx.path(QStringLiteral("first.xml")), "<?xml version='1.0'?><a><b>1</b><b>2</b></a>");
    writeFile(m_fx.path(QStringLiteral("next.xml")), "<c><d/><d/><d/></c>");
    writeFile(m_fx.path(QStringLiteral("packed.xml")), packedFile("<e><f/></e>"));
}

void TestLongWork::cleanup()
{
    m_fx.stop();
}

void TestLongWork::prepare(bool packed)
{
    m_fx.answerPrompts({ m_fx.path(QStringLiteral("first.xml")) });
    m_fx.win()->bbtnLoadXMLClick();
    m_fx.win()->mXSL->setUtf8Text(kSheet);
    m_fx.turnTo(TfXMLMain::PageResult);
    m_fx.turnTo(TfXMLMain::PageTree);
    m_fx.turnTo(TfXMLMain::PageSource);
    m_fx.win()->cbPacked->setChecked(packed);
    QVERIFY(m_fx.boxes.isEmpty());
    QVERIFY(!m_fx.win()->mRes->text().isEmpty());
}

void TestLongWork::runCommand(const QString &command)
{
    if (command.startsWith(u"load")) {
        const QString name = command == u"load packed" ? QStringLiteral("packed.xml")
            : command == u"load large"                 ? QStringLiteral("large.xml")
                                                       : QStringLiteral("next.xml");
        m_fx.answerPrompts({ m_fx.path(name) });
        m_fx.win()->bbtnLoadXMLClick();
    } else {
        m_fx.turnTo(command == u"tree" ? TfXMLMain::PageTree : TfXMLMain::PageResult);
    }
}

void TestLongWork::statusText_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QString>("text");
    QTest::newRow("reading, size known") << Phase::Reading << 45 << QStringLiteral("Loen XML-i\u2026 45 % (7 s)");
    QTest::newRow("reading, size unknown") << Phase::Reading << -1 << QStringLiteral("Loen XML-i\u2026 (7 s)");
    QTest::newRow("transforming") << Phase::Transforming << -1 << QStringLiteral("Teisendan\u2026 (7 s)");
    QTest::newRow("writing") << Phase::Writing << -1 << QStringLiteral("Kirjutan tulemust\u2026 (7 s)");
    QTest::newRow("formatting") << Phase::Formatting << -1 << QStringLiteral("Vormindan\u2026 (7 s)");
}

void TestLongWork::statusText()
{
    QFETCH(Phase, phase);
    QFETCH(int, percent);
    QFETCH(QString, text);
    QCOMPARE(longWorkStatusText(phase, percent, 7), text);
}

void TestLongWork::escLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("packed");
    QTest::newRow("load: parse") << QStringLiteral("load") << Phase::Reading << false;
    QTest::newRow("load: memo text") << QStringLiteral("load") << Phase::Formatting << false;
    QTest::newRow("load, packed ticked: parse") << QStringLiteral("load") << Phase::Reading << true;
    QTest::newRow("load of a packed file: parse") << QStringLiteral("load packed") << Phase::Reading << true;
    QTest::newRow("Tulemus: parse") << QStringLiteral("transform") << Phase::Reading << false;
    QTest::newRow("Tulemus: transformation") << QStringLiteral("transform") << Phase::Transforming << false;
    QTest::newRow("Tulemus: serialization") << QStringLiteral("transform") << Phase::Writing << false;
    // mXML as loading left it: the loaded document stands in for the parse of its text.
    QTest::newRow("Tulemus on the loaded document: transformation")
        << QStringLiteral("transform unedited") << Phase::Transforming << false;
    QTest::newRow("Tulemus on the loaded document: serialization")
        << QStringLiteral("transform unedited") << Phase::Writing << false;
    QTest::newRow("XML puu: dump") << QStringLiteral("tree") << Phase::Formatting << false;
}

void TestLongWork::escLeavesEverythingAsItWas()
{
    QFETCH(QString, command);
    QFETCH(Phase, phase);
    QFETCH(bool, packed);
    prepare(packed);
    TfXMLMain *win = m_fx.win();
    if (command == u"tree") { // a document other than the one the tree shows
        runCommand(QStringLiteral("load"));
        m_fx.turnTo(TfXMLMain::PageSource);
    }
    // The memo of the source differs from the document, as after an edit.
    if (command != u"transform unedited")
        win->mXML->setUtf8Text(win->mXML->utf8Text() + "\r\n<!-- edited -->");
    const QByteArray xml = win->mXML->utf8Text();
    const QByteArray xsl = win->mXSL->utf8Text();
    const QByteArray res = win->mRes->utf8Text();
    const QString docName = win->XMLDoc.fileName();
    const QByteArray docText = win->XMLDoc.xml();
    const auto files = folderFiles(m_fx.folder());
    const int treeNodes = win->TreeView1Model->data().nodeCount();
    QVERIFY(treeNodes > 0);
    const QByteArray treeText = win->TreeView1Model->data().text(0).toByteArray();

    std::atomic<bool> reached { false };
    std::atomic<bool> stopped { false };
    m_fx.longWorkStarted = [&](WorkControl &control) {
        control.setPhaseListener([&, win](Phase now) {
            if (now != phase || reached.exchange(true))
                return;
            // Esc as the user presses it, while the work waits at the start of the phase.
            QMetaObject::invokeMethod(
                win, [win] { QTest::keyClick(win, Qt::Key_Escape); }, Qt::QueuedConnection);
            stopped = waitUntil([&] { return control.cancelled(); });
        });
    };
    runCommand(command);

    QVERIFY(reached);
    QVERIFY(stopped);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    QCOMPARE(win->mXML->utf8Text(), xml);
    QCOMPARE(win->mXSL->utf8Text(), xsl);
    QCOMPARE(win->mRes->utf8Text(), res);
    QVERIFY(win->XMLDoc.active());
    QCOMPARE(win->XMLDoc.fileName(), docName);
    QCOMPARE(win->XMLDoc.xml(), docText);
    QCOMPARE(folderFiles(m_fx.folder()), files);
    QCOMPARE(win->TreeView1Model->data().nodeCount(), treeNodes);
    QCOMPARE(win->TreeView1Model->data().text(0).toByteArray(), treeText);
    QVERIFY(statusTexts(win->StatusBar1).isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestLongWork::statusBarShowsWorkThenEmpties_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("stylesheet");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("fails");
    QTest::newRow("load") << QStringLiteral("load") << kSheet << Phase::Reading << QStringLiteral("Loen XML-i\u2026")
                          << false;
    QTest::newRow("Tulemus") << QStringLiteral("transform") << kSheet << Phase::Transforming
                             << QStringLiteral("Teisendan\u2026") << false;
    QTest::newRow("XML puu") << QStringLiteral("tree") << kSheet << Phase::Formatting
                             << QStringLiteral("Vormindan\u2026") << false;
    QTest::newRow("Tulemus, stylesheet does not parse") << QStringLiteral("transform") << QByteArray("<xsl:stylesheet")
                                                        << Phase::Reading << QStringLiteral("Loen XML-i\u2026") << true;
}

void TestLongWork::statusBarShowsWorkThenEmpties()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, stylesheet);
    QFETCH(Phase, phase);
    QFETCH(QString, shown);
    QFETCH(bool, fails);
    prepare();
    TfXMLMain *win = m_fx.win();
    win->mXSL->setUtf8Text(stylesheet);

    // The work is held at the phase until the status bar has said it.
    QStringList seen;
    std::atomic<bool> said { false };
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        for (const QString &text : statusTexts(win->StatusBar1)) {
            seen << text;
            said = said || text.startsWith(shown);
        }
    });
    m_fx.longWorkStarted = [&](WorkControl &control) {
        watch.start();
        control.setPhaseListener([&](Phase now) {
            if (now == phase)
                waitUntil([&] { return said.load(); });
        });
    };
    runCommand(command);
    watch.stop();

    QVERIFY2(said, qPrintable(seen.join(u'|')));
    QCOMPARE(m_fx.boxes.size(), fails ? 1 : 0);
    QVERIFY(statusTexts(win->StatusBar1).isEmpty());
}

void TestLongWork::inputDuringWorkComesAfter_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typedInto");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("prompts");
    // Steps of input, '|' between them: "type" is keys through the window to the focused widget,
    // "type mXSL" keys sent to mXSL.
    QTest::newRow("Tulemus: keys to mXSL") << QStringLiteral("transform") << QString() << QStringLiteral("type mXSL")
                                           << QStringLiteral("mXSL") << int(TfXMLMain::PageResult) << false << 0;
    // Had the keys come before the handler's end, the result would have replaced them.
    QTest::newRow("Tulemus: keys to the focused mRes come after the result")
        << QStringLiteral("transform") << QStringLiteral("mRes") << QStringLiteral("type") << QStringLiteral("mRes")
        << int(TfXMLMain::PageResult) << false << 0;
    QTest::newRow("load: keys to the focused mXML come after the loaded text")
        << QStringLiteral("load") << QStringLiteral("mXML") << QStringLiteral("type") << QStringLiteral("mXML")
        << int(TfXMLMain::PageSource) << false << 0;
    QTest::newRow("Tulemus: a click on the tab XSL fail")
        << QStringLiteral("transform") << QString() << QStringLiteral("tab 1") << QString()
        << int(TfXMLMain::PageStylesheet) << false << 0;
    // The page's own work runs then, on the document just loaded.
    QTest::newRow("load: a click on the tab XML puu") << QStringLiteral("load") << QString() << QStringLiteral("tab 4")
                                                      << QString() << int(TfXMLMain::PageTree) << false << 0;
    QTest::newRow("load: a click on Lae XML fail asks for a file then")
        << QStringLiteral("load") << QString() << QStringLiteral("click bbtnLoadXML") << QString()
        << int(TfXMLMain::PageSource) << false << 1;
    // Esc is the work's, not the find bar's: the bar stays open; keys after it still land.
    QTest::newRow("Tulemus: Esc in the find bar of mRes, then keys to mXSL")
        << QStringLiteral("transform") << QStringLiteral("find bar") << QStringLiteral("esc|type mXSL")
        << QStringLiteral("mXSL") << int(TfXMLMain::PageResult) << true << 0;
    // Actions of assistive technology are no input: the command is refused, not held.
    QTest::newRow("load: a press on Lae XML fail through assistive technology")
        << QStringLiteral("load") << QString() << QStringLiteral("a11y bbtnLoadXML") << QString()
        << int(TfXMLMain::PageSource) << false << 0;
}

void TestLongWork::inputDuringWorkComesAfter()
{
    QFETCH(QString, command);
    QFETCH(QString, focus);
    QFETCH(QString, input);
    QFETCH(QString, typedInto);
    QFETCH(int, page);
    QFETCH(bool, stopped);
    QFETCH(int, prompts);
    prepare();
    TfXMLMain *win = m_fx.win();
    const QByteArray res = win->mRes->utf8Text();
    win->mXSL->setUtf8Text(QByteArray(kSheet).replace("count(//*)", "count(//b)"));
    const QByteArray newRes = "<out>2</out>";
    const QByteArray tree = win->TreeView1Model->data().text(0).toByteArray();
    const int promptsBefore = int(m_fx.prompts.size());

    // The work is held at its first phase until the input has been given.
    std::atomic<bool> given { false };
    const Phase phase = command == u"load" ? Phase::Reading : Phase::Transforming;
    m_fx.longWorkStarted = [&](WorkControl &control) {
        control.setPhaseListener([&, win](Phase now) {
            if (now != phase || given)
                return;
            QMetaObject::invokeMethod(
                win,
                [&, win] {
                    if (focus == u"mRes")
                        win->mRes->setFocus();
                    else if (focus == u"mXML")
                        win->mXML->setFocus();
                    else if (focus == u"find bar")
                        win->mRes->showFindBar();
                    bool later = false;
                    for (const QString &step : input.split(u'|')) {
                        if (step == u"type") {
                            QTest::keyClick(win->windowHandle(), 'z');
                            QTest::keyClick(win->windowHandle(), 'y');
                        } else if (step == u"type mXSL") {
                            QTest::keyClicks(win->mXSL, QStringLiteral("zy"));
                        } else if (step == u"esc") {
                            QTest::keyClick(win->windowHandle(), Qt::Key_Escape);
                        } else if (step.startsWith(u"tab ")) {
                            QTabBar *bar = win->pcLehed->tabBar();
                            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(step.mid(4).toInt()).center());
                        } else if (step == u"click bbtnLoadXML") {
                            QTest::mouseClick(win->bbtnLoadXML, Qt::LeftButton);
                        } else if (step == u"a11y bbtnLoadXML") {
                            // The button's action clicks a moment later.
                            QAccessible::queryAccessibleInterface(win->bbtnLoadXML)
                                ->actionInterface()
                                ->doAction(QAccessibleActionInterface::pressAction());
                            later = true;
                        }
                    }
                    if (later)
                        QTimer::singleShot(500, win, [&] { given = true; });
                    else
                        given = true;
                },
                Qt::QueuedConnection);
            QVERIFY(waitUntil([&] { return given.load(); }));
        });
    };
    runCommand(command);

    // Nothing of the input has come yet: the handler has just ended.
    QVERIFY(given);
    QCOMPARE(win->pcLehed->currentIndex(), command == u"load" ? TfXMLMain::PageSource : TfXMLMain::PageResult);
    for (Memo *memo : { win->mXML, win->mXSL, win->mRes })
        QVERIFY(!memo->text().contains(u"zy"));
    const int loads = command == u"load" ? 1 : 0;
    QCOMPARE(int(m_fx.prompts.size()), promptsBefore + loads);

    QCoreApplication::processEvents();
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    const QList<std::pair<QString, Memo *>> memos { { QStringLiteral("mXML"), win->mXML },
        { QStringLiteral("mXSL"), win->mXSL }, { QStringLiteral("mRes"), win->mRes } };
    for (const auto &[name, memo] : memos)
        QVERIFY2(memo->text().contains(u"zy") == (name == typedInto), qPrintable(name));
    QCOMPARE(win->pcLehed->currentIndex(), page);
    QCOMPARE(int(m_fx.prompts.size()), promptsBefore + loads + prompts);
    if (command == u"transform")
        QVERIFY(win->mRes->utf8Text().contains(stopped ? res : newRes));
    else
        QVERIFY(win->mXML->text().contains(u"<c>"));
    if (focus == u"find bar")
        QVERIFY(win->mRes->findBar()->isVisible());
    if (page == TfXMLMain::PageTree)
        QTRY_VERIFY(win->TreeView1Model->data().text(0).toByteArray() != tree); // the page turns, then its work runs
}

void TestLongWork::inputWaitsForTheCommandsBox()
{
    prepare();
    TfXMLMain *win = m_fx.win();
    win->mXSL->setUtf8Text("<xsl:stylesheet");

    // The box is a real modal dialog here: its event loop runs while the held input waits, and
    // what is typed into the box is the box's. Keys typed after it, before the held ones have
    // come, wait behind them.
    bool typedDuringBox = false;
    QString typedIntoBox;
    m_fx.onBox = [&](QWidget *parent, const QString &) {
        QDialog box(parent);
        box.setModal(true);
        auto *field = new QLineEdit(&box);
        QTimer::singleShot(250, &box, [&] {
            typedDuringBox = win->mXSL->text().contains(u"zy");
            QTest::keyClicks(field, QStringLiteral("ok"));
            typedIntoBox = field->text();
            box.accept();
        });
        box.exec();
        QTest::keyClicks(win->mXSL, QStringLiteral("xw"));
    };
    std::atomic<bool> given { false };
    m_fx.longWorkStarted = [&](WorkControl &control) {
        control.setPhaseListener([&, win](Phase now) {
            if (now != Phase::Reading || given)
                return;
            QMetaObject::invokeMethod(
                win,
                [&, win] {
                    QTest::keyClicks(win->mXSL, QStringLiteral("zy"));
                    given = true;
                },
                Qt::QueuedConnection);
            QVERIFY(waitUntil([&] { return given.load(); }));
        });
    };
    m_fx.turnTo(TfXMLMain::PageResult);

    QCOMPARE(m_fx.boxes.size(), 1);
    QVERIFY(!typedDuringBox);
    QCOMPARE(typedIntoBox, QStringLiteral("ok"));
    QTRY_VERIFY(win->mXSL->text().contains(u"zyxw"));
}

void TestLongWork::closeDuringWorkClosesAfter_data()
{
    QTest::addColumn<bool>("working");
    QTest::newRow("at rest") << false;
    QTest::newRow("during Tulemus") << true;
}

void TestLongWork::closeDuringWorkClosesAfter()
{
    QFETCH(bool, working);
    prepare();
    TfXMLMain *win = m_fx.win();
    const QByteArray res = win->mRes->utf8Text();
    win->mXSL->setUtf8Text(QByteArray(kSheet).replace("count(//*)", "count(//b)"));

    // Closed as the window system closes it, from the application's event loop as in the
    // program; during the work the close waits for its end. The loop ending is the program
    // ending.
    bool closedAtOnce = false;
    bool visibleAfterClose = false;
    std::atomic<bool> stopped { false };
    m_fx.longWorkStarted = [&](WorkControl &control) {
        control.setPhaseListener([&, win](Phase now) {
            if (now != Phase::Transforming)
                return;
            QMetaObject::invokeMethod(
                win, [&, win] { closedAtOnce = win->windowHandle()->close(); }, Qt::QueuedConnection);
            stopped = waitUntil([&] { return control.cancelled(); });
        });
    };
    QTimer::singleShot(0, win, [&, win] {
        if (working) {
            m_fx.turnTo(TfXMLMain::PageResult);
            visibleAfterClose = win->isVisible();
        } else {
            closedAtOnce = win->windowHandle()->close();
        }
    });
    // A window that stays would leave the loop running.
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    bound.start(20000);
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY(!win->isVisible());
    QCOMPARE(closedAtOnce, !working);
    if (working) {
        QVERIFY(stopped);
        QVERIFY(visibleAfterClose);
        QCOMPARE(win->mRes->utf8Text(), res);
    }
    QVERIFY(m_fx.boxes.isEmpty());
}

void TestLongWork::outOfMemoryLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("stylesheet");
    QTest::addColumn<int>("roomMb"); // the bound: the data the process holds and this much more

    // The window's worker takes 64 MB of it for its stack, the transformation's thread more.
    QTest::newRow("Tulemus: the transformation") << QStringLiteral("transform") << kHungrySheet << 256;
    QTest::newRow("Tulemus on the loaded document") << QStringLiteral("transform unedited") << kHungrySheet << 256;
    QTest::newRow("load: the parse") << QStringLiteral("load large") << kSheet << 96;
    QTest::newRow("no thread to be had") << QStringLiteral("transform") << kSheet << 0;
}

void TestLongWork::outOfMemoryLeavesEverythingAsItWas()
{
#ifdef SULVANA_SANITIZE
    // AddressSanitizer maps its allocator's regions, quarantine and thread data inside the same
    // bound, and ends the process when such a mapping fails instead of failing the allocation.
    QSKIP("under AddressSanitizer a failed mapping of its own ends the process");
#endif
    QFETCH(QString, command);
    QFETCH(QByteArray, stylesheet);
    QFETCH(int, roomMb);
    prepare();
    TfXMLMain *win = m_fx.win();
    if (command == u"load large") // about a million elements: several hundred MB parsed
        writeFile(
            m_fx.path(QStringLiteral("large.xml")), "<r>" + QByteArray("<i a='1'>x</i>\n").repeated(1 << 20) + "</r>");
    if (command != u"transform unedited")
        win->mXML->setUtf8Text(win->mXML->utf8Text() + "\r\n<!-- edited -->");
    win->mXSL->setUtf8Text(stylesheet);
    const QByteArray xml = win->mXML->utf8Text();
    const QByteArray xsl = win->mXSL->utf8Text();
    const QByteArray res = win->mRes->utf8Text();
    const QString docName = win->XMLDoc.fileName();
    const QByteArray docText = win->XMLDoc.xml();
    const rlim_t limitBefore = dataLimit();

    rlim_t limitDuring = 0;
    m_fx.longWorkStarted = [&](WorkControl &) {
        QTimer::singleShot(0, win, [&] { limitDuring = dataLimit(); }); // seen while the work runs
    };
    m_fx.dataBound = [roomMb]() -> std::optional<quint64> {
        const std::optional<quint64> data = DataBound::currentDataSize();
        return data ? std::optional(*data + (quint64(roomMb) << 20)) : std::nullopt;
    };
    runCommand(command);
    m_fx.dataBound = nullptr;
    m_fx.longWorkStarted = nullptr;

    QCOMPARE(m_fx.boxes, QStringList { QStringLiteral("Out of memory.") });
    if (roomMb > 0)
        QVERIFY(limitDuring != 0 && limitDuring < limitBefore);
    QCOMPARE(dataLimit(), limitBefore);
    QCOMPARE(win->mXML->utf8Text(), xml);
    QCOMPARE(win->mXSL->utf8Text(), xsl);
    QCOMPARE(win->mRes->utf8Text(), res);
    QVERIFY(win->XMLDoc.active());
    QCOMPARE(win->XMLDoc.fileName(), docName);
    QCOMPARE(win->XMLDoc.xml(), docText);
    QVERIFY(statusTexts(win->StatusBar1).isEmpty());
    QVERIFY(win->isVisible());

    // The next command works.
    m_fx.boxes.clear();
    m_fx.turnTo(TfXMLMain::PageSource);
    win->mXSL->setUtf8Text(kSheet);
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    QVERIFY(win->mRes->utf8Text().contains("<out>"));
}

// The window paints while bounded work runs, and a large fill runs on the threads of a pool. A
// thread the pool would make only then could not be had under the bound, and the paint waited
// for it for ever.
void TestLongWork::paintUnderTheDataBoundWaitsForNoNewThread()
{
    prepare();
    TfXMLMain *win = m_fx.win();
    QThreadPool *pool = paintPool<QGuiApplicationPrivate>(0);
    const uint stack = pool->stackSize();
    pool->waitForDone(); // its threads gone, as after their idle time
    // Larger than any stack the system keeps from threads gone before, so a new thread maps one.
    pool->setStackSize(24u << 20);
    const auto restore = qScopeGuard([&] { pool->setStackSize(stack); });
    // The worker's stack takes 64 MB of the room; what is left holds no pool thread.
    m_fx.dataBound = []() -> std::optional<quint64> {
        const std::optional<quint64> data = DataBound::currentDataSize();
        return data ? std::optional(*data + (quint64(80) << 20)) : std::nullopt;
    };
    std::atomic<bool> painted { false };
    m_fx.longWorkStarted = [&](WorkControl &control) {
        control.setPhaseListener([&, win](Phase now) {
            if (now != Phase::Reading || painted)
                return;
            QMetaObject::invokeMethod(
                win,
                [&] {
                    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
                    QPainter(&image).fillRect(image.rect(), Qt::red);
                    painted = true;
                },
                Qt::QueuedConnection);
            QVERIFY(waitUntil([&] { return painted.load(); }));
        });
    };
    runCommand(QStringLiteral("load"));

    QVERIFY(painted);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    QVERIFY(win->mXML->text().contains(u"<c>"));
}

SULVANA_WINDOW_TEST_MAIN(TestLongWork)
#include "tst_window_longwork.moc"
