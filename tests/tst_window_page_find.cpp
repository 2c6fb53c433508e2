#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/BrowserView.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"
#include "memo/view/MemoFindBar.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <memory>
#include <optional>

namespace {

// "õun" five times in three cases, "pirn" twice, one of each in "Õunad".
const QString kFruitPage = QStringLiteral("<html><body><h1>\u00d5unad ja pirnid</h1>"
                                          "<p>\u00d5un, \u00f5un, \u00d5UN.</p>"
                                          "<p>Pirn ja \u00f5unamahl.</p></body></html>");

const QString kNotFound = QStringLiteral("Teksti ei leitud");

// Pages of A4 and more when printed.
QString longPage()
{
    QString html = QStringLiteral("<html><body style=\"font: 12pt serif\">");
    for (int i = 1; i <= 120; ++i)
        html += QStringLiteral("<p>L\u00f5ik %1: \u00f5un ja pirn.</p>").arg(i);
    return html + QStringLiteral("</body></html>");
}

// The pages of a PDF as the engine writes it: one page object each.
int pdfPageCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(file.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))));
}

// A key as a test names it ("F3", "Shift+Return", "Ctrl+Num++"), pressed on widget.
void press(QWidget *widget, const QString &key)
{
    const QKeyCombination combination = QKeySequence::fromString(key, QKeySequence::PortableText)[0];
    QTest::keyClick(widget, combination.key(), combination.keyboardModifiers());
}

// Types text into widget a letter at a time, as a keyboard does: õ and Õ too.
void type(QWidget *widget, const QString &text)
{
    for (const QChar letter : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter), {});
}

// The wheel turned over widget by delta (120 a notch), as the mouse gives it.
void turnWheel(QWidget *widget, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(
        at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// The accessible names given to a widget, in the order a screen reader is told of them.
class NameChanges
{
public:
    explicit NameChanges(QObject *watched)
    {
        s_watched = watched;
        s_names.clear();
        // As with a screen reader running (the way Qt's own tests switch accessibility on).
        m_previous = QAccessible::installUpdateHandler(&NameChanges::record);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    ~NameChanges()
    {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(m_previous);
        s_watched = nullptr;
    }
    NameChanges(const NameChanges &) = delete;
    NameChanges &operator=(const NameChanges &) = delete;

    QStringList names() const { return s_names; }

private:
    static void record(QAccessibleEvent *event)
    {
        if (event->type() == QAccessible::NameChanged && event->object() == s_watched)
            s_names << event->accessibleInterface()->text(QAccessible::Name);
    }

    static inline QObject *s_watched = nullptr;
    static inline QStringList s_names;
    QAccessible::UpdateHandler m_previous = nullptr;
};

} // namespace

class TestWindowPageFind : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void findCountsMatches_data();
    void findCountsMatches();
    void findKeysWithBarClosed();
    void findBarEscReturnsFocus();
    void findFollowsRerender();
    void zoomCommands_data();
    void zoomCommands();
    void zoomKeptAcrossRerender();
    void zoomLeavesPrintAndPdf();
    void menuEntriesThroughAccessibleActions_data();
    void menuEntriesThroughAccessibleActions();

private:
    BrowserView *page() const { return m_fx.win()->wbHTML; }
    QWebEngineView *view() const { return engineView(page()); }
    // The engine's drawing surface, which gets the mouse and the keys.
    QWidget *surface() const { return view()->focusProxy() ? view()->focusProxy() : view(); }
    // Shows html on the page "Vaata tulemust HTMLina" unless it shows already.
    // Shows html anew: another result, then this one, each rendered. A search starts at the top
    // of a page just loaded, where one in a page searched before starts at its last match.
    bool rerender(const QString &html);
    // The focus in the page, the window active, as when the user has clicked into it.
    bool focusPage();
    // Ctrl+F in the page, and the bar's field emptied for a test's text.
    MemoFindBar *openBar();
    // What the page's script gives, nothing when it gave nothing in time.
    std::optional<QVariant> pageValue(const QString &script);
    int innerWidth() { return pageValue(QStringLiteral("window.innerWidth")).value_or(-1).toInt(); }
    // Whether the page is drawn at percent: its width in its own pixels follows the zoom.
    bool drawnAt(int percent);
    void runQueued() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }

    WindowFixture m_fx;
    int m_fullWidth = 0; // the page's inner width at 100 %
};

