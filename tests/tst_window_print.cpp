#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "WriteFaults.h"

#include "app/BrowserView.h"
#include "app/PrintPrompt.h"
#include "app/uXMLMain.h"
#include "io/Errors.h"
#include "memo/view/Memo.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

using namespace sulvana;

namespace {

// A page of three A4 pages and more, with a shaded heading that shows whether backgrounds print.
QString longPage()
{
    QString html = QStringLiteral("<html><head><style>body { margin: 0; font: 12pt serif; }"
                                  "h1 { background: #ffcc00; margin: 0; height: 60pt; }</style></head><body>"
                                  "<h1>Pealkiri</h1>");
    for (int i = 1; i <= 120; ++i)
        html += QStringLiteral("<p>L\u00f5ik %1: \u00f5un, \u00e4ike, \u00f6\u00f6, \u00fcks, \u0160okolaad, "
                               "\u017durnaal.</p>")
                    .arg(i);
    return html + QStringLiteral("</body></html>");
}

const QString kLinkPage = QStringLiteral("<html><body style=\"margin:0\"><a href=\"muu.html\" "
                                         "style=\"display:block;font-size:60px\">link</a><p>tekst</p></body></html>");

// Runs a helper program of poppler-utils; its output, or a null array when it failed.
QByteArray poppler(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// A line of pdfinfo's report, such as "Pages" or "Page size".
QString pdfInfo(const QString &file, const QString &field)
{
    const QString report = QString::fromUtf8(poppler(QStringLiteral("pdfinfo"), { file }));
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field), QRegularExpression::MultilineOption);
    return line.match(report).captured(1).trimmed();
}

// pdfinfo's "Page size" of an A4 portrait page, 595 x 842 points: the engine rounds to its own
// units, a fraction of a point off.
bool isA4(const QString &size)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts")).match(size);
    return match.hasMatch() && qAbs(match.captured(1).toDouble() - 595.28) < 1
        && qAbs(match.captured(2).toDouble() - 841.89) < 1;
}

// The menu that is open now, once it has come.
QMenu *openMenu()
{
    QMenu *menu = nullptr;
    const bool opened = QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu != nullptr;
        },
        10000);
    return opened ? menu : nullptr;
}

// A menu's entries as the user reads them; a separator reads "-".
QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text().remove(u'&'));
    return texts;
}

} // namespace

class TestWindowPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void nothingWithoutPage();
    void contextMenu_data();
    void contextMenu();
    void savePdf_data();
    void savePdf();
    void printPage_data();
    void printPage();

private:
    // Shows html on the page "Vaata tulemust HTMLina" unless it shows already.
    QWidget *surface() const;
    // The handler a menu entry or a key queued, run now.
    void runQueued() { QCoreApplication::sendPostedEvents(m_fx.win(), QEvent::MetaCall); }

    WindowFixture m_fx;
    bool m_printAnswer = true;
    int m_printPrompts = 0;
};

// One window for the whole test: the engine's start is slow.
void TestWindowPrint::initTestCase()
{
    QVERIFY(m_fx.start());
    const QString program = m_fx.path(QStringLiteral("program"));
    QVERIFY(QDir().mkpath(program));
    m_fx.programFolder = program;
    // As the dialog does for "Print to file": a PDF by the name the test gives.
    m_fx.printPrompt = [this](QWidget *, QPrinter &printer) {
        ++m_printPrompts;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_fx.path(QStringLiteral("prinditud.pdf")));
        return m_printAnswer;
    };
}

void TestWindowPrint::cleanupTestCase()
{
    m_fx.stop();
}

