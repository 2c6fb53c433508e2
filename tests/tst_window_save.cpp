// Saving the memos: Ctrl+S to the file a memo came from, Ctrl+Shift+S and "Salvesta nimega…" to a
// name asked for, the page tab's mark of edits not saved, "Salvesta muudatused?" on closing, and
// the rendered page, printed or saved, showing the result of the memos as they are.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "WriteFaults.h"

#include "app/BrowserView.h"
#include "app/PageEngine.h"
#include "app/SavePrompt.h"
#include "app/SourceWatch.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

using namespace sulvana;

namespace {

const QString kXmlCaption = QStringLiteral("XML l\u00e4htefail");
const QString kXslCaption = QStringLiteral("XSL fail");
const QString kMark = QStringLiteral(" \u2022");

const QByteArray kSource = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r v=\"\xc3\xb5un\"/>\n";

// HTML with the parameter p and the source's attribute; its line ends of all three kinds, kept
// by the memo and by a save.
QByteArray pageStylesheet(const QByteArray &word = "Leht")
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\r\n"
           "<xsl:output method='html'/>\n"
           "<xsl:param name='p' select=\"'vaikimisi'\"/>\r"
           "<xsl:template match='/'><html><body><p>"
        + word
        + ": <xsl:value-of select='$p'/>, <xsl:value-of select='/r/@v'/></p></body></html></xsl:template>\r\n"
          "</xsl:stylesheet>\r\n";
}

QByteArray pdfText(const QString &file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), { file, QStringLiteral("-") });
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

class TestWindowSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveToItsFile_data();
    void saveToItsFile();
    void saveAsAsks_data();
    void saveAsAsks();
    void memoOfNoFileAsks_data();
    void memoOfNoFileAsks();
    void closeAsks_data();
    void closeAsks();
    void failedSaveKeepsFileAndEdits_data();
    void failedSaveKeepsFileAndEdits();
    void packedSourceSavedAsXml_data();
    void packedSourceSavedAsXml();
    void pageShowsCurrentResult_data();
    void pageShowsCurrentResult();
    void printedAndSavedPageIsCurrent_data();
    void printedAndSavedPageIsCurrent();
    void backInHistoryMarksOnlyWhatWasEdited();
    void savedInTheDeclaredEncoding_data();
    void savedInTheDeclaredEncoding();

private:
    TfXMLMain *win() const { return m_fx.win(); }
    QString file(const char *name) const { return m_fx.path(QString::fromLatin1(name)); }
    // source.xml and leht.xsl written and loaded through their buttons.
    bool loadFiles();
    Memo *memo(const QString &which) const { return which == u"xml" ? win()->mXML : win()->mXSL; }
    int pageOf(const QString &which) const
    {
        return which == u"xml" ? TfXMLMain::PageSource : TfXMLMain::PageStylesheet;
    }
    QString caption(const QString &which) const { return which == u"xml" ? kXmlCaption : kXslCaption; }
    QString tab(const QString &which) const { return win()->pcLehed->tabText(pageOf(which)); }
    // An edit as the user types it, at the start of the memo's second line.
    void edit(Memo *memo, const QByteArray &text = "<!-- muudetud \xc3\xa4 -->\n");
    // A key on the active window, with the focus in widget; the command it starts is run.
    void keyInto(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers);
    // As a screen reader: the memo's menu shown through its accessible action, the entry pressed.
    void pressMenuEntry(Memo *memo, const QString &name);
    void runQueued() { QCoreApplication::sendPostedEvents(win(), QEvent::MetaCall); }
    // The stylesheet's parameter p given through "Parameetrid…".
    void giveParam(const QByteArray &value);
    QString bodyText() const { return win()->wbHTML->document().bodyText; }

    WindowFixture m_fx;
};

void TestWindowSave::init()
{
    QVERIFY(m_fx.start());
}

void TestWindowSave::cleanup()
{
    m_fx.stop();
}

bool TestWindowSave::loadFiles()
{
    if (!writeFile(file("source.xml"), kSource) || !writeFile(file("leht.xsl"), pageStylesheet()))
        return false;
    m_fx.answerPrompts({ file("source.xml"), file("leht.xsl") });
    win()->bbtnLoadXMLClick();
    win()->bbtnLoadXSLClick();
    return m_fx.boxes.isEmpty() && win()->sourceFile() == file("source.xml")
        && win()->stylesheetBase() == file("leht.xsl");
}