// One window for the whole test: the engine's start is slow.
void TestWindowPageFind::initTestCase()
{
    QVERIFY(m_fx.start());
    const QString program = m_fx.path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    m_fx.programFolder = program;
    m_fx.printPrompt = [this](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_fx.path(QStringLiteral("prinditud.pdf")));
        return true;
    };
    QVERIFY(m_fx.showHtml(kFruitPage));
    m_fullWidth = innerWidth();
    QVERIFY(m_fullWidth > 100);
}

void TestWindowPageFind::cleanupTestCase()
{
    m_fx.stop();
}

void TestWindowPageFind::init()
{
    m_fx.boxes.clear();
    m_fx.standingAnswer.clear();
    if (MemoFindBar *bar = page()->findBar(); bar && bar->isVisible())
        QTest::keyClick(bar->field(), Qt::Key_Escape);
    page()->actZoomReset->trigger();
    QTRY_VERIFY(drawnAt(100));
    m_fx.win()->StatusBar1->clearMessage();
    view()->page()->triggerAction(QWebEnginePage::Unselect);
    QTRY_VERIFY(!view()->hasSelection());
}

bool TestWindowPageFind::rerender(const QString &html)
{
    return m_fx.showHtml(QStringLiteral("<p>muu</p>")) && m_fx.showHtml(html);
}

bool TestWindowPageFind::focusPage()
{
    m_fx.win()->activateWindow();
    if (!QTest::qWaitForWindowActive(m_fx.win()))
        return false;
    view()->setFocus();
    return QTest::qWaitFor([&] { return surface()->hasFocus(); }, 10000);
}

MemoFindBar *TestWindowPageFind::openBar()
{
    if (!focusPage())
        return nullptr;
    QTest::keyClick(surface(), Qt::Key_F, Qt::ControlModifier);
    MemoFindBar *bar = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            bar = page()->findBar();
            return bar && bar->isVisible() && bar->field()->hasFocus();
        },
        10000);
    if (!opened)
        return nullptr;
    bar->field()->clear();
    return bar;
}

std::optional<QVariant> TestWindowPageFind::pageValue(const QString &script)
{
    // Shared with the callback, which may come after a test has given up on it.
    auto value = std::make_shared<std::optional<QVariant>>();
    view()->page()->runJavaScript(script, [value](const QVariant &result) { *value = result; });
    if (!QTest::qWaitFor([&] { return value->has_value(); }, 10000))
        return std::nullopt;
    return *value;
}

bool TestWindowPageFind::drawnAt(int percent)
{
    return qAbs(innerWidth() - m_fullWidth * 100.0 / percent) <= 1;
}

// As the user types, the bar tells which match is shown of how many, and a screen reader hears
// each count; F3 and Enter go on, Shift with either back, both round the ends; case does not
// matter, for õ and Õ neither. A search that answers after the next has started tells nothing.
void TestWindowPageFind::findCountsMatches_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("shown"); // after the typing, then after each key

    const QString oun = QStringLiteral("\u00f5un");
    QTest::newRow("small letters find capitals") << oun << QStringList() << QStringList { QStringLiteral("1/5") };
    QTest::newRow("capitals find small letters")
        << QStringLiteral("\u00d5UN") << QStringList() << QStringList { QStringLiteral("1/5") };
    QTest::newRow("F3 steps on") << oun << QStringList { QStringLiteral("F3"), QStringLiteral("F3") }
                                 << QStringList { QStringLiteral("1/5"), QStringLiteral("2/5"), QStringLiteral("3/5") };
    QTest::newRow("Enter steps on") << oun << QStringList { QStringLiteral("Return") }
                                    << QStringList { QStringLiteral("1/5"), QStringLiteral("2/5") };
    QTest::newRow("F3 goes round the end")
        << QStringLiteral("pirn") << QStringList { QStringLiteral("F3"), QStringLiteral("F3") }
        << QStringList { QStringLiteral("1/2"), QStringLiteral("2/2"), QStringLiteral("1/2") };
    QTest::newRow("Shift+F3 goes round the start")
        << oun << QStringList { QStringLiteral("Shift+F3"), QStringLiteral("Shift+F3") }
        << QStringList { QStringLiteral("1/5"), QStringLiteral("5/5"), QStringLiteral("4/5") };
    QTest::newRow("Shift+Enter goes back") << QStringLiteral("PIRN") << QStringList { QStringLiteral("Shift+Return") }
                                           << QStringList { QStringLiteral("1/2"), QStringLiteral("2/2") };
    QTest::newRow("one match") << QStringLiteral("\u00f5unad") << QStringList { QStringLiteral("F3") }
                               << QStringList { QStringLiteral("1/1"), QStringLiteral("1/1") };
    QTest::newRow("no match") << QStringLiteral("ploom") << QStringList { QStringLiteral("F3") }
                              << QStringList { kNotFound, kNotFound };
    QTest::newRow("typed past the last match") << QStringLiteral("pirnx") << QStringList() << QStringList { kNotFound };
}

