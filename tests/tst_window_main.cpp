// The main window: start-up state, layout, error text, page dispatch, the transformation page
// and loading the XML and XSL sources, driven through the real controls and handlers.
#include "WindowTestMain.h"

#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/Memo.h"
#include "app/uXMLMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include <unistd.h>

using namespace sulvana;

namespace {

const QByteArray kXslHead = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>";

QString stylesheet(const QByteArray &body)
{
    return QString::fromUtf8(kXslHead + body + "</xsl:stylesheet>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpState();
    void layout();
    void errorText_data();
    void errorText();
    void dispatchRunsPageWorkEveryVisit();
    void failedPageWorkRestoresCursorBeforeBox();
    void ctrlTabWrapsAround();
    void transformParseErrors_data();
    void transformParseErrors();
    void transformProcessorErrorGoesToResult();
    void equalResultLeavesMemoAlone();
    void nonAsciiSurvivesMemoToResult();

    void loadXmlEncodings_data();
    void loadXmlEncodings();
    void loadXmlReloadsChangedFile();
    void loadXmlFailureKeepsMemo();
    void cancelAndMissingNamesChangeNothing();
    void loadXslFile_data();
    void loadXslFile();
    void loadXslUnreadable();
    void refreshFromDocument();
    void importResolvesBesideLoadedStylesheet();

private:
    void answerPrompts(const QStringList &names);
    void turnTo(int index);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    std::unique_ptr<TfXMLMain> m_win;
    QStringList m_boxes;
    QList<FilePromptRequest> m_prompts;
    QStringList m_answers;
    bool m_cursorBusyAtBox = false;
};

void TestWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path()); // work files go to the current folder
    m_boxes.clear();
    m_prompts.clear();
    m_answers.clear();
    m_cursorBusyAtBox = false;
    setErrorBoxSeam([this](QWidget *, const QString &text) {
        m_boxes << text;
        m_cursorBusyAtBox = QApplication::overrideCursor() != nullptr;
    });
    setFilePromptSeam([this](QWidget *, const FilePromptRequest &request) {
        m_prompts << request;
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    });
    m_win = std::make_unique<TfXMLMain>();
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
}

void TestWindow::cleanup()
{
    m_win.reset();
    setErrorBoxSeam(nullptr);
    setFilePromptSeam(nullptr);
    QDir::setCurrent(m_oldCwd);
    m_dir.reset();
}

void TestWindow::answerPrompts(const QStringList &names)
{
    m_answers = names;
}

void TestWindow::turnTo(int index)
{
    m_win->pcLehed->setCurrentIndex(index);
}