void TestWindowSave::edit(Memo *memo, const QByteArray &text)
{
    memo->replaceRange({ 1, 0 }, { 1, 0 }, text);
}

void TestWindowSave::keyInto(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    win()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win()));
    widget->setFocus();
    QTest::keyClick(widget, key, modifiers);
    runQueued();
}

void TestWindowSave::pressMenuEntry(Memo *memo, const QString &name)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(memo);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAccessibleInterface *items = QAccessible::queryAccessibleInterface(menu);
    QAccessibleInterface *entry = nullptr;
    for (int i = 0; i < items->childCount() && !entry; ++i) {
        if (items->child(i)->text(QAccessible::Name) == name)
            entry = items->child(i);
    }
    QVERIFY2(entry && entry->actionInterface(), qPrintable(name));
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    if (menu->isVisible())
        menu->close();
    runQueued();
}

void TestWindowSave::giveParam(const QByteArray &value)
{
    m_fx.paramsAnswer = StylesheetParams { { "p", value } };
    const qsizetype asked = m_fx.paramsRequests.size();
    win()->miParams->trigger();
    runQueued();
    QCOMPARE(m_fx.paramsRequests.size(), asked + 1);
}

// Ctrl+S writes the memo's text byte for byte over its file, asking nothing; the mark goes, the
// watch does not take the save for another editor's, and F5 reads the file again since the memo
// is no longer edited.
void TestWindowSave::saveToItsFile_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("how");

    QTest::newRow("XML memo, Ctrl+S in it") << QStringLiteral("xml") << QStringLiteral("key");
    QTest::newRow("XSL memo, Ctrl+S in it") << QStringLiteral("xsl") << QStringLiteral("key");
    QTest::newRow("XSL page, Ctrl+S on its tab") << QStringLiteral("xsl") << QStringLiteral("tab");
    QTest::newRow("XML memo, Salvesta, accessible press") << QStringLiteral("xml") << QStringLiteral("menu");
    QTest::newRow("XSL memo, Salvesta, accessible press") << QStringLiteral("xsl") << QStringLiteral("menu");
}

void TestWindowSave::saveToItsFile()
{
    QFETCH(QString, which);
    QFETCH(QString, how);
    QVERIFY(loadFiles());
    Memo *edited = memo(which);
    const QString other = which == u"xml" ? QStringLiteral("xsl") : QStringLiteral("xml");
    const QString path = which == u"xml" ? file("source.xml") : file("leht.xsl");
    const QByteArray otherBytes = readFile(other == u"xml" ? file("source.xml") : file("leht.xsl"));
    win()->pcLehed->setCurrentIndex(pageOf(which));
    runQueued();
    QCOMPARE(tab(which), caption(which));
    edit(edited);
    QCOMPARE(tab(which), caption(which) + kMark);
    QCOMPARE(tab(other), caption(other));
    // A screen reader finds the page by its name and hears the mark as the tab's description.
    QAccessibleInterface *tabs = QAccessible::queryAccessibleInterface(win()->pcLehed->tabBar());
    QVERIFY(tabs && tabs->child(pageOf(which)));
    QCOMPARE(tabs->child(pageOf(which))->text(QAccessible::Name), caption(which));
    QCOMPARE(tabs->child(pageOf(which))->text(QAccessible::Description), QStringLiteral("Muudatused on salvestamata"));

    if (how == u"key")
        keyInto(edited, Qt::Key_S, Qt::ControlModifier);
    else if (how == u"tab")
        keyInto(win()->pcLehed->tabBar(), Qt::Key_S, Qt::ControlModifier);
    else
        pressMenuEntry(edited, QStringLiteral("Salvesta"));
    QVERIFY(!QTest::currentTestFailed());

    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(m_fx.prompts.size(), 2); // the two loads
    QCOMPARE(readFile(path), edited->utf8Text());
    QCOMPARE(readFile(other == u"xml" ? file("source.xml") : file("leht.xsl")), otherBytes);
    QCOMPARE(tab(which), caption(which));
    QCOMPARE(tabs->child(pageOf(which))->text(QAccessible::Description), QString());
    QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("leht.xsl"), QStringLiteral("source.xml") }));
    // Our own save is not told of as a change on disk.
    const QString said = win()->StatusBar1->currentMessage();
    QVERIFY2(said.startsWith(QStringLiteral("Salvestatud")), qPrintable(said));
    QTest::qWait(SourceWatch::kSettleMs * 4);
    QCOMPARE(win()->StatusBar1->currentMessage(), said);

    // Another editor's change: F5 reads it into the memo, which holds no edits now.
    QByteArray changed = which == u"xml" ? QByteArray(kSource).replace("\xc3\xb5un", "pirn") : pageStylesheet("Uus");
    QVERIFY(writeFile(path, changed));
    win()->actReload->trigger();
    runQueued();
    QCOMPARE(m_fx.boxes, QStringList());
    if (which == u"xml")
        QCOMPARE(edited->text(), shownText(path));
    else
        QCOMPARE(edited->utf8Text(), changed);
    QCOMPARE(tab(which), caption(which));
}

