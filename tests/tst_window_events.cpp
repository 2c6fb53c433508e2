// Events that reach the window outside its handlers: an exception while an event is delivered
// (a memo or tree edit, a timer, a browser callback) goes to the error box and the program goes
// on; the mouse wheel over the tab row and a dragged file or link change nothing.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/BrowserView.h"
#include "io/Errors.h"
#include "memo/view/Memo.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QMimeData>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QWebEngineView>
#include <QWheelEvent>

#include <new>

using namespace sulvana;

namespace {

// Throws the chosen exception from the next event of one type that reaches its target.
class Thrower : public QObject
{
public:
    // No parent is passed: the test keeps the filter on its stack and installs and removes it
    // itself.
    Thrower(QEvent::Type type, std::function<void()> raise)
        : m_type(type)
        , m_raise(std::move(raise))
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The event type alone decides, whatever object it was meant for. Once the callable is
        // gone the filter lets events of that type through as well.
        if (event->type() == m_type && m_raise) {
            // The member is emptied before the call, because the throw skips whatever comes after
            // it. Later key presses, among them those the test types to show that the program goes
            // on, then meet an empty callable. The local copy keeps the lambda alive while it
            // runs.
            const auto raise = std::exchange(m_raise, nullptr);
            raise();
        }
        // False passes the event on to its target, so a key release or a second press is handled
        // as if no filter were there.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_raise;
};

// Turns the kind column into a callable that throws when called. A kind that is not listed, such
// as "int" in the timer row, falls through to the last line and throws a plain number, which no
// handler for std::exception can catch.
std::function<void()> raiser(const QString &kind)
{
    if (kind == u"error")
        return [] { throw Error(QStringLiteral("Kleepimine eba\u00f5nnestus")); };
    if (kind == u"bad_alloc")
        return [] { throw std::bad_alloc(); };
    if (kind == u"abort")
        return [] { throw Abort(); };
    return [] { throw 42; };
}

} // namespace

class TestWindowEvents : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_fx.start());
        // The wheel test looks for temp.res and XMLTree.log in this same folder, so the two have
        // to agree.
        m_fx.programFolder = m_fx.folder();
    }
    void cleanup() { m_fx.stop(); }

    void exceptionInEventLoopReachesErrorBox_data();
    void exceptionInEventLoopReachesErrorBox();
    void wheelOverTabRowTurnsNoPage_data();
    void wheelOverTabRowTurnsNoPage();
    void droppedFileAcceptedByNoControl();

private:
    WindowFixture m_fx;
};

void TestWindowEvents::exceptionInEventLoopReachesErrorBox_data()
{
    QTest::addColumn<QString>("where"); // memo key, tree key, timer
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("boxes");

    // The error is thrown without a full stop and the box is expected with one, so the row also
    // checks how the message is finished for display.
    QTest::newRow("memo edit: error") << QStringLiteral("memo key") << QStringLiteral("error")
                                      << QStringList { QStringLiteral("Kleepimine eba\u00f5nnestus.") };
    QTest::newRow("tree label edit: out of memory") << QStringLiteral("tree key") << QStringLiteral("bad_alloc")
                                                    << QStringList { QStringLiteral("Out of memory.") };
    QTest::newRow("callback: unknown exception")
        << QStringLiteral("timer") << QStringLiteral("int") << QStringList { QStringLiteral("Unexpected failure.") };
    // An empty list: Abort must be swallowed without a box, yet the program has to go on just as
    // in the other rows.
    QTest::newRow("memo edit: silent abort") << QStringLiteral("memo key") << QStringLiteral("abort") << QStringList();
}

void TestWindowEvents::exceptionInEventLoopReachesErrorBox()
{
    QFETCH(QString, where);
    QFETCH(QString, kind);
    QFETCH(QStringList, boxes);

    TfXMLMain *win = m_fx.win();
    if (where == u"timer") {
        // Delivered by the event loop itself, as a browser's answer is.
        bool ran = false;
        // The flag is set before the throw, since nothing after it would run. The lambda holds
        // references to locals, and the wait below keeps them alive until it has run.
        QTimer::singleShot(0, win, [&] {
            ran = true;
            raiser(kind)();
        });
        QVERIFY(QTest::qWaitFor([&] { return ran; }));
        // The flag only tells that the callback began. Another round of events lets anything
        // posted meanwhile be delivered before the boxes are compared.
        QTest::qWait(0);
    } else {
        QWidget *target = win->mXML;
        if (where == u"tree key") {
            turnPage(win, TfXMLMain::PageTree); // runs the tree page: "No active document"
            // Turning to the tree has already put up a box of its own. It is dropped here, so that
            // the comparison below sees just what the exception caused.
            m_fx.boxes.clear();
            target = win->TreeView1;
        }
        Thrower thrower(QEvent::KeyPress, raiser(kind));
        target->installEventFilter(&thrower);
        // A click is a press and a release. The filter waits for KeyPress, so the exception comes
        // out of the press.
        QTest::keyClick(target, Qt::Key_F2);
        target->removeEventFilter(&thrower);
    }
    QCOMPARE(m_fx.boxes, boxes);

    // The program goes on: the memo takes typing, and pages turn with their work.
    m_fx.boxes.clear();
    // The tree row is still on the tree page here, so the source page is brought back before
    // typing. The memo has been empty so far, which is why its whole text can be compared.
    turnPage(win, TfXMLMain::PageSource);
    QTest::keyClicks(win->mXML, QStringLiteral("<a/>"));
    QCOMPARE(win->mXML->text(), QStringLiteral("<a/>"));
    turnPage(win, TfXMLMain::PageTree);
    QCOMPARE(m_fx.boxes, QStringList { QStringLiteral("No active document.") });
}