void TestWindow::startUpState()
{
    QCOMPARE(m_win->windowTitle(), QStringLiteral("Sulvana :: IT Virelant 2005"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.2005.812"));
    QCOMPARE(m_win->pcLehed->currentIndex(), 0);
    const QStringList captions { QString::fromUtf8("XML l\xc3\xa4htefail"), QStringLiteral("XSL fail"),
        QStringLiteral("Tulemus"), QStringLiteral("Vaata tulemust HTMLina"), QStringLiteral("XML puu") };
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(m_win->pcLehed->tabText(i), captions[i]);
    QCOMPARE(m_win->bbtnLoadXML->text(), QStringLiteral("Lae XML fail"));
    QCOMPARE(m_win->bbtnLoadXSL->text(), QStringLiteral("Lae XLS fail"));
    QCOMPARE(m_win->bbtnSave->text(), QStringLiteral("Salvesta tulemus faili"));
    QCOMPARE(m_win->btnSaveHtmlTxt->text(), QStringLiteral("Salvesta tekstina"));
    QCOMPARE(m_win->cbPacked->text(), QStringLiteral("Fail mille avad on pakitud"));
    QCOMPARE(m_win->cbPacked->toolTip(), QStringLiteral("Tegu on pakitud failiga"));
    QVERIFY(!m_win->cbPacked->isChecked());
    for (Memo *memo : { m_win->mXML, m_win->mXSL, m_win->mRes })
        QVERIFY(memo->text().isEmpty());
    QCOMPARE(m_win->TreeView1->model()->rowCount(), 0);
    QVERIFY(!m_win->XMLDoc.active());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(m_win->StatusBar1->isSizeGripEnabled());
    QVERIFY(m_win->StatusBar1->currentMessage().isEmpty());
    // no page work and no work file at start-up
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    QVERIFY(m_boxes.isEmpty());
}

void TestWindow::layout()
{
    QCOMPARE(m_win->size(), QSize(495, 323));
    QCOMPARE(m_win->pos(), QPoint(0, 0));
    QCOMPARE(m_win->StatusBar1->height(), 19);
    QCOMPARE(m_win->bbtnLoadXML->geometry(), QRect(8, 8, 121, 25));
    QCOMPARE(m_win->cbPacked->pos(), QPoint(136, 16));
    QCOMPARE(m_win->cbPacked->height(), 17);
    QVERIFY(m_win->cbPacked->width() >= qMax(153, m_win->cbPacked->sizeHint().width()));
    QCOMPARE(m_win->bbtnSave->geometry(), QRect(8, 8, 145, 25));
    QCOMPARE(m_win->bbtnSave->iconSize(), QSize(16, 16));
    for (Memo *memo : { m_win->mXML, m_win->mXSL, m_win->mRes }) {
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        // Editable, and a long line stays one line that scrolls sideways.
        const QString line(300, u'x');
        QTest::keyClicks(memo, line);
        QCOMPARE(memo->text(), line);
        QCOMPARE(memo->document().lineCount(), 1);
        QVERIFY(memo->horizontalScrollBar()->maximum() > 0);
    }
    QCOMPARE(m_win->TreeView1->indentation(), 19);

    // Tab order: check box before its button on page 0; the browser before its bar on page 3.
    QCOMPARE(m_win->cbPacked->nextInFocusChain(), static_cast<QWidget *>(m_win->bbtnLoadXML));

    const int memoHeight = m_win->mXML->height();
    m_win->resize(800, 600);
    QTRY_COMPARE(m_win->Panel1->height(), 41);
    QTRY_VERIFY(m_win->mXML->height() > memoHeight);
    QCOMPARE(m_win->mXML->width(), m_win->Panel1->width());
    QCOMPARE(m_win->bbtnLoadXML->geometry(), QRect(8, 8, 121, 25));
}

void TestWindow::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gains a period")
        << QStringLiteral("No active document") << QStringLiteral("No active document.");
    QTest::newRow("period stays") << QStringLiteral("Done.") << QStringLiteral("Done.");
    QTest::newRow("closing parenthesis") << QStringLiteral("x (uXMLMain, line 245)")
                                         << QStringLiteral("x (uXMLMain, line 245)");
    QTest::newRow("line break") << QStringLiteral("a\r\n") << QStringLiteral("a\r\n");
    QTest::newRow("digit") << QStringLiteral("I/O error 21") << QStringLiteral("I/O error 21.");
    QTest::newRow("colon and slash") << QStringLiteral("a:") << QStringLiteral("a:.");
    QTest::newRow("slash") << QStringLiteral("a/") << QStringLiteral("a/.");
    QTest::newRow("quotation mark") << QStringLiteral("\"x\"") << QStringLiteral("\"x\"");
    QTest::newRow("hyphen, comma, blank") << QStringLiteral("a-, ") << QStringLiteral("a-, ");
    QTest::newRow("non-ASCII") << QString::fromUtf8("l\xc3\xa4") << QString::fromUtf8("l\xc3\xa4.");
    QTest::newRow("empty stays empty") << QString() << QString();
}

void TestWindow::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(errorBoxText(message), shown);
}

