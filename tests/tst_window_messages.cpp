// The messages strip below mRes and the caret on a failing instruction: what page "Tulemus"
// shows of a stylesheet's xsl:message texts and of a failure while running.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/MessageStrip.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

using namespace sulvana;

namespace {

const QByteArray kModule
    = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
      "<xsl:template match='i'><xsl:message>in module</xsl:message></xsl:template>\n"
      "<xsl:template name='fails'><xsl:value-of select='f:none()' xmlns:f='urn:f'/></xsl:template>\n"
      "</xsl:stylesheet>\n";

} // namespace

class TestWindowMessages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void strip_data();
    void strip();
    void runWithoutMessagesRemovesStrip();
    void floodKeepsFirstOnes();
    void failingInstructionGetsCaret_data();
    void failingInstructionGetsCaret();
    void errorLostBehindMessages();
    void failureIsFirstEntry_data();
    void failureIsFirstEntry();

private:
    // mXSL from a file of the folder (its address resolves the import), the module beside it.
    void loadStylesheet(const QByteArray &text);
    MessageStrip *bar() const { return m_fx.win()->MessageStrip1; }

    WindowFixture m_fx;
};

void TestWindowMessages::init()
{
    QVERIFY(m_fx.start());
    m_fx.win()->mXML->setText(QStringLiteral("<r><i>a</i><i>b</i></r>"));
}

void TestWindowMessages::cleanup()
{
    m_fx.stop();
}

void TestWindowMessages::loadStylesheet(const QByteArray &text)
{
    QVERIFY(writeFile(m_fx.path(QStringLiteral("mod.xsl")), kModule));
    QVERIFY(writeFile(m_fx.path(QStringLiteral("main.xsl")), text));
    m_fx.answerPrompts({ m_fx.path(QStringLiteral("main.xsl")) });
    m_fx.win()->bbtnLoadXSLClick();
    QCOMPARE(m_fx.win()->stylesheetBase(), m_fx.path(QStringLiteral("main.xsl")));
}

void TestWindowMessages::strip_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("imports");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("activated"); // the entry activated
    QTest::addColumn<int>("caretLine"); // mXSL's caret line (1-based) after it; 0: no page turn

    QTest::newRow("none") << QByteArray("<out/>") << false << QStringList() << -1 << 0;
    QTest::newRow("one") << QByteArray("<xsl:message>hello</xsl:message><out/>") << false
                         << QStringList { QStringLiteral("hello  [rida 4]") } << 0 << 4;
    QTest::newRow("many, the last activated")
        << QByteArray("<xsl:message>first</xsl:message>\n<xsl:for-each select='//i'>\n"
                      "<xsl:message><xsl:value-of select='.'/></xsl:message>\n</xsl:for-each>")
        << false
        << QStringList { QStringLiteral("first  [rida 4]"), QStringLiteral("a  [rida 6]"),
               QStringLiteral("b  [rida 6]") }
        << 2 << 6;
    QTest::newRow("a text that looks like a placeholder")
        << QByteArray("<xsl:message>50%2 of %1</xsl:message><out/>") << false
        << QStringList { QStringLiteral("50%2 of %1  [rida 4]") } << 0 << 4;
    QTest::newRow("terminate") << QByteArray("<out/>\n<xsl:message terminate='yes'>stop</xsl:message>") << false
                               << QStringList { QStringLiteral(
                                                    "XSL fail, rida 5: Teisendus peatati (xsl:message terminate)"),
                                      QStringLiteral("stop  [rida 5]") }
                               << 1 << 5;
    QTest::newRow("inside an imported module: no page turn")
        << QByteArray("<xsl:apply-templates select='//i'/>") << true
        << QStringList { QStringLiteral("in module  [mod.xsl, rida 2]"),
               QStringLiteral("in module  [mod.xsl, rida 2]") }
        << 0 << 0;
}