void TestWindowEvents::wheelOverTabRowTurnsNoPage_data()
{
    // The delta is in eighths of a degree, as Qt counts it: 120 is one notch of 15 degrees, and a
    // negative value turns towards the user. So -480 is four notches in one event.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("delta");
    QTest::newRow("down from the first page") << int(TfXMLMain::PageSource) << -120;
    QTest::newRow("down into the result page") << int(TfXMLMain::PageStylesheet) << -120;
    QTest::newRow("up from the second page") << int(TfXMLMain::PageStylesheet) << 120;
    QTest::newRow("many notches") << int(TfXMLMain::PageSource) << -480;
}

void TestWindowEvents::wheelOverTabRowTurnsNoPage()
{
    QFETCH(int, page);
    QFETCH(int, delta);

    TfXMLMain *win = m_fx.win();
    turnPage(win, page);
    QTabBar *tabs = win->pcLehed->tabBar();
    const QPointF at = tabs->tabRect(page).center();
    // The pixel delta is left empty and only the vertical angle is filled, as an ordinary notched
    // wheel reports it. The position is given twice, within the tab row and on the screen.
    QWheelEvent wheel(
        at, tabs->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(tabs, &wheel);

    QCOMPARE(win->pcLehed->currentIndex(), page);
    // The index alone would miss a page that was turned and turned back. No box and neither file
    // means that no trace of a page's work is found either.
    QCOMPARE(m_fx.boxes, QStringList());
    QVERIFY(!QFileInfo::exists(m_fx.path(QStringLiteral("temp.res"))));
    QVERIFY(!QFileInfo::exists(m_fx.path(QStringLiteral("XMLTree.log"))));
}

// A file or link dragged over any control is refused where Qt looks for a drop target, so no
// drop follows: the browser keeps its page and the memos their text.
void TestWindowEvents::droppedFileAcceptedByNoControl()
{
    TfXMLMain *win = m_fx.win();
    win->mRes->setText(QStringLiteral("<p>Tulemus</p>"));
    QVERIFY(m_fx.showPreview());
    const QUrl shown = engineView(win->wbHTML)->url();

    const QString dropped = m_fx.path(QStringLiteral("dropped.html"));
    QVERIFY(writeFile(dropped, QByteArrayLiteral("<p>Lohistatud</p>")));
    QMimeData data;
    // Both a local file and a web address, and below them plain text, so that a control which
    // takes only one of these kinds still has something it could accept.
    data.setUrls({ QUrl::fromLocalFile(dropped), QUrl(QStringLiteral("https://example.invalid/")) });
    data.setText(QStringLiteral("https://example.invalid/"));

    // Drag events go to the native window, where Qt itself searches for the widget under the
    // point. Sent straight to a control they would skip that search.
    QWindow *window = win->windowHandle();
    QVERIFY(window);
    struct Target {
        int page;
        QWidget *control;
    };
    const Target targets[] = { { TfXMLMain::PageHtml, win->wbHTML }, { TfXMLMain::PageSource, win->mXML },
        { TfXMLMain::PageStylesheet, win->mXSL }, { TfXMLMain::PageResult, win->mRes },
        { TfXMLMain::PageTree, win->TreeView1 }, { TfXMLMain::PageSource, win->cbPacked },
        { TfXMLMain::PageSource, win->pcLehed->tabBar() } };
    for (const Target &target : targets) {
        // The control's page is turned up first: the search finds visible widgets only, and a
        // hidden control would pass the check without being asked.
        turnPage(win, target.page);
        const QPoint at = target.control->mapTo(win, target.control->rect().center());
        QDragEnterEvent enter(
            at, Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QVERIFY2(!enter.isAccepted(), target.control->metaObject()->className());
        // The drop is sent even though the enter was refused, so that a control acting on a drop
        // alone is noticed too.
        QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        QVERIFY2(!drop.isAccepted(), target.control->metaObject()->className());
        // Ends this drag, so that the next control starts with a fresh one.
        QDragLeaveEvent leave;
        QApplication::sendEvent(window, &leave);
    }
    turnPage(win, TfXMLMain::PageHtml);
    // A navigation started by a drop would be under way only after events have run, so they get a
    // turn before the address is compared.
    QTest::qWait(0);
    QCOMPARE(engineView(win->wbHTML)->url(), shown);
    QCOMPARE(win->mXML->text(), QString());
}

SULVANA_WINDOW_TEST_MAIN(TestWindowEvents)
#include "tst_window_events.moc"