void TestWindowPageFind::findCountsMatches()
{
    QFETCH(QString, needle);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, shown);

    QVERIFY(rerender(kFruitPage));
    MemoFindBar *bar = openBar();
    QVERIFY(bar);
    QCOMPARE(bar->field()->accessibleName(), QStringLiteral("Otsi"));
    // The engine finds plain text in any case: the memo's toggles are not offered.
    QVERIFY(bar->caseToggle()->isHidden() && bar->wordToggle()->isHidden() && bar->regexToggle()->isHidden());
    QCOMPARE(bar->options(), (MemoSearch::Options { false, false, false }));
    const NameChanges heard(bar->message());
    type(bar->field(), needle);
    QTRY_COMPARE(bar->message()->text(), shown.first());
    for (int i = 0; i < keys.size(); ++i) {
        press(bar->field(), keys[i]);
        QTRY_COMPARE(bar->message()->text(), shown[i + 1]);
        QCOMPARE(QAccessible::queryAccessibleInterface(bar->message())->text(QAccessible::Name), shown[i + 1]);
    }
    // Each letter typed asks anew; only the answer to the last is heard.
    QTRY_COMPARE(heard.names(), shown);
    QVERIFY(bar->field()->hasFocus());
}

// F3 and Shift+F3 in the page, the bar closed, go on from the match it was closed on, with the
// text it was closed with; a text not in the page opens the bar to say so.
void TestWindowPageFind::findKeysWithBarClosed()
{
    QVERIFY(rerender(kFruitPage));
    MemoFindBar *bar = openBar();
    QVERIFY(bar);
    type(bar->field(), QStringLiteral("\u00f5un"));
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("1/5"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("2/5"));
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    // The match it was closed on stays selected.
    QTRY_COMPARE(view()->selectedText(), QStringLiteral("\u00d5un"));

    const NameChanges heard(bar->message());
    QTRY_VERIFY(surface()->hasFocus());
    QTest::keyClick(surface(), Qt::Key_F3);
    QTRY_COMPARE(heard.names(), QStringList { QStringLiteral("3/5") });
    // The match shows as the page's selection; the bar stays closed.
    QTRY_COMPARE(view()->selectedText(), QStringLiteral("\u00f5un"));
    QVERIFY(!bar->isVisible());
    QTest::keyClick(surface(), Qt::Key_F3);
    QTRY_COMPARE(heard.names().size(), 2);
    QCOMPARE(heard.names().last(), QStringLiteral("4/5"));
    QTRY_COMPARE(view()->selectedText(), QStringLiteral("\u00d5UN"));
    QTest::keyClick(surface(), Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(heard.names().size(), 3);
    QCOMPARE(heard.names().last(), QStringLiteral("3/5"));
    QVERIFY(!bar->isVisible());

    bar = openBar();
    QVERIFY(bar);
    type(bar->field(), QStringLiteral("ploom"));
    QTRY_COMPARE(bar->message()->text(), kNotFound);
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QTest::keyClick(surface(), Qt::Key_F3);
    QTRY_VERIFY(bar->isVisible());
    QTRY_COMPARE(bar->message()->text(), kNotFound);
    QCOMPARE(bar->field()->text(), QStringLiteral("ploom"));
}

// Esc in the bar closes it and gives the keys back to the page; the bar opens again with its
// text, and goes on from the match it was closed on.
void TestWindowPageFind::findBarEscReturnsFocus()
{
    QVERIFY(rerender(kFruitPage));
    MemoFindBar *bar = openBar();
    QVERIFY(bar);
    type(bar->field(), QStringLiteral("pirn"));
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("1/2"));
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QTRY_VERIFY(surface()->hasFocus());
    QCOMPARE(bar->message()->text(), QString());

    QTest::keyClick(surface(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(bar->isVisible() && bar->field()->hasFocus());
    QCOMPARE(bar->field()->text().toLower(), QStringLiteral("pirn"));
    QCOMPARE(bar->field()->selectedText(), bar->field()->text());
    QCOMPARE(bar->message()->text(), QString());
    QTest::keyClick(bar->field(), Qt::Key_Return);
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("2/2"));
}

// The bar open over a result rendered anew searches the new page once it has loaded.
void TestWindowPageFind::findFollowsRerender()
{
    QVERIFY(rerender(kFruitPage));
    MemoFindBar *bar = openBar();
    QVERIFY(bar);
    type(bar->field(), QStringLiteral("pirn"));
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("1/2"));
    QTest::keyClick(bar->field(), Qt::Key_F3);
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("2/2"));

    const QString more = QStringLiteral("<p>pirn pirn pirn</p><p>Pirn</p>");
    QVERIFY(rerender(more));
    QVERIFY(bar->isVisible());
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("1/4"));
    QTest::keyClick(bar->field(), Qt::Key_F3);
    QTRY_COMPARE(bar->message()->text(), QStringLiteral("2/4"));

    QVERIFY(rerender(QStringLiteral("<p>ploom</p>")));
    QTRY_COMPARE(bar->message()->text(), kNotFound);
}