// The strip shows the messages of the run; Enter on an entry of the main stylesheet turns to
// page "XSL fail" with mXSL's caret on its line. mRes is the result as without the strip.
void TestWindowMessages::strip()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, imports);
    QFETCH(QStringList, entries);
    QFETCH(int, activated);
    QFETCH(int, caretLine);
    loadStylesheet(numberedStylesheet(body, imports));
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.boxes.isEmpty());
    QCOMPARE(bar()->isVisible(), !entries.isEmpty());
    if (entries.isEmpty()) {
        QVERIFY(m_fx.win()->mRes->text().contains(QStringLiteral("<out/>")));
        return;
    }
    const bool failed = entries.first().startsWith(QStringLiteral("XSL fail, rida "));
    QCOMPARE(bar()->heading()->text(),
        failed ? QStringLiteral("Viga; teated: %1").arg(entries.size() - 1)
               : QStringLiteral("Teated: %1").arg(entries.size()));
    QStringList shown;
    for (int i = 0; i < bar()->list()->count(); ++i)
        shown << bar()->list()->item(i)->text();
    QCOMPARE(shown, entries);
    QCOMPARE(bar()->list()->accessibleName(), QStringLiteral("Teated"));
    // Tab from mRes reaches the list.
    m_fx.win()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fx.win()));
    m_fx.win()->mRes->setFocus();
    QTest::keyClick(m_fx.win()->mRes, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(bar()->list()));

    m_fx.win()->mXSL->setCursorPosition({ 0, 0 });
    bar()->list()->setFocus();
    bar()->list()->setCurrentRow(activated);
    QTest::keyClick(bar()->list(), Qt::Key_Return);
    if (caretLine == 0) {
        QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageResult);
        QCOMPARE(m_fx.win()->mXSL->cursorPosition().line, 0);
    } else {
        QCOMPARE(m_fx.win()->pcLehed->currentIndex(), TfXMLMain::PageStylesheet);
        QCOMPARE(m_fx.win()->mXSL->cursorPosition().line, caretLine - 1);
    }
}

void TestWindowMessages::runWithoutMessagesRemovesStrip()
{
    m_fx.win()->mXSL->setText(QString::fromUtf8(numberedStylesheet("<xsl:message>said</xsl:message><a/>")));
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(bar()->isVisible());
    m_fx.turnTo(TfXMLMain::PageSource);
    m_fx.win()->mXSL->setText(QString::fromUtf8(numberedStylesheet("<a/>")));
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(!bar()->isVisible());
    QCOMPARE(bar()->list()->count(), 0);
}

void TestWindowMessages::floodKeepsFirstOnes()
{
    constexpr int count = 10050;
    QString source = QStringLiteral("<r>");
    for (int i = 0; i < count; ++i)
        source += QStringLiteral("<i>%1</i>").arg(i);
    m_fx.win()->mXML->setText(source + QStringLiteral("</r>"));
    m_fx.win()->mXSL->setText(QString::fromUtf8(numberedStylesheet(
        "<xsl:for-each select='//i'><xsl:message><xsl:value-of select='.'/></xsl:message></xsl:for-each>")));
    m_fx.turnTo(TfXMLMain::PageResult);
    QCOMPARE(bar()->heading()->text(), QStringLiteral("Teated: 10050"));
    QListWidget *list = bar()->list();
    QCOMPARE(list->count(), 10001);
    QCOMPARE(list->item(9999)->text(), QStringLiteral("9999  [rida 4]"));
    QVERIFY(list->item(10000)->text().contains(QStringLiteral("veel 50 teadet")));
}

void TestWindowMessages::failingInstructionGetsCaret_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("caretLine"); // 1-based; 0: the caret stays
    QTest::addColumn<QString>("names"); // what mRes names

    QTest::newRow("unknown function") << QByteArray("<a/>\n<b/>\n<xsl:value-of select='f:none()' xmlns:f='urn:f'/>")
                                      << 6 << QStringLiteral("Unregistered function");
    QTest::newRow("undeclared variable") << QByteArray("<a/>\n<xsl:copy-of select='$nowhere'/>") << 5
                                         << QStringLiteral("nowhere");
    QTest::newRow("terminate") << QByteArray("<xsl:message terminate='yes'>bye</xsl:message>") << 4
                               << QStringLiteral("bye");
    QTest::newRow("in the imported module")
        << QByteArray("<xsl:call-template name='fails'/>") << 0 << QStringLiteral("mod.xsl line 3");
}