// Ctrl+Shift+S and "Salvesta nimega…" ask, starting at the memo's file; cancelled, nothing is
// written and the edits stay marked. Saved, the memo belongs to the new file, which Ctrl+S then
// writes without asking; the old file is left as it was.
void TestWindowSave::saveAsAsks_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("how");

    QTest::newRow("XML memo, Ctrl+Shift+S") << QStringLiteral("xml") << QStringLiteral("key");
    QTest::newRow("XSL memo, Ctrl+Shift+S") << QStringLiteral("xsl") << QStringLiteral("key");
    QTest::newRow("XML memo, Salvesta nimega, accessible press") << QStringLiteral("xml") << QStringLiteral("menu");
    QTest::newRow("XSL memo, Salvesta nimega, accessible press") << QStringLiteral("xsl") << QStringLiteral("menu");
}

void TestWindowSave::saveAsAsks()
{
    QFETCH(QString, which);
    QFETCH(QString, how);
    QVERIFY(loadFiles());
    const bool xml = which == u"xml";
    Memo *edited = memo(which);
    const QString old = xml ? file("source.xml") : file("leht.xsl");
    const QByteArray oldBytes = readFile(old);
    const QString copy = xml ? file("koopia.xml") : file("koopia.xsl");
    win()->pcLehed->setCurrentIndex(pageOf(which));
    runQueued();
    edit(edited);
    m_fx.prompts.clear();
    const auto saveAs = [&] {
        if (how == u"key")
            keyInto(edited, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        else
            pressMenuEntry(edited, QStringLiteral("Salvesta nimega\u2026"));
    };

    saveAs(); // cancelled
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(m_fx.prompts.size(), 1);
    const FilePromptRequest &asked = m_fx.prompts.first();
    QCOMPARE(asked.title, xml ? QStringLiteral("Salvesta XML fail") : QStringLiteral("Salvesta XSL fail"));
    QCOMPARE(asked.filter, xml ? QStringLiteral("*.xml") : QStringLiteral("*.xsl *.xslt"));
    QCOMPARE(asked.defaultExtension, xml ? QStringLiteral(".xml") : QStringLiteral(".xsl"));
    QVERIFY(asked.save);
    QCOMPARE(asked.suggestedFile, old);
    QCOMPARE(readFile(old), oldBytes);
    QCOMPARE(tab(which), caption(which) + kMark);

    m_fx.answerPrompts({ copy });
    saveAs();
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(readFile(copy), edited->utf8Text());
    QCOMPARE(readFile(old), oldBytes);
    QCOMPARE(tab(which), caption(which));
    QCOMPARE(xml ? win()->sourceFile() : win()->stylesheetBase(), copy);

    edit(edited, "<!-- veel -->\n");
    QCOMPARE(tab(which), caption(which) + kMark);
    keyInto(edited, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_fx.prompts.size(), 2);
    QCOMPARE(readFile(copy), edited->utf8Text());
    QCOMPARE(readFile(old), oldBytes);
}

// A memo typed into without a file: typed and emptied again it holds nothing to keep; with text,
// Ctrl+S asks for a name (cancelled: nothing written, still marked), then saves to it.
void TestWindowSave::memoOfNoFileAsks_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("XML memo") << QStringLiteral("xml");
    QTest::newRow("XSL memo") << QStringLiteral("xsl");
}