void TestWindow::dispatchRunsPageWorkEveryVisit()
{
    m_win->mXML->setText(QStringLiteral("<r>one</r>"));
    m_win->mXSL->setText(
        stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='r'/></xsl:template>"));
    turnTo(1);
    QVERIFY(m_win->mRes->text().isEmpty()); // page 1 has no work
    turnTo(2);
    QCOMPARE(m_win->mRes->text(), QStringLiteral("one"));
    turnTo(0);
    m_win->mXML->setText(QStringLiteral("<r>two</r>"));
    turnTo(2);
    QCOMPARE(m_win->mRes->text(), QStringLiteral("two"));
    // clicking the active tab runs nothing
    m_win->mXML->setText(QStringLiteral("<r>three</r>"));
    const QRect tab = m_win->pcLehed->tabBar()->tabRect(2);
    QTest::mouseClick(m_win->pcLehed->tabBar(), Qt::LeftButton, {}, tab.center());
    QCOMPARE(m_win->mRes->text(), QStringLiteral("two"));
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestWindow::failedPageWorkRestoresCursorBeforeBox()
{
    m_win->mXML->setText(QStringLiteral("<r>"));
    turnTo(2);
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(!m_cursorBusyAtBox);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(m_win->pcLehed->currentIndex(), 2);
}

void TestWindow::ctrlTabWrapsAround()
{
    m_win->mXML->setText(QStringLiteral("<r>x</r>"));
    m_win->mXSL->setText(stylesheet("<xsl:output method='text'/><xsl:template match='/'>ok</xsl:template>"));
    turnTo(1);
    m_win->mXSL->setFocus();
    QTest::keyClick(m_win->mXSL, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_win->pcLehed->currentIndex(), 2);
    QCOMPARE(m_win->mRes->text(), QStringLiteral("ok")); // the page work ran

    turnTo(4);
    m_win->TreeView1->setFocus();
    QTest::keyClick(m_win->TreeView1, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_win->pcLehed->currentIndex(), 0);

    m_win->cbPacked->setFocus();
    QTest::keyClick(m_win->cbPacked, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(m_win->pcLehed->currentIndex(), 4);
    // the tree work ran: there is no document yet
    QCOMPARE(m_boxes.value(m_boxes.size() - 1), QStringLiteral("No active document."));
}

void TestWindow::transformParseErrors_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("xsl");
    QTest::addColumn<QString>("lineText");

    QTest::newRow("both empty: the source fails first") << QString() << QString() << QString();
    QTest::newRow("malformed source, stylesheet never parsed")
        << QStringLiteral("<src>\n<bad></src>") << QStringLiteral("<xsl>\n<worse></xsl>")
        << QStringLiteral("<bad></src>");
    QTest::newRow("white-space-only source") << QStringLiteral("  \n ") << stylesheet("") << QString();
    QTest::newRow("empty stylesheet") << QStringLiteral("<r/>") << QString() << QString();
    QTest::newRow("malformed stylesheet")
        << QStringLiteral("<r/>") << QStringLiteral("<xsl:stylesheet>\n<oops</xsl:stylesheet>") << QString();
}

void TestWindow::transformParseErrors()
{
    QFETCH(QString, xml);
    QFETCH(QString, xsl);
    QFETCH(QString, lineText);
    m_win->mRes->setText(QStringLiteral("earlier result"));
    m_win->mXML->setText(xml);
    m_win->mXSL->setText(xsl);
    turnTo(2);
    QCOMPARE(m_boxes.size(), 1);
    const QStringList parts = m_boxes[0].split(QStringLiteral("\r\n"));
    QCOMPARE(parts.size(), 3);
    QVERIFY(parts[1].startsWith(QStringLiteral("Line: ")));
    if (!lineText.isEmpty())
        QCOMPARE(parts[2], lineText + u'.'); // the box's period rule
    QCOMPARE(m_win->mRes->text(), QStringLiteral("earlier result"));
}

void TestWindow::transformProcessorErrorGoesToResult()
{
    m_win->mRes->setText(QStringLiteral("earlier result"));
    m_win->mXML->setText(QStringLiteral("<r/>"));
    m_win->mXSL->setText(QStringLiteral("<not-a-stylesheet/>"));
    turnTo(2);
    QVERIFY(m_boxes.isEmpty());
    QVERIFY(m_win->mRes->text().contains(QStringLiteral("not a stylesheet")));

    turnTo(0);
    m_win->mXSL->setText(
        stylesheet("<xsl:template match='/'><xsl:message terminate='yes'>halt</xsl:message></xsl:template>"));
    turnTo(2);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(m_win->mRes->text(), QStringLiteral("halt"));
}

void TestWindow::equalResultLeavesMemoAlone()
{
    m_win->mXML->setText(QStringLiteral("<r/>"));
    m_win->mXSL->setText(
        stylesheet("<xsl:output method='text'/><xsl:template match='/'>line1&#10;line2&#10;line3</xsl:template>"));
    turnTo(2);
    QCOMPARE(m_win->mRes->text(), QStringLiteral("line1\nline2\nline3"));
    m_win->mRes->setCursorPosition({ 1, 2 });
    turnTo(0);
    turnTo(2);
    QCOMPARE(m_win->mRes->cursorPosition(), (MemoPos { 1, 2 }));
}

void TestWindow::nonAsciiSurvivesMemoToResult()
{
    m_win->mXML->setText(
        QString::fromUtf8("<?xml version='1.0' encoding='ISO-8859-1'?><r>\xc3\xb5\xc3\xa4\xc3\xb6\xc3\xbc "
                          "\xc5\xa1\xc5\xbe \xe2\x82\xac \xf0\x9f\x98\x80</r>"));
    m_win->mXSL->setText(
        stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='r'/></xsl:template>"));
    turnTo(2);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(m_win->mRes->text(),
        QString::fromUtf8("\xc3\xb5\xc3\xa4\xc3\xb6\xc3\xbc \xc5\xa1\xc5\xbe \xe2\x82\xac \xf0\x9f\x98\x80"));
}

void TestWindow::loadXmlEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("memo");

    const QString body = QString::fromUtf8("<r a=\"\xc3\xa4\">\r\n  <t>\xc3\xb5\xc5\xa1</t>\r\n</r>\r\n");
    QTest::newRow("no declaration, non-ASCII text")
        << QByteArray("<r a='\xc3\xa4'>\n\t<t>\xc3\xb5\xc5\xa1</t>\n</r>") << body;
    QTest::newRow("ISO-8859-1 declared")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<r a='\xe4'><t>\xf5</t></r>")
        << QString::fromUtf8(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r a=\"\xc3\xa4\">\r\n  <t>\xc3\xb5</t>\r\n</r>\r\n");
    QTest::newRow("windows-1257 declared")
        << QByteArray("<?xml version='1.0' encoding='windows-1257'?><r a='\xe4'><t>\xf5\xf0</t></r>")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + body;
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 with BOM") << QByteArray(toUtf16(
        QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a='\xc3\xa4'><t>\xc3\xb5\xc5\xa1</t></r>")))
                                     << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + body;
}

void TestWindow::loadXmlEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, memo);
    const QString path = m_dir->filePath(QStringLiteral("doc.xml"));
    writeFile(path, bytes);
    answerPrompts({ path });
    m_win->bbtnLoadXMLClick();
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'|')));
    QCOMPARE(m_prompts.size(), 1);
    QCOMPARE(m_prompts[0].title, QStringLiteral("Ava XML fail"));
    QCOMPARE(m_prompts[0].filter, QStringLiteral("*.xml"));
    QCOMPARE(m_prompts[0].defaultExtension, QStringLiteral(".xml"));
    QVERIFY(!m_prompts[0].save);
    QCOMPARE(m_win->mXML->text(), memo);
    QVERIFY(m_win->XMLDoc.active());
    QCOMPARE(m_win->XMLDoc.fileName(), path);

    // The memo transforms to what the file itself gives.
    m_win->mXSL->setText(stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of "
                                    "select='r/@a'/>|<xsl:value-of select='r/t'/></xsl:template>"));
    turnTo(2);
    QVERIFY(m_win->mRes->text().startsWith(QString::fromUtf8("\xc3\xa4|\xc3\xb5")));
    // The source file is untouched by loading, the pages and releasing.
    m_win->XMLDoc.setActive(false);
    QCOMPARE(readFile(path), bytes);
}