// After the failure is shown in mRes, mXSL's caret stands on the failing instruction's line,
// as after a parse error; a failure inside a module only names it.
void TestWindowMessages::failingInstructionGetsCaret()
{
    QFETCH(QByteArray, body);
    QFETCH(int, caretLine);
    QFETCH(QString, names);
    loadStylesheet(numberedStylesheet(body, true));
    m_fx.win()->mXSL->setCursorPosition({ 1, 3 });
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.boxes.isEmpty());
    QVERIFY2(m_fx.win()->mRes->text().contains(names), qPrintable(m_fx.win()->mRes->text()));
    const MemoPos expected = caretLine ? MemoPos { caretLine - 1, 0 } : MemoPos { 1, 3 };
    QCOMPARE(m_fx.win()->mXSL->cursorPosition(), expected);
}

// mRes held every earlier message before the error, up to 64 KB, so that after a flood the error
// was not there at all. The strip has the messages; mRes the error alone, the caret its line.
void TestWindowMessages::errorLostBehindMessages()
{
    constexpr int count = 20000;
    QString source = QStringLiteral("<r>");
    for (int i = 0; i < count; ++i)
        source += QStringLiteral("<i>%1</i>").arg(i);
    m_fx.win()->mXML->setText(source + QStringLiteral("</r>"));
    m_fx.win()->mXSL->setText(QString::fromUtf8(
        numberedStylesheet("<xsl:for-each select='//i'><xsl:message><xsl:value-of select='.'/></xsl:message>"
                           "</xsl:for-each>\n<xsl:value-of select='f:none()' xmlns:f='urn:f'/>")));
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.boxes.isEmpty());
    const QString shown = m_fx.win()->mRes->text();
    QVERIFY2(shown.contains(QStringLiteral("Unregistered function")), qPrintable(shown.left(300)));
    QVERIFY2(!shown.contains(QStringLiteral("19999")) && shown.size() < 1024, qPrintable(shown.left(300)));
    QCOMPARE(bar()->heading()->text(), QStringLiteral("Viga; teated: 20000"));
    QVERIFY2(bar()->list()->item(0)->text().startsWith(QStringLiteral("XSL fail, rida 5: ")),
        qPrintable(bar()->list()->item(0)->text()));
    QCOMPARE(m_fx.win()->mXSL->cursorPosition().line, 4);
}

void TestWindowMessages::failureIsFirstEntry_data()
{
    QTest::addColumn<QByteArray>("xml"); // mXML's text (empty: the usual one)
    QTest::addColumn<QByteArray>("body"); // of main.xsl, which imports mod.xsl
    QTest::addColumn<QString>("xslText"); // null: mXSL as main.xsl gave it, else this text
    QTest::addColumn<QString>("box"); // the error box (empty: none)
    QTest::addColumn<QString>("entry"); // the strip's first entry
    QTest::addColumn<int>("page"); // after activating it
    QTest::addColumn<int>("caretLine"); // 1-based, in the page's memo; 0: no memo

    const QByteArray fine = "<xsl:apply-templates select='//i'/>";
    QTest::newRow("parse error in mXML")
        << QByteArray("<r>\n<i>a</i>\n<i>b</r>") << fine << QString()
        << QStringLiteral("XML lähtefail, rida 3: Algus- ja lõpumärgend ei sobi: i (rida 3) ja r\r\n<i>b</r>.")
        << QStringLiteral("XML lähtefail, rida 3: Algus- ja lõpumärgend ei sobi: i (rida 3) ja r")
        << int(TfXMLMain::PageSource) << 3;
    QTest::newRow("parse error in mXSL")
        << QByteArray() << fine << QStringLiteral("<s>\n<a>\n</b>")
        << QStringLiteral("XSL fail, rida 3: Algus- ja lõpumärgend ei sobi: a (rida 2) ja b\r\n</b>.")
        << QStringLiteral("XSL fail, rida 3: Algus- ja lõpumärgend ei sobi: a (rida 2) ja b")
        << int(TfXMLMain::PageStylesheet) << 3;
    QTest::newRow("empty XSL memo") << QByteArray() << fine << QStringLiteral("") << QStringLiteral("XSL fail on tühi.")
                                    << QStringLiteral("XSL fail on tühi") << int(TfXMLMain::PageStylesheet) << 1;
    QTest::newRow("XSL compile error") << QByteArray() << QByteArray("<a/>\n<xsl:value-of select='f:('/>") << QString()
                                       << QString()
                                       << QStringLiteral("XSL fail, rida 5: Vigane avaldis; xsl:value-of: valiku "
                                                         "avaldist 'f:(' ei õnnestunud kompileerida")
                                       << int(TfXMLMain::PageStylesheet) << 5;
    QTest::newRow("runtime error") << QByteArray()
                                   << QByteArray("<a/>\n<b/>\n<xsl:value-of select='f:none()' xmlns:f='urn:f'/>")
                                   << QString() << QString()
                                   << QStringLiteral("XSL fail, rida 6: XPath: funktsiooni none ei leitud; Tundmatu "
                                                     "funktsioon; XPathi avaldis ei andnud tulemust")
                                   << int(TfXMLMain::PageStylesheet) << 6;
    // A module is not in a memo: its entry names it and opens nothing.
    QTest::newRow("runtime error in the imported module")
        << QByteArray() << QByteArray("<xsl:call-template name='fails'/>") << QString() << QString()
        << QStringLiteral("mod.xsl, rida 3: XPath: funktsiooni none ei leitud; Tundmatu funktsioon")
        << int(TfXMLMain::PageResult) << 0;
    QTest::newRow("terminate") << QByteArray() << QByteArray("<a/>\n<xsl:message terminate='yes'>stop</xsl:message>")
                               << QString() << QString()
                               << QStringLiteral("XSL fail, rida 5: Teisendus peatati (xsl:message terminate)")
                               << int(TfXMLMain::PageStylesheet) << 5;
}