void TestWindowSave::memoOfNoFileAsks()
{
    QFETCH(QString, which);
    Memo *typed = memo(which);
    win()->pcLehed->setCurrentIndex(pageOf(which));
    runQueued();
    win()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(win()));
    typed->setFocus();
    QTest::keyClicks(typed, QStringLiteral("x"));
    QCOMPARE(tab(which), caption(which) + kMark);
    QTest::keyClick(typed, Qt::Key_Backspace);
    QCOMPARE(tab(which), caption(which));

    QTest::keyClicks(typed, QStringLiteral("<a>b</a>"));
    QTest::keyClick(typed, Qt::Key_Return);
    keyInto(typed, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_fx.prompts.size(), 1);
    QVERIFY(m_fx.prompts.first().save);
    QVERIFY(m_fx.prompts.first().suggestedFile.isEmpty());
    QCOMPARE(tab(which), caption(which) + kMark);
    QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files | QDir::Hidden), QStringList());

    const QString name = file("uus.txt");
    m_fx.answerPrompts({ name });
    keyInto(typed, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_fx.prompts.size(), 2);
    QCOMPARE(readFile(name), QByteArray("<a>b</a>\n"));
    QCOMPARE(tab(which), caption(which));
    QCOMPARE(m_fx.boxes, QStringList());
}

// Closing: nothing edited closes without a word; edits ask, naming the memos. Salvesta saves
// each to its file and closes, Ära salvesta closes and leaves the files, Loobu keeps the window
// and the edits; a save whose name prompt is cancelled keeps the window.
void TestWindowSave::closeAsks_data()
{
    QTest::addColumn<QString>("edits"); // memos edited: "", "xsl", "xml xsl", "typed" (mXSL, no file)
    QTest::addColumn<SaveAnswer>("answer");
    QTest::addColumn<QStringList>("asked"); // the memos the question names; empty: not asked
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saves");

    const QStringList xsl { kXslCaption };
    QTest::newRow("nothing edited") << QString() << SaveAnswer::Cancel << QStringList() << true << false;
    QTest::newRow("XSL edited, Salvesta") << QStringLiteral("xsl") << SaveAnswer::Save << xsl << true << true;
    QTest::newRow("both edited, Salvesta")
        << QStringLiteral("xml xsl") << SaveAnswer::Save << QStringList { kXmlCaption, kXslCaption } << true << true;
    QTest::newRow("XSL edited, \u00c4ra salvesta")
        << QStringLiteral("xsl") << SaveAnswer::Discard << xsl << true << false;
    QTest::newRow("XSL edited, Loobu") << QStringLiteral("xsl") << SaveAnswer::Cancel << xsl << false << false;
    QTest::newRow("typed without a file, Salvesta, name prompt cancelled")
        << QStringLiteral("typed") << SaveAnswer::Save << xsl << false << false;
}

void TestWindowSave::closeAsks()
{
    QFETCH(QString, edits);
    QFETCH(SaveAnswer, answer);
    QFETCH(QStringList, asked);
    QFETCH(bool, closes);
    QFETCH(bool, saves);

    if (edits == u"typed") {
        win()->mXSL->replaceRange({ 0, 0 }, { 0, 0 }, "<x/>");
    } else {
        QVERIFY(loadFiles());
        if (edits.contains(u"xml"))
            edit(win()->mXML);
        if (edits.contains(u"xsl"))
            edit(win()->mXSL);
    }
    const QByteArray xmlBytes = readFile(file("source.xml"));
    const QByteArray xslBytes = readFile(file("leht.xsl"));
    const QByteArray xmlText = win()->mXML->utf8Text();
    const QByteArray xslText = win()->mXSL->utf8Text();
    m_fx.prompts.clear();
    m_fx.saveAnswer = answer;

    QCOMPARE(win()->close(), closes);
    QCOMPARE(m_fx.saveQuestions, asked.isEmpty() ? QList<QStringList>() : QList<QStringList> { asked });
    QCOMPARE(win()->isVisible(), !closes);
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(m_fx.prompts.size(), edits == u"typed" ? 1 : 0);
    QCOMPARE(win()->mXML->utf8Text(), xmlText);
    QCOMPARE(win()->mXSL->utf8Text(), xslText);
    if (edits == u"typed")
        return;
    QCOMPARE(readFile(file("source.xml")), saves && edits.contains(u"xml") ? xmlText : xmlBytes);
    QCOMPARE(readFile(file("leht.xsl")), saves ? xslText : xslBytes);
    QCOMPARE(
        tab(QStringLiteral("xsl")), caption(QStringLiteral("xsl")) + (saves || edits.isEmpty() ? QString() : kMark));
}