// The zoom's keys, the keypad's among them, and Ctrl with the wheel, in a browser's steps from
// 25 % to 500 %; the wheel alone scrolls. The page is drawn larger (its width in its own pixels
// shrinks), and the status bar says so.
void TestWindowPageFind::zoomCommands_data()
{
    QTest::addColumn<QStringList>("input"); // keys, or "wheel N" / "Ctrl+wheel N"
    QTest::addColumn<int>("percent");

    QTest::newRow("Ctrl+Plus") << QStringList { QStringLiteral("Ctrl++") } << 110;
    QTest::newRow("Ctrl+=") << QStringList { QStringLiteral("Ctrl+=") } << 110;
    QTest::newRow("keypad plus") << QStringList { QStringLiteral("Ctrl+Num++") } << 110;
    QTest::newRow("Ctrl+Minus") << QStringList { QStringLiteral("Ctrl+-") } << 90;
    QTest::newRow("keypad minus") << QStringList { QStringLiteral("Ctrl+Num+-") } << 90;
    QTest::newRow("three steps up") << QStringList(3, QStringLiteral("Ctrl++")) << 150;
    QTest::newRow("no more than 500 %") << QStringList(10, QStringLiteral("Ctrl++")) << 500;
    QTest::newRow("no less than 25 %") << QStringList(8, QStringLiteral("Ctrl+-")) << 25;
    QTest::newRow("Ctrl+0 resets") << QStringList { QStringLiteral("Ctrl++"), QStringLiteral("Ctrl++"),
        QStringLiteral("Ctrl+0") } << 100;
    QTest::newRow("keypad 0 resets") << QStringList { QStringLiteral("Ctrl+-"), QStringLiteral("Ctrl+Num+0") } << 100;
    QTest::newRow("Ctrl+wheel up") << QStringList { QStringLiteral("Ctrl+wheel 120") } << 110;
    QTest::newRow("Ctrl+wheel down two notches") << QStringList { QStringLiteral("Ctrl+wheel -240") } << 80;
    QTest::newRow("smooth wheel adds up to a step") << QStringList(4, QStringLiteral("Ctrl+wheel 30")) << 110;
    QTest::newRow("wheel without Ctrl does not zoom") << QStringList { QStringLiteral("wheel 120") } << 100;
}

void TestWindowPageFind::zoomCommands()
{
    QFETCH(QStringList, input);
    QFETCH(int, percent);

    QVERIFY(m_fx.showHtml(longPage()));
    QVERIFY(focusPage());
    for (const QString &step : input) {
        if (step.contains(QStringLiteral("wheel"))) {
            turnWheel(surface(), step.section(u' ', 1).toInt(),
                step.startsWith(QStringLiteral("Ctrl")) ? Qt::ControlModifier : Qt::NoModifier);
        } else {
            press(surface(), step);
        }
    }
    QCOMPARE(qRound(page()->zoom() * 100), percent);
    QTRY_VERIFY2(drawnAt(percent), qPrintable(QString::number(innerWidth())));
    const bool zoomed = input.first().startsWith(QStringLiteral("Ctrl"));
    QCOMPARE(
        m_fx.win()->StatusBar1->currentMessage(), zoomed ? QStringLiteral("Suurendus %1%").arg(percent) : QString());
}