void TestWindowPrint::init()
{
    m_fx.boxes.clear();
    m_fx.prompts.clear();
    m_fx.answers.clear();
    m_fx.standingAnswer.clear();
    m_printAnswer = true;
    m_printPrompts = 0;
    for (const QString &name : QDir(m_fx.folder()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(m_fx.path(name));
}

// The engine's drawing surface, which gets the mouse and the keys.
QWidget *TestWindowPrint::surface() const
{
    QWebEngineView *view = engineView(m_fx.win()->wbHTML);
    return view && view->focusProxy() ? view->focusProxy() : view;
}

// Before any page has been shown both entries do nothing: no prompt, no box, no file.
void TestWindowPrint::nothingWithoutPage()
{
    TfXMLMain bare(m_fx.services());
    bare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bare));
    QVERIFY(!bare.wbHTML->hasDocument());
    m_fx.standingAnswer = m_fx.path(QStringLiteral("tulemus.pdf"));
    bare.actSavePdf->trigger();
    bare.actPrintExecute();
    QCoreApplication::sendPostedEvents(&bare, QEvent::MetaCall);
    // Ctrl+P belongs to the page: elsewhere it is off.
    QVERIFY(!bare.actPrint->isEnabled());
    QCOMPARE(m_fx.prompts.size(), 0);
    QCOMPARE(m_printPrompts, 0);
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files), QStringList());
}

// The page's menu, however it is opened and whatever lies under the pointer: copying and
// selecting, then the page's finding and zooming, then ours (back and forward over the window's
// own history, reload, print, PDF); nothing of the engine's that navigates. Its "Salvesta PDF-ina…"
// saves.
void TestWindowPrint::contextMenu_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("expected");

    const QStringList ours = { QStringLiteral("-"), QStringLiteral("Otsi\u2026"), QStringLiteral("Suurenda"),
        QStringLiteral("V\u00e4henda"), QStringLiteral("Tavasuurus"), QStringLiteral("-"), QStringLiteral("Tagasi"),
        QStringLiteral("Edasi"), QStringLiteral("V\u00e4rskenda"), QStringLiteral("Prindi\u2026"),
        QStringLiteral("Salvesta PDF-ina\u2026") };
    const QString selectAll = QStringLiteral("Vali k\u00f5ik");
    QTest::newRow("right click on text") << longPage() << QStringLiteral("mouse") << (QStringList { selectAll } + ours);
    QTest::newRow("right click on a selection")
        << longPage() << QStringLiteral("selection") << (QStringList { QStringLiteral("Kopeeri"), selectAll } + ours);
    QTest::newRow("right click on a link")
        << kLinkPage << QStringLiteral("mouse")
        << (QStringList { QStringLiteral("Kopeeri lingi aadress"), selectAll } + ours);
    QTest::newRow("Shift+F10") << longPage() << QStringLiteral("shift+f10") << (QStringList { selectAll } + ours);
    QTest::newRow("menu key") << longPage() << QStringLiteral("menu key") << (QStringList { selectAll } + ours);
}