// Every failure of page "Tulemus" is the strip's first entry, which takes the caret to its line
// in its memo; after the box of a memo's parse error the caret is there already.
void TestWindowMessages::failureIsFirstEntry()
{
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, body);
    QFETCH(QString, xslText);
    QFETCH(QString, box);
    QFETCH(QString, entry);
    QFETCH(int, page);
    QFETCH(int, caretLine);
    loadStylesheet(numberedStylesheet(body, true));
    if (!xml.isEmpty())
        m_fx.win()->mXML->setUtf8Text(xml);
    if (!xslText.isNull())
        m_fx.win()->mXSL->setText(xslText);
    TfXMLMain *win = m_fx.win();
    Memo *memo = page == TfXMLMain::PageSource ? win->mXML : win->mXSL;
    m_fx.turnTo(TfXMLMain::PageResult);
    QCOMPARE(m_fx.boxes, box.isEmpty() ? QStringList() : QStringList { box });
    if (!box.isEmpty()) {
        QCOMPARE(win->pcLehed->currentIndex(), page);
        QCOMPARE(memo->cursorPosition(), (MemoPos { caretLine - 1, 0 }));
    }
    QVERIFY(bar()->list()->count() > 0);
    QListWidgetItem *first = bar()->list()->item(0);
    QVERIFY2(first->text().startsWith(entry), qPrintable(first->text()));
    QVERIFY2(!first->text().contains(QStringLiteral("error")), qPrintable(first->text()));

    // Activated with the caret elsewhere and (after a box) the other memo's page shown, since
    // turning to page "Tulemus" would run it again.
    if (!box.isEmpty())
        win->pcLehed->setCurrentIndex(
            page == TfXMLMain::PageSource ? TfXMLMain::PageStylesheet : TfXMLMain::PageSource);
    QCoreApplication::processEvents();
    win->mXML->setCursorPosition({ 0, 0 });
    win->mXSL->setCursorPosition({ 0, 0 });
    emit bar()->list()->itemActivated(first);
    QCOMPARE(win->pcLehed->currentIndex(), page);
    if (caretLine > 0)
        QCOMPARE(memo->cursorPosition(), (MemoPos { caretLine - 1, 0 }));
    else
        QCOMPARE(win->mXSL->cursorPosition(), (MemoPos { 0, 0 }));
}

SULVANA_WINDOW_TEST_MAIN(TestWindowMessages)
#include "tst_window_messages.moc"