// The zoom stays while the program runs: a result rendered anew is drawn as large.
void TestWindowPageFind::zoomKeptAcrossRerender()
{
    QVERIFY(m_fx.showHtml(kFruitPage));
    QVERIFY(focusPage());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(surface(), Qt::Key_Plus, Qt::ControlModifier);
    QTRY_VERIFY(drawnAt(150));
    QVERIFY(rerender(QStringLiteral("<p>Uus tulemus</p>")));
    QTRY_VERIFY(drawnAt(150));
    QCOMPARE(page()->zoom(), 1.5);
    QVERIFY(rerender(kFruitPage));
    QTRY_VERIFY(drawnAt(150));
}

// The zoom is the screen's only: the PDF and the print have as many pages at 200 % as at 100 %,
// and the page is still drawn at 200 % afterwards.
void TestWindowPageFind::zoomLeavesPrintAndPdf()
{
    QVERIFY(m_fx.showHtml(longPage()));
    QVERIFY(focusPage());
    QList<int> pdfPages;
    QList<int> printedPages;
    for (const int percent : { 100, 200 }) {
        if (percent == 200) {
            for (int i = 0; i < 5; ++i)
                page()->actZoomIn->trigger();
            QTRY_VERIFY(drawnAt(200));
        }
        const QString pdf = m_fx.path(QStringLiteral("leht%1.pdf").arg(percent));
        m_fx.standingAnswer = pdf;
        m_fx.win()->actSavePdf->trigger();
        runQueued();
        m_fx.win()->actPrint->trigger();
        runQueued();
        QCOMPARE(m_fx.boxes, QStringList());
        pdfPages << pdfPageCount(pdf);
        printedPages << pdfPageCount(m_fx.path(QStringLiteral("prinditud.pdf")));
        QVERIFY(QFile::remove(m_fx.path(QStringLiteral("prinditud.pdf"))));
    }
    QVERIFY2(pdfPages.first() >= 3, qPrintable(QString::number(pdfPages.first())));
    QVERIFY2(printedPages.first() >= 3, qPrintable(QString::number(printedPages.first())));
    QCOMPARE(pdfPages.last(), pdfPages.first());
    QCOMPARE(printedPages.last(), printedPages.first());
    QTRY_VERIFY(drawnAt(200));
}

// The page's menu has the commands, and a screen reader starts each through the entry's press,
// from a page drawn at 150 %.
void TestWindowPageFind::menuEntriesThroughAccessibleActions_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("percent");
    QTest::addColumn<bool>("barOpens");

    QTest::newRow("Otsi") << QStringLiteral("Otsi\u2026") << 150 << true;
    QTest::newRow("Suurenda") << QStringLiteral("Suurenda") << 175 << false;
    QTest::newRow("V\u00e4henda") << QStringLiteral("V\u00e4henda") << 125 << false;
    QTest::newRow("Tavasuurus") << QStringLiteral("Tavasuurus") << 100 << false;
}

void TestWindowPageFind::menuEntriesThroughAccessibleActions()
{
    QFETCH(QString, entry);
    QFETCH(int, percent);
    QFETCH(bool, barOpens);

    QVERIFY(m_fx.showHtml(kFruitPage));
    for (int i = 0; i < 3; ++i)
        page()->actZoomIn->trigger();
    QVERIFY(focusPage());
    QTest::keyClick(surface(), Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAccessibleInterface *items = QAccessible::queryAccessibleInterface(menu);
    QAccessibleInterface *item = nullptr;
    for (int i = 0; i < items->childCount() && !item; ++i) {
        if (items->child(i)->text(QAccessible::Name) == entry)
            item = items->child(i);
    }
    QVERIFY(item && item->actionInterface());
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    runQueued();
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();

    QCOMPARE(qRound(page()->zoom() * 100), percent);
    QTRY_VERIFY(drawnAt(percent));
    MemoFindBar *bar = page()->findBar();
    if (barOpens) {
        QTRY_VERIFY(bar && bar->isVisible() && bar->field()->hasFocus());
    } else {
        QVERIFY(!bar || !bar->isVisible());
        QCOMPARE(m_fx.win()->StatusBar1->currentMessage(), QStringLiteral("Suurendus %1%").arg(percent));
    }
}

SULVANA_WINDOW_TEST_MAIN(TestWindowPageFind)
#include "tst_window_page_find.moc"