// A save that fails leaves the file that was there and nothing beside it, tells why, and keeps
// the edits and their mark; closing with Salvesta then keeps the window.
void TestWindowSave::failedSaveKeepsFileAndEdits_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("disk full") << QStringLiteral("full");
    QTest::newRow("close fails") << QStringLiteral("close");
}

void TestWindowSave::failedSaveKeepsFileAndEdits()
{
    QFETCH(QString, fault);
    QVERIFY(loadFiles());
    win()->pcLehed->setCurrentIndex(TfXMLMain::PageStylesheet);
    runQueued();
    edit(win()->mXSL, QByteArray(100000, 'k') + "\n");
    const QByteArray text = win()->mXSL->utf8Text();
    const QByteArray old = readFile(file("leht.xsl"));
    const FullDisk full(4096);
    const FailingClose close(EIO);
    m_fx.writeCalls.target = fault == u"full" ? static_cast<const WriteCalls *>(&full) : &close;
    const auto restore = qScopeGuard([&] { m_fx.writeCalls.target = &systemWriteCalls(); });

    keyInto(win()->mXSL, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_fx.boxes, QStringList { QStringLiteral("Stream write error.") });
    QCOMPARE(readFile(file("leht.xsl")), old);
    QCOMPARE(QDir(m_fx.folder()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("leht.xsl"), QStringLiteral("source.xml") }));
    QCOMPARE(win()->mXSL->utf8Text(), text);
    QCOMPARE(tab(QStringLiteral("xsl")), kXslCaption + kMark);

    m_fx.saveAnswer = SaveAnswer::Save;
    QVERIFY(!win()->close());
    QCOMPARE(m_fx.boxes.size(), 2);
    QVERIFY(win()->isVisible());
    QCOMPARE(readFile(file("leht.xsl")), old);
    QCOMPARE(tab(QStringLiteral("xsl")), kXslCaption + kMark);
}

// A packed source's memo holds the unpacked document: Ctrl+S asks for a name, offering one beside
// the packed file that is not the packed file, and refuses the packed file itself. Saved, the
// memo is that XML file's, which Ctrl+S and F5 then use; the packed file is never written.
void TestWindowSave::packedSourceSavedAsXml_data()
{
    QTest::addColumn<QString>("packedName");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("arve.zml") << QStringLiteral("arve.zml") << QStringLiteral("arve.xml");
    QTest::newRow("arve.xml, packed") << QStringLiteral("arve.xml") << QStringLiteral("arve-lahti.xml");
}

void TestWindowSave::packedSourceSavedAsXml()
{
    QFETCH(QString, packedName);
    QFETCH(QString, suggested);
    const QString packedPath = m_fx.path(packedName);
    const QByteArray packed = packedFile(kSource);
    QVERIFY(writeFile(packedPath, packed));
    win()->cbPacked->setChecked(true);
    m_fx.answerPrompts({ packedPath });
    win()->bbtnLoadXMLClick();
    QCOMPARE(m_fx.boxes, QStringList());
    QVERIFY(win()->mXML->text().contains(QStringLiteral("\u00f5un")));
    edit(win()->mXML);
    m_fx.prompts.clear();

    // The packed file chosen: refused.
    m_fx.answerPrompts({ packedPath });
    keyInto(win()->mXML, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_fx.prompts.size(), 1);
    QCOMPARE(m_fx.prompts.first().suggestedFile, m_fx.path(suggested));
    QCOMPARE(m_fx.boxes.size(), 1);
    QVERIFY2(m_fx.boxes.first().contains(packedPath), qPrintable(m_fx.boxes.first()));
    QCOMPARE(readFile(packedPath), packed);
    QCOMPARE(tab(QStringLiteral("xml")), kXmlCaption + kMark);

    m_fx.answerPrompts({ m_fx.path(suggested) });
    keyInto(win()->mXML, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_fx.prompts.size(), 2);
    QCOMPARE(m_fx.boxes.size(), 1);
    QCOMPARE(readFile(m_fx.path(suggested)), win()->mXML->utf8Text());
    QCOMPARE(readFile(packedPath), packed);
    QCOMPARE(tab(QStringLiteral("xml")), kXmlCaption);

    // Now the XML file's: saved again without asking, read again by F5 as plain XML.
    edit(win()->mXML, "<!-- veel -->\r\n");
    keyInto(win()->mXML, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_fx.prompts.size(), 2);
    QCOMPARE(readFile(m_fx.path(suggested)), win()->mXML->utf8Text());
    win()->actReload->trigger();
    runQueued();
    QCOMPARE(m_fx.boxes.size(), 1);
    QVERIFY(win()->mXML->text().contains(QStringLiteral("veel")));
    QCOMPARE(readFile(packedPath), packed);
}