void TestWindow::loadXmlReloadsChangedFile()
{
    const QString path = m_dir->filePath(QStringLiteral("a.xml"));
    writeFile(path, "<r>one</r>");
    answerPrompts({ path, path });
    m_win->bbtnLoadXMLClick();
    QCOMPARE(m_win->mXML->text(), QStringLiteral("<r>one</r>\r\n"));
    writeFile(path, "<r>two</r>");
    m_win->bbtnLoadXMLClick();
    QCOMPARE(m_win->mXML->text(), QStringLiteral("<r>two</r>\r\n"));
}

void TestWindow::loadXmlFailureKeepsMemo()
{
    const QString good = m_dir->filePath(QStringLiteral("good.xml"));
    const QString bad = m_dir->filePath(QStringLiteral("bad.xml"));
    writeFile(good, "<r/>");
    writeFile(bad, "<r>\n<x></r>");
    answerPrompts({ good, bad });
    m_win->bbtnLoadXMLClick();
    m_win->bbtnLoadXMLClick();
    QCOMPARE(m_boxes.size(), 1);
    QVERIFY(m_boxes[0].contains(QStringLiteral("\r\nLine: 2\r\n<x></r>")));
    QCOMPARE(m_win->mXML->text(), QStringLiteral("<r/>\r\n"));
    QVERIFY(!m_win->XMLDoc.active());
    QCOMPARE(readFile(bad), QByteArray("<r>\n<x></r>"));
}