void TestWindowPrint::contextMenu()
{
    QFETCH(QString, page);
    QFETCH(QString, how);
    QFETCH(QStringList, expected);

    QVERIFY(m_fx.showHtml(page));
    QWebEngineView *view = engineView(m_fx.win()->wbHTML);
    if (how == u"selection") {
        view->page()->triggerAction(QWebEnginePage::SelectAll);
        QVERIFY(QTest::qWaitFor([&] { return view->hasSelection(); }, 10000));
    } else if (view->hasSelection()) {
        view->page()->triggerAction(QWebEnginePage::Unselect);
        QVERIFY(QTest::qWaitFor([&] { return !view->hasSelection(); }, 10000));
    }
    m_fx.win()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fx.win()));
    view->setFocus();
    if (how == u"shift+f10")
        QTest::keyClick(surface(), Qt::Key_F10, Qt::ShiftModifier);
    else if (how == u"menu key")
        QTest::keyClick(surface(), Qt::Key_Menu);
    else
        QTest::mouseClick(surface(), Qt::RightButton, {}, QPoint(20, 20));
    QMenu *menu = openMenu();
    QVERIFY(menu);
    const auto close = qScopeGuard([&] {
        if (QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
    QCOMPARE(entries(menu), expected);

    // The entry as a click on it gives it: the menu closes, then the save runs.
    m_fx.standingAnswer = m_fx.path(QStringLiteral("men\u00fc\u00fc.pdf"));
    QAction *save = menu->actions().constLast();
    QCOMPARE(save, m_fx.win()->actSavePdf);
    menu->close();
    save->trigger();
    runQueued();
    QCOMPARE(m_fx.boxes, QStringList());
    QVERIFY(readFile(m_fx.standingAnswer).startsWith("%PDF-"));
}

// "Salvesta PDF-ina" with the file prompt answering: the PDF read back with poppler's tools,
// and the saves that fail, which keep the file that was there byte for byte.
void TestWindowPrint::savePdf_data()
{
    QTest::addColumn<QString>("target"); // relative to the temporary folder; empty: cancelled
    QTest::addColumn<QString>("fault"); // of the writes: "full" or "close"
    QTest::addColumn<QString>("error"); // %1: the target's full path; %2: the temporary folder

    QTest::newRow("new file") << QStringLiteral("tulemus.pdf") << QString() << QString();
    QTest::newRow("over an existing file") << QStringLiteral("olemas.pdf") << QString() << QString();
    QTest::newRow("cancelled") << QString() << QString() << QString();
    QTest::newRow("folder missing") << QStringLiteral("puudub/tulemus.pdf") << QString()
                                    << QStringLiteral(
                                           "PDF-faili \u201e%1\u201c ei saa luua: kausta \u201e%2/puudub\u201c "
                                           "ei ole.");
    QTest::newRow("disk fills up") << QStringLiteral("olemas.pdf") << QStringLiteral("full")
                                   << QStringLiteral("PDF-faili \u201e%1\u201c ei \u00f5nnestunud kirjutada (ketas "
                                                     "v\u00f5ib olla t\u00e4is)");
    QTest::newRow("close fails") << QStringLiteral("olemas.pdf") << QStringLiteral("close")
                                 << QStringLiteral("PDF-faili \u201e%1\u201c ei \u00f5nnestunud kirjutada (ketas "
                                                   "v\u00f5ib olla t\u00e4is)");
}

void TestWindowPrint::savePdf()
{
    QFETCH(QString, target);
    QFETCH(QString, fault);
    QFETCH(QString, error);

    QVERIFY(m_fx.showHtml(longPage()));
    const QByteArray old = QByteArrayLiteral("%PDF-1.4 varasem fail\n") + QByteArray(50000, 'v');
    QVERIFY(writeFile(m_fx.path(QStringLiteral("olemas.pdf")), old));
    const QString path = target.isEmpty() ? QString() : m_fx.path(target);
    m_fx.standingAnswer = path;
    {
        const FullDisk full(4096);
        const FailingClose close(EDQUOT);
        if (fault == u"full")
            m_fx.writeCalls.target = &full;
        else if (fault == u"close")
            m_fx.writeCalls.target = &close;
        const auto restore = qScopeGuard([&] { m_fx.writeCalls.target = &systemWriteCalls(); });
        m_fx.win()->actSavePdf->trigger();
        runQueued();
    }

    QCOMPARE(m_fx.prompts.size(), 1);
    QCOMPARE(m_fx.prompts.first().title, QStringLiteral("Salvesta PDF-ina"));
    QCOMPARE(m_fx.prompts.first().filter, QStringLiteral("*.pdf"));
    QCOMPARE(m_fx.prompts.first().defaultExtension, QStringLiteral(".pdf"));
    QVERIFY(m_fx.prompts.first().save);
    QCOMPARE(m_fx.boxes,
        error.isEmpty()
            ? QStringList()
            : QStringList {
                QString(error).replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), m_fx.folder()) });
    // Nothing is left beside the target, whatever happened.
    QStringList files = { QStringLiteral("olemas.pdf") };
    if (target == u"tulemus.pdf")
        files.append(target);
    QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files | QDir::Hidden), files);
    if (!error.isEmpty() || target != u"olemas.pdf") {
        QCOMPARE(readFile(m_fx.path(QStringLiteral("olemas.pdf"))), old);
        if (target != u"tulemus.pdf")
            return;
    }

    QVERIFY(pdfInfo(path, QStringLiteral("Pages")).toInt() >= 3);
    QVERIFY2(isA4(pdfInfo(path, QStringLiteral("Page size"))), qPrintable(pdfInfo(path, QStringLiteral("Page size"))));
    const QString text = QString::fromUtf8(poppler(QStringLiteral("pdftotext"), { path, QStringLiteral("-") }));
    for (const QString &words : { QStringLiteral("Pealkiri"), QStringLiteral("L\u00f5ik 1:"),
             QStringLiteral(
                 "L\u00f5ik 120: \u00f5un, \u00e4ike, \u00f6\u00f6, \u00fcks, \u0160okolaad, \u017durnaal.") })
        QVERIFY2(text.contains(words), qPrintable(words));

    // The first page at 72 dpi, one pixel a point: the 15 mm margin (42.5 pt) stays white, the
    // heading's background shows inside it.
    const QString prefix = m_fx.path(QStringLiteral("leht"));
    poppler(QStringLiteral("pdftoppm"),
        { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"),
            QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), path, prefix });
    const QImage first(prefix + QStringLiteral(".png"));
    // A4 is 595.28 x 841.89 pt; poppler builds round the rendered page's height either way.
    QVERIFY2(qAbs(first.width() - 595) <= 1 && qAbs(first.height() - 842) <= 1,
        qPrintable(QStringLiteral("%1x%2").arg(first.width()).arg(first.height())));
    QCOMPARE(first.pixelColor(30, 70), QColor(Qt::white)); // left margin, level with the heading
    QCOMPARE(first.pixelColor(300, 30), QColor(Qt::white)); // top margin
    QCOMPARE(first.pixelColor(300, 70), QColor(0xff, 0xcc, 0x00)); // the heading
    QCOMPARE(first.pixelColor(565, 70), QColor(Qt::white)); // right margin
}