// The rendered page shows the result of the memos and parameters as they are: made first when
// they changed since mRes was made, not made again when nothing changed, and a result edited by
// hand shown as it stands.
void TestWindowSave::pageShowsCurrentResult_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("transforms"); // page "Tulemus"'s work on the last turn to the page

    QTest::newRow("straight to the page after loading")
        << QStringLiteral("load") << QStringLiteral("Leht: vaikimisi, \u00f5un") << 1;
    QTest::newRow("a parameter's new value") << QStringLiteral("param") << QStringLiteral("Leht: uus, \u00f5un") << 1;
    QTest::newRow("XSL memo edited") << QStringLiteral("xsl") << QStringLiteral("Muudetud: vaikimisi, \u00f5un") << 1;
    QTest::newRow("nothing changed") << QStringLiteral("none") << QStringLiteral("Leht: vaikimisi, \u00f5un") << 0;
    QTest::newRow("result edited by hand, then the XSL memo")
        << QStringLiteral("hand") << QStringLiteral("K\u00e4sitsi") << 0;
}

void TestWindowSave::pageShowsCurrentResult()
{
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(int, transforms);
    QVERIFY(loadFiles());
    if (change != u"load") {
        bool ok = false;
        QVERIFY(m_fx.showPreview(&ok) && ok);
        QCOMPARE(bodyText().trimmed(), QStringLiteral("Leht: vaikimisi, \u00f5un"));
    }
    if (change == u"param")
        giveParam("uus");
    const auto editStylesheet = [&] {
        const QByteArray text = win()->mXSL->utf8Text();
        const qsizetype at = text.indexOf("<p>Leht") + 3;
        win()->mXSL->replaceRange(
            win()->mXSL->document().posOfByte(at), win()->mXSL->document().posOfByte(at + 4), "Muudetud");
    };
    if (change == u"xsl")
        editStylesheet();
    if (change == u"hand") {
        m_fx.turnTo(TfXMLMain::PageResult);
        win()->mRes->replaceRange({ 0, 0 }, win()->mRes->document().end(), "<p>K\xc3\xa4sitsi</p>");
        editStylesheet();
    }
    const QByteArray handMade = win()->mRes->utf8Text();
    int started = 0;
    m_fx.longWorkStarted = [&](WorkControl &) { ++started; };
    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok) && ok);
    QCOMPARE(bodyText().trimmed(), expected);
    QCOMPARE(started, transforms);
    QCOMPARE(m_fx.boxes, QStringList());
    if (change == u"hand")
        QCOMPARE(win()->mRes->utf8Text(), handMade);
}

// Printed, saved as PDF or as text while the page still shows the result of an older parameter
// value: the result is made again first, and the new value is what comes out.
void TestWindowSave::printedAndSavedPageIsCurrent_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Prindi") << QStringLiteral("print");
    QTest::newRow("Salvesta PDF-ina") << QStringLiteral("pdf");
    QTest::newRow("Salvesta tekstina") << QStringLiteral("text");
}

void TestWindowSave::printedAndSavedPageIsCurrent()
{
    QFETCH(QString, how);
    QVERIFY(loadFiles());
    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok) && ok);
    QCOMPARE(bodyText().trimmed(), QStringLiteral("Leht: vaikimisi, \u00f5un"));
    giveParam("teine");
    QCOMPARE(win()->pcLehed->currentIndex(), int(TfXMLMain::PageHtml));

    const QString out = file(how == u"text" ? "leht.txt" : "leht.pdf");
    m_fx.printPrompt = [&](QWidget *, QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        return true;
    };
    m_fx.answerPrompts({ out });
    if (how == u"print")
        win()->actPrint->trigger();
    else if (how == u"pdf")
        win()->actSavePdf->trigger();
    else
        win()->btnSaveHtmlTxt->click();
    runQueued();
    QCOMPARE(m_fx.boxes, QStringList());
    // The engine prints pages as pictures: what it printed is the page it shows.
    const QString written
        = how == u"print" ? bodyText() : QString::fromUtf8(how == u"text" ? readFile(out) : pdfText(out));
    QVERIFY2(written.contains(QStringLiteral("Leht: teine, \u00f5un")), qPrintable(written));
    QVERIFY(QFileInfo(out).size() > 0);
    QVERIFY(win()->mRes->text().contains(QStringLiteral("teine")));
}