void TestWindow::cancelAndMissingNamesChangeNothing()
{
    m_win->mXML->setText(QStringLiteral("keep"));
    m_win->mXSL->setText(QStringLiteral("keep too"));
    const QString missing = m_dir->filePath(QStringLiteral("missing.xml"));
    answerPrompts({ QString(), missing, m_dir->path() });
    m_win->bbtnLoadXMLClick();
    m_win->bbtnLoadXMLClick();
    m_win->bbtnLoadXMLClick();
    answerPrompts({ QString(), missing, m_dir->path() });
    m_win->bbtnLoadXSLClick();
    m_win->bbtnLoadXSLClick();
    m_win->bbtnLoadXSLClick();
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(m_win->mXML->text(), QStringLiteral("keep"));
    QCOMPARE(m_win->mXSL->text(), QStringLiteral("keep too"));
    QVERIFY(!m_win->XMLDoc.active());
}

void TestWindow::loadXslFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("memo");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf<x>\xc3\xa4</x>")
                                    << QString::fromUtf8("<x>\xc3\xa4</x>");
    QTest::newRow("LF-only lines") << QByteArray("<x>\n<y/>\n</x>") << QStringLiteral("<x>\n<y/>\n</x>");
    QTest::newRow("CR LF lines") << QByteArray("<x>\r\n</x>\r\n") << QStringLiteral("<x>\r\n</x>\r\n");
    QTest::newRow("declared single-byte encoding, declaration kept")
        << QByteArray("<?xml version='1.0' encoding='windows-1257'?><x>\xf5</x>")
        << QString::fromUtf8("<?xml version='1.0' encoding='windows-1257'?><x>\xc3\xb5</x>");
}

void TestWindow::loadXslFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, memo);
    const QString path = m_dir->filePath(QStringLiteral("s.xsl"));
    writeFile(path, bytes);
    answerPrompts({ path });
    m_win->bbtnLoadXSLClick();
    QCOMPARE(m_prompts.value(0).title, QStringLiteral("Ava XSL fail"));
    QCOMPARE(m_prompts.value(0).filter, QStringLiteral("*.xsl"));
    QCOMPARE(m_prompts.value(0).defaultExtension, QStringLiteral(".xsl"));
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(m_win->mXSL->text(), memo);
}

void TestWindow::loadXslUnreadable()
{
    // Root reads every ordinary file; this write-only kernel setting refuses even root.
    QString path = QStringLiteral("/proc/sys/vm/compact_memory");
    if (::geteuid() != 0 || !QFile::exists(path)) {
        path = m_dir->filePath(QStringLiteral("locked.xsl"));
        writeFile(path, "<x/>");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
    }
    m_win->mXSL->setText(QStringLiteral("keep"));
    answerPrompts({ path });
    m_win->bbtnLoadXSLClick();
    QCOMPARE(m_boxes.value(0), QStringLiteral("Cannot open file \"%1\". Permission denied.").arg(path));
    QCOMPARE(m_win->mXSL->text(), QStringLiteral("keep"));
}

void TestWindow::refreshFromDocument()
{
    m_win->mXML->setText(QStringLiteral("typed"));
    m_win->bbtnVormindaClick();
    QCOMPARE(m_win->mXML->text(), QString());
    const QString path = m_dir->filePath(QStringLiteral("a.xml"));
    writeFile(path, "<r><i>1</i></r>");
    answerPrompts({ path });
    m_win->bbtnLoadXMLClick();
    const QString loaded = m_win->mXML->text();
    m_win->mXML->setText(QStringLiteral("edited"));
    m_win->bbtnVormindaClick();
    QCOMPARE(m_win->mXML->text(), loaded);
}

void TestWindow::importResolvesBesideLoadedStylesheet()
{
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("sheets")));
    const QString folder = m_dir->filePath(QStringLiteral("sheets"));
    writeFile(folder + QStringLiteral("/lib.xsl"),
        (kXslHead + "<xsl:template name='t'>imported</xsl:template></xsl:stylesheet>"));
    writeFile(folder + QStringLiteral("/main.xsl"),
        kXslHead
            + "<xsl:include href='lib.xsl'/><xsl:output method='text'/><xsl:template match='/'><xsl:call-template "
              "name='t'/></xsl:template></xsl:stylesheet>");
    answerPrompts({ folder + QStringLiteral("/main.xsl") });
    m_win->bbtnLoadXSLClick();
    m_win->mXML->setText(QStringLiteral("<r/>"));
    turnTo(2);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(m_win->mRes->text(), QStringLiteral("imported"));
}

SULVANA_WINDOW_TEST_MAIN(TestWindow)
#include "tst_window_main.moc"