// "Prindi…" through the print dialog (its seam prints to a PDF file, as the dialog's "Print to
// file" does): the page comes out as pages of A4; a cancelled dialog prints nothing. Ctrl+P and
// the menu entry ask the same.
void TestWindowPrint::printPage_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accept");

    QTest::newRow("Ctrl+P") << QStringLiteral("ctrl+p") << true;
    QTest::newRow("menu entry") << QStringLiteral("entry") << true;
    QTest::newRow("dialog cancelled") << QStringLiteral("entry") << false;
}

void TestWindowPrint::printPage()
{
    QFETCH(QString, how);
    QFETCH(bool, accept);

    QVERIFY(m_fx.showHtml(longPage()));
    m_printAnswer = accept;
    if (how == u"ctrl+p") {
        m_fx.win()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_fx.win()));
        engineView(m_fx.win()->wbHTML)->setFocus();
        QTest::keyClick(surface(), Qt::Key_P, Qt::ControlModifier);
    } else {
        m_fx.win()->actPrint->trigger();
    }
    runQueued();

    QCOMPARE(m_printPrompts, 1);
    QCOMPARE(m_fx.boxes, QStringList());
    const QString printed = m_fx.path(QStringLiteral("prinditud.pdf"));
    if (!accept) {
        QVERIFY(!QFileInfo::exists(printed));
        return;
    }
    QVERIFY(pdfInfo(printed, QStringLiteral("Pages")).toInt() >= 3);
    QVERIFY2(
        isA4(pdfInfo(printed, QStringLiteral("Page size"))), qPrintable(pdfInfo(printed, QStringLiteral("Page size"))));
}

SULVANA_WINDOW_TEST_MAIN(TestWindowPrint)
#include "tst_window_print.moc"