// A link followed and back again: the memos come back as they were left, the unedited XML memo
// unmarked (the close asks nothing of it) and the edited XSL memo still marked.
void TestWindowSave::backInHistoryMarksOnlyWhatWasEdited()
{
    QVERIFY(loadFiles());
    edit(win()->mXSL);
    m_fx.turnTo(TfXMLMain::PageResult);
    QVERIFY(m_fx.showPreview());
    QVERIFY(writeFile(file("teine.xml"), "<?xml version=\"1.0\"?>\n<r v=\"pirn\"/>\n"));
    QUrl link;
    link.setScheme(QString::fromLatin1(kLocalFileScheme));
    link.setPath(file("teine.xml"));
    win()->followLink(link, int(LinkCause::Link));
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(win()->sourceFile(), file("teine.xml"));
    QCOMPARE(tab(QStringLiteral("xml")), kXmlCaption);

    win()->goInHistory(-1);
    QCOMPARE(win()->sourceFile(), file("source.xml"));
    QCOMPARE(tab(QStringLiteral("xml")), kXmlCaption);
    QCOMPARE(tab(QStringLiteral("xsl")), kXslCaption + kMark);
    m_fx.saveAnswer = SaveAnswer::Cancel;
    QVERIFY(!win()->close());
    QCOMPARE(m_fx.saveQuestions, QList<QStringList> { QStringList { kXslCaption } });
}

// A stylesheet read in the encoding its declaration names is saved in it, so that it reads back
// as the text it was: its UTF-8 bytes under that name came back as other letters. A text that
// encoding cannot hold is not saved, and the file stays as it was.
void TestWindowSave::savedInTheDeclaredEncoding_data()
{
    QTest::addColumn<QByteArray>("typed"); // UTF-8, into the memo
    QTest::addColumn<QByteArray>("written"); // the file's bytes after Ctrl+S; empty: refused

    QTest::newRow("held by the encoding")
        << QByteArray("<!-- \xc3\xa4 \xc3\xb5 -->\n") << QByteArray("<!-- \xe4 \xf5 -->\n");
    QTest::newRow("not held by it") << QByteArray("<!-- \xe2\x82\xac -->\n") << QByteArray();
}

void TestWindowSave::savedInTheDeclaredEncoding()
{
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, written);
    const QByteArray head = "<?xml version='1.0' encoding='ISO-8859-1'?>\n";
    const QByteArray body = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            "<xsl:template match='/'>T\xf5nu</xsl:template></xsl:stylesheet>\n";
    const QString path = file("latin.xsl");
    QVERIFY(writeFile(path, head + body));
    m_fx.answerPrompts({ path });
    win()->bbtnLoadXSLClick();
    QCOMPARE(m_fx.boxes, QStringList());
    QVERIFY(win()->mXSL->text().contains(QStringLiteral("T\u00f5nu")));
    win()->pcLehed->setCurrentIndex(TfXMLMain::PageStylesheet);
    runQueued();
    edit(win()->mXSL, typed);
    const QString text = win()->mXSL->text();
    keyInto(win()->mXSL, Qt::Key_S, Qt::ControlModifier);
    if (written.isEmpty()) {
        QCOMPARE(m_fx.boxes.size(), 1);
        QVERIFY2(m_fx.boxes[0].contains(path), qPrintable(m_fx.boxes[0]));
        QCOMPARE(readFile(path), head + body);
        QCOMPARE(tab(QStringLiteral("xsl")), kXslCaption + kMark);
        return;
    }
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(readFile(path), head + written + body);
    // Read again, as "Lae XLS fail" reads it: the same text.
    m_fx.answerPrompts({ path });
    win()->bbtnLoadXSLClick();
    QCOMPARE(win()->mXSL->text(), text);
}

SULVANA_WINDOW_TEST_MAIN(TestWindowSave)
#include "tst_window_save.moc"
