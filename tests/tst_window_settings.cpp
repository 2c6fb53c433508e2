// What the window keeps between runs in its settings file: its place, the folder of each file
// dialog and the recent files of each load button ("Viimati avatud"); and what goes with them:
// the caption naming the document, Ctrl+O and Ctrl+Shift+O, the dialogs' file types. The first
// start (no file) and a damaged file leave the window as it always was.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/NetworkConsent.h"
#include "app/WindowServices.h"
#include "app/uXMLMain.h"
#include "io/FileServices.h"
#include "memo/view/Memo.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cerrno>

using namespace sulvana;

namespace {

// The caption while no document is loaded. A loaded XML file puts its bare name and a dash in
// front of it, as captionNamesDocument checks.
const QString kCaption = QStringLiteral("Sulvana :: IT Virelant 2005");
// Well-formed, so loading it raises no message box. Tests that count boxes rely on this.
const QByteArray kDocument = "<?xml version=\"1.0\"?><arved><arve nr=\"1\"/></arved>";
const QByteArray kStylesheet = "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                               "<xsl:template match=\"/\">arve</xsl:template></xsl:stylesheet>";

// The commands that open a file dialog, by the dialog's title.
enum class Dialog { LoadXml, LoadXsl, SaveResult, SaveText };

// Calls the same handler as the button, so the dialog's folder, filter and title come from the
// window itself. With no answer queued in the fixture the dialog counts as cancelled, but it is
// still recorded in prompts.
void ask(TfXMLMain *win, Dialog dialog)
{
    switch (dialog) {
    case Dialog::LoadXml:
        return win->bbtnLoadXMLClick();
    case Dialog::LoadXsl:
        return win->bbtnLoadXSLClick();
    case Dialog::SaveResult:
        return win->bbtnSaveClick();
    case Dialog::SaveText:
        return win->btnSaveHtmlTxtClick();
    }
}

// The menu's entries as shown, the separator left out.
QStringList entries(const QMenu *menu)
{
    // The texts are raw action texts: an ampersand in a file name would appear doubled here,
    // unlike in the accessible name.
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    return texts;
}

// Finds an entry by the name a screen reader would speak, where "a&&b.xml" in the action's text
// reads "a&b.xml". Null if the menu has no accessible interface or no entry has that name, so
// callers check before pressing.
QAccessibleInterface *accessibleEntry(QMenu *menu, const QString &name)
{
    QAccessibleInterface *items = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; items && i < items->childCount(); ++i) {
        if (items->child(i)->text(QAccessible::Name) == name)
            return items->child(i);
    }
    return nullptr;
}

} // namespace

// Lets the data tables carry these enums through QVariant for addColumn and QFETCH. The macro has
// to stand at global scope, hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Dialog)
Q_DECLARE_METATYPE(TfXMLMain::Recent)

class TestWindowSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each data row as well as each plain test, so every row begins with a newly
    // started window.
    void init() { QVERIFY(m_fx.start()); }
    void cleanup()
    {
        // Some tests end with the menu still open, such as recentFilesOrder, and so does one that
        // fails halfway. An open popup grabs the input, so it is closed before its window goes.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        m_fx.stop();
    }

    void firstStartAsBefore();
    void placeKeptOnClose();
    void placeOffScreenFallsBack();
    void dialogFolderAndTypes_data();
    void dialogFolderAndTypes();
    void recentFilesOrder();
    void recentEntryLoads_data();
    void recentEntryLoads();
    void recentEntryGoneIsTold();
    void loadShortcuts_data();
    void loadShortcuts();
    void captionNamesDocument();
    void damagedSettingsIgnored_data();
    void damagedSettingsIgnored();
    void networkConsentSharesFile();

private:
    QMenu *popUpRecent(TfXMLMain::Recent kind);
    QString writeIn(const QString &folder, const QString &name, const QByteArray &bytes);

    WindowFixture m_fx;
    // The user's configuration folder for this process: the real one is never touched.
    QTemporaryDir m_config;
};

void TestWindowSettings::initTestCase()
{
    // Runs once, before the first init(), so the variable is set before any window starts. Set
    // later, a path already worked out could still lead to the real configuration folder.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
}

// Opens the menu as a screen reader would, by the button's press action, and checks the button's
// spoken name on the way. Null if the name is wrong or the menu does not become the active popup
// in time. On success the menu stays open for the caller to read, press or close.
QMenu *TestWindowSettings::popUpRecent(TfXMLMain::Recent kind)
{
    TfXMLMain *win = m_fx.win();
    QToolButton *button = kind == TfXMLMain::Recent::Xml ? win->bbtnRecentXML : win->bbtnRecentXSL;
    QMenu *menu = kind == TfXMLMain::Recent::Xml ? win->RecentXMLMenu : win->RecentXSLMenu;
    // The two buttons sit on different pages, and a button on a hidden page could not show its
    // menu in view, so its page is turned to first.
    win->pcLehed->setCurrentIndex(kind == TfXMLMain::Recent::Xml ? TfXMLMain::PageSource : TfXMLMain::PageStylesheet);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    if (!face || !face->actionInterface() || face->text(QAccessible::Name) != QStringLiteral("Viimati avatud"))
        return nullptr;
    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    if (!QTest::qWaitFor([&] { return QApplication::activePopupWidget() == menu; }))
        return nullptr;
    return menu;
}

QString TestWindowSettings::writeIn(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // Takes a folder relative to the fixture's own and creates it if needed; mkpath also succeeds
    // when it exists already. The result is the full path, or an empty string if the folder or the
    // file could not be made.
    const QString path = m_fx.path(folder + u'/' + name);
    return QDir().mkpath(m_fx.path(folder)) && writeFile(path, bytes) ? path : QString();
}

void TestWindowSettings::firstStartAsBefore()
{
    TfXMLMain *win = m_fx.win();
    // The window is already up at this point, so this also says that merely starting writes no
    // settings file.
    QVERIFY(!QFile::exists(m_fx.settingsFile));
    // The default place and size. The off-screen and damaged-file tests expect exactly these
    // values again.
    QCOMPARE(win->size(), QSize(495, 323));
    QCOMPARE(win->pos(), QPoint(0, 0));
    QCOMPARE(win->windowTitle(), kCaption);
    // The arrows come after the bars' designed controls, covering none of them.
    for (const QWidget *control : { static_cast<QWidget *>(win->bbtnLoadXML), static_cast<QWidget *>(win->cbPacked) })
        QVERIFY(!win->bbtnRecentXML->geometry().intersects(control->geometry()));
    QVERIFY(!win->bbtnRecentXSL->geometry().intersects(win->bbtnLoadXSL->geometry()));
    QVERIFY(win->recentFiles(TfXMLMain::Recent::Xml).isEmpty());
    QVERIFY(win->recentFiles(TfXMLMain::Recent::Xsl).isEmpty());
    QMenu *menu = popUpRecent(TfXMLMain::Recent::Xml);
    QVERIFY(menu);
    // With nothing loaded yet, a placeholder stands where the files would be, after the load
    // command that heads the menu.
    QCOMPARE(entries(menu), (QStringList { QStringLiteral("Lae XML fail"), QStringLiteral("Loend on t\u00fchi") }));
    menu->close();
    win->bbtnLoadXMLClick();
    QCOMPARE(m_fx.prompts.size(), 1);
    // An empty folder means the window suggests none of its own to the dialog.
    QVERIFY(m_fx.prompts[0].folder.isEmpty());
    QVERIFY(m_fx.boxes.isEmpty());
}

void TestWindowSettings::placeKeptOnClose()
{
    m_fx.win()->setGeometry(30, 40, 600, 400);
    // Closing is what must write the place: the file is absent at first start and has to exist on
    // the next line, before another window reads it.
    QVERIFY(m_fx.win()->close());
    QVERIFY(QFile::exists(m_fx.settingsFile));
    QVERIFY(m_fx.reopen({}));
    QCOMPARE(m_fx.win()->geometry(), QRect(30, 40, 600, 400));
}

void TestWindowSettings::placeOffScreenFallsBack()
{
    // Far outside the screen the tests run on. The size is dropped along with the position, though
    // 600 by 400 alone would fit, so the next window opens at 495 by 323 in the corner.
    m_fx.win()->setGeometry(9000, 9000, 600, 400);
    QVERIFY(m_fx.win()->close());
    QVERIFY(m_fx.reopen({}));
    QCOMPARE(m_fx.win()->size(), QSize(495, 323));
    QCOMPARE(m_fx.win()->pos(), QPoint(0, 0));
}

void TestWindowSettings::dialogFolderAndTypes_data()
{
    QTest::addColumn<Dialog>("dialog");
    QTest::addColumn<QString>("chosen"); // a file name in a folder of its own
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Dialog>("other"); // a dialog whose folder stays its own

    QTest::newRow("Lae XML fail") << Dialog::LoadXml << QStringLiteral("arve.xml") << QStringLiteral("*.xml")
                                  << Dialog::LoadXsl;
    QTest::newRow("Lae XLS fail") << Dialog::LoadXsl << QStringLiteral("arve.xslt") << QStringLiteral("*.xsl *.xslt")
                                  << Dialog::LoadXml;
    // A result may be saved without an extension, so both the chosen name and the filter leave it
    // open.
    QTest::newRow("Salvesta tulemus faili")
        << Dialog::SaveResult << QStringLiteral("tulemus") << QStringLiteral("*.*") << Dialog::SaveText;
    QTest::newRow("Salvesta tekstina") << Dialog::SaveText << QStringLiteral("leht.txt") << QStringLiteral("*.txt")
                                       << Dialog::SaveResult;
}

void TestWindowSettings::dialogFolderAndTypes()
{
    QFETCH(Dialog, dialog);
    QFETCH(QString, chosen);
    QFETCH(QString, filter);
    QFETCH(Dialog, other);

    // The file is written for the save dialogs too, where its content does not matter; what counts
    // is that "kaust" exists, since a remembered folder that is gone is not offered.
    const QString path = writeIn(QStringLiteral("kaust"), chosen, dialog == Dialog::LoadXml ? kDocument : kStylesheet);
    QVERIFY(!path.isEmpty());
    // One answer for one dialog: the first ask() takes it, and the second finds none left.
    m_fx.answerPrompts({ path });
    ask(m_fx.win(), dialog);
    QCOMPARE(m_fx.prompts.size(), 1);
    QCOMPARE(m_fx.prompts[0].filter, filter);
    QCOMPARE(m_fx.prompts[0].moreFilters, QStringList { QStringLiteral("K\u00f5ik failid (*)") });
    QVERIFY(m_fx.prompts[0].folder.isEmpty());
    ask(m_fx.win(), dialog); // cancelled
    // value() gives an empty prompt if the second dialog never opened, so the comparison fails
    // instead of indexing past the end.
    QCOMPARE(m_fx.prompts.value(1).folder, m_fx.path(QStringLiteral("kaust")));

    // Kept for the next window, and for this dialog only.
    QVERIFY(m_fx.reopen({}));
    // The fixture's records outlast the window, so they are emptied to count only what the new
    // window asks.
    m_fx.prompts.clear();
    m_fx.boxes.clear(); // the page text without a page is refused
    ask(m_fx.win(), dialog);
    // Both dialogs are cancelled here, so neither changes a folder. Asking the other one second
    // shows that the kept folder did not leak into it.
    ask(m_fx.win(), other);
    QCOMPARE(m_fx.prompts.size(), 2);
    QCOMPARE(m_fx.prompts[0].folder, m_fx.path(QStringLiteral("kaust")));
    QVERIFY(m_fx.prompts[1].folder.isEmpty());
    // The refusal cleared above came from the answered dialog; a cancelled one must show no box.
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));

    // A folder gone since: the dialog opens where it would at first.
    QVERIFY(QDir(m_fx.path(QStringLiteral("kaust"))).removeRecursively());
    // Same window as before, so the folder's existence has to be checked each time a dialog opens,
    // not just once when the settings are read.
    ask(m_fx.win(), dialog);
    QVERIFY(m_fx.prompts.value(2).folder.isEmpty());
}

void TestWindowSettings::recentFilesOrder()
{
    TfXMLMain *win = m_fx.win();
    QStringList files;
    // Indexes run one behind the names: files[0] is a1.xml, files[2] is a3.xml and files[11] is
    // a12.xml.
    for (int i = 1; i <= 12; ++i)
        files << writeIn(QStringLiteral("d"), QStringLiteral("a%1.xml").arg(i), kDocument);
    const QString xsl = writeIn(QStringLiteral("d"), QStringLiteral("v.xsl"), kStylesheet);
    for (const QString &file : files) {
        m_fx.answerPrompts({ file });
        win->bbtnLoadXMLClick();
    }
    // Again, by a relative name from the command line: the same file, once, on top.
    QVERIFY(QDir::setCurrent(m_fx.path(QStringLiteral("d"))));
    // Stored as typed, "a3.xml" would differ from the full path already in the list and appear
    // twice. It has to be made absolute first, then moved up from its old position.
    win->openFromArguments({ QStringLiteral("a3.xml") });
    // The working folder belongs to the whole process, so it is put back before any check can end
    // the test early.
    QVERIFY(QDir::setCurrent(m_fx.folder()));
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));

    QStringList expected { files[2] };
    // Newest first after the reopened a3.xml: a12, a11, a10 and so on, passing over index 2, which
    // is on top already. The twelve files suffice as long as kRecentFiles is at most 12; beyond
    // that the index would fall below zero.
    for (int i = 11; expected.size() < TfXMLMain::kRecentFiles; --i) {
        if (i != 2)
            expected << files[i];
    }
    QCOMPARE(win->recentFiles(TfXMLMain::Recent::Xml), expected);
    // Twelve XML loads leave the stylesheet list untouched: each kind keeps its own.
    QVERIFY(win->recentFiles(TfXMLMain::Recent::Xsl).isEmpty());

    m_fx.answerPrompts({ xsl });
    win->bbtnLoadXSLClick();
    QCOMPARE(win->recentFiles(TfXMLMain::Recent::Xsl), QStringList { xsl });

    // A file gone is dropped where the list is shown, in the next window too.
    QVERIFY(QFile::remove(files[11]));
    // a12.xml stood second, right below a3.xml. The list becomes one shorter, and no older file
    // moves up, as those past the limit were already forgotten.
    expected.removeAll(files[11]);
    QVERIFY(m_fx.reopen({}));
    QMenu *menu = popUpRecent(TfXMLMain::Recent::Xml);
    QVERIFY(menu);
    QStringList shown = entries(menu);
    // Takes the load command off the front, so that the rest can be compared with the files one to
    // one.
    QCOMPARE(shown.takeFirst(), QStringLiteral("Lae XML fail"));
    // The menu shows paths with the platform's separators, while recentFiles() returns them with
    // forward slashes.
    QStringList native;
    for (const QString &file : expected)
        native << QDir::toNativeSeparators(file);
    QCOMPARE(shown, native);
    // Asked after the menu was shown: the missing file has left the list itself, not just the
    // menu's view of it.
    QCOMPARE(m_fx.win()->recentFiles(TfXMLMain::Recent::Xml), expected);
    QCOMPARE(m_fx.win()->recentFiles(TfXMLMain::Recent::Xsl), QStringList { xsl });
}

void TestWindowSettings::recentEntryLoads_data()
{
    QTest::addColumn<TfXMLMain::Recent>("kind");
    QTest::addColumn<bool>("accessible"); // the entry pressed by a screen reader, else by keys

    QTest::newRow("XML, keys") << TfXMLMain::Recent::Xml << false;
    QTest::newRow("XML, screen reader") << TfXMLMain::Recent::Xml << true;
    QTest::newRow("XSL, keys") << TfXMLMain::Recent::Xsl << false;
    QTest::newRow("XSL, screen reader") << TfXMLMain::Recent::Xsl << true;
}

void TestWindowSettings::recentEntryLoads()
{
    QFETCH(TfXMLMain::Recent, kind);
    QFETCH(bool, accessible);

    const bool xml = kind == TfXMLMain::Recent::Xml;
    const QByteArray bytes = xml ? kDocument : kStylesheet;
    // A single ampersand in a menu text marks the shortcut letter and is not drawn, so this name
    // shows whether the entry escapes it.
    const QString file
        = writeIn(QStringLiteral("d"), xml ? QStringLiteral("a&b.xml") : QStringLiteral("a&b.xsl"), bytes);
    m_fx.answerPrompts({ file });
    if (xml)
        m_fx.win()->bbtnLoadXMLClick();
    else
        m_fx.win()->bbtnLoadXSLClick();
    // Another window, empty: the entry is what loads it.
    QVERIFY(m_fx.reopen({}));
    m_fx.prompts.clear();
    QMenu *menu = popUpRecent(kind);
    QVERIFY(menu);
    // The action's text as the menu needs it, "a&&b.xml". The screen reader branch looks for the
    // plain path instead.
    const QString name = QDir::toNativeSeparators(file).replace(u'&', QStringLiteral("&&"));
    if (accessible) {
        QAccessibleInterface *entry = accessibleEntry(menu, QDir::toNativeSeparators(file));
        QVERIFY(entry && entry->actionInterface());
        entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        // The first Down lands on the load command, the second on the file, as the separator
        // between them is skipped. The active entry is checked before Return, so a changed menu
        // order fails here rather than opening a dialog.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QVERIFY(menu->activeAction());
        QCOMPARE(menu->activeAction()->text(), name);
        QTest::keyClick(menu, Qt::Key_Return);
    }
    Memo *memo = xml ? m_fx.win()->mXML : m_fx.win()->mXSL;
    // The load may come only after the menu has closed and events have run, hence the wait.
    QTRY_VERIFY(!memo->text().isEmpty());
    // Each kind remembers its origin under a different name: the document as sourceFile(), the
    // stylesheet as stylesheetBase(). Both must be the real path, with the ampersand single again.
    QCOMPARE(xml ? m_fx.win()->sourceFile() : m_fx.win()->stylesheetBase(), file);
    // The entry opens its file directly, without asking for one.
    QVERIFY(m_fx.prompts.isEmpty());
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
}

void TestWindowSettings::recentEntryGoneIsTold()
{
    // Showing the menu drops missing files, so the file must vanish between the showing and the
    // press to reach the failing load.
    const QString file = writeIn(QStringLiteral("d"), QStringLiteral("a.xml"), kDocument);
    m_fx.answerPrompts({ file });
    m_fx.win()->bbtnLoadXMLClick();
    const QString before = m_fx.win()->mXML->text();
    QMenu *menu = popUpRecent(TfXMLMain::Recent::Xml);
    QVERIFY(menu);
    QVERIFY(QFile::remove(file)); // after the menu was shown
    QAccessibleInterface *entry = accessibleEntry(menu, QDir::toNativeSeparators(file));
    QVERIFY(entry && entry->actionInterface());
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The expected text is built with the program's own functions from ENOENT, so the system's
    // wording of the error need not be spelled out here.
    QTRY_COMPARE(m_fx.boxes, QStringList { errorBoxText(cannotOpenMessage(file, ioErrorMessage(ENOENT))) });
    QCOMPARE(m_fx.win()->mXML->text(), before);
    // A failed load from the list also takes the file off it, while the document loaded earlier
    // stays in the memo.
    QVERIFY(m_fx.win()->recentFiles(TfXMLMain::Recent::Xml).isEmpty());
}

void TestWindowSettings::loadShortcuts_data()
{
    QTest::addColumn<int>("page"); // where the focus is: the memo of this page
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("title");

    // The dialog's title differs from the menu's command: "Ava XML fail" against "Lae XML fail".
    // The focused page must not matter, so each shortcut is tried from two memos.
    QTest::newRow("Ctrl+O in mXML") << int(TfXMLMain::PageSource) << false << QStringLiteral("Ava XML fail");
    QTest::newRow("Ctrl+O in mXSL") << int(TfXMLMain::PageStylesheet) << false << QStringLiteral("Ava XML fail");
    QTest::newRow("Ctrl+Shift+O in mXML") << int(TfXMLMain::PageSource) << true << QStringLiteral("Ava XSL fail");
    QTest::newRow("Ctrl+Shift+O in mRes") << int(TfXMLMain::PageResult) << true << QStringLiteral("Ava XSL fail");
}

void TestWindowSettings::loadShortcuts()
{
    QFETCH(int, page);
    QFETCH(bool, shift);
    QFETCH(QString, title);

    TfXMLMain *win = m_fx.win();
    m_fx.turnTo(page);
    Memo *memo = page == TfXMLMain::PageSource ? win->mXML : page == TfXMLMain::PageStylesheet ? win->mXSL : win->mRes;
    win->activateWindow();
    // Qt matches shortcuts only in the active window, so the key press waits until this one is.
    QVERIFY(QTest::qWaitForWindowActive(win));
    memo->setFocus();
    const QString text = memo->text();
    // The plain branch is wrapped so that both sides of the choice have the same flags type.
    QTest::keyClick(
        memo, Qt::Key_O, shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::KeyboardModifiers(Qt::ControlModifier));
    QTRY_COMPARE(m_fx.prompts.size(), 1);
    QCOMPARE(m_fx.prompts[0].title, title);
    // The key must act as a command only, leaving the focused memo's text alone.
    QCOMPARE(memo->text(), text);

    // The same command as the first entry of the button's menu, pressed by a screen reader.
    QMenu *menu = popUpRecent(shift ? TfXMLMain::Recent::Xsl : TfXMLMain::Recent::Xml);
    QVERIFY(menu);
    QAccessibleInterface *entry
        = accessibleEntry(menu, shift ? QStringLiteral("Lae XLS fail") : QStringLiteral("Lae XML fail"));
    QVERIFY(entry && entry->actionInterface());
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Two in all, counting the one from the shortcut; equal titles show that both ways lead to the
    // same dialog.
    QTRY_COMPARE(m_fx.prompts.size(), 2);
    QCOMPARE(m_fx.prompts[1].title, title);
}

void TestWindowSettings::captionNamesDocument()
{
    TfXMLMain *win = m_fx.win();
    const QString xml = writeIn(QStringLiteral("d"), QStringLiteral("arve.xml"), kDocument);
    const QString xsl = writeIn(QStringLiteral("d"), QStringLiteral("arve.xsl"), kStylesheet);
    // The root element is never closed, so this load fails with exactly one box.
    const QString broken = writeIn(QStringLiteral("d"), QStringLiteral("katki.xml"), "<arved>");
    m_fx.answerPrompts({ xsl });
    win->bbtnLoadXSLClick();
    QCOMPARE(win->windowTitle(), kCaption); // a stylesheet alone names no document
    m_fx.answerPrompts({ xml });
    win->bbtnLoadXMLClick();
    QCOMPARE(win->windowTitle(), QStringLiteral("arve.xml \u2014 Sulvana :: IT Virelant 2005"));
    m_fx.answerPrompts({ broken });
    win->bbtnLoadXMLClick();
    QCOMPARE(m_fx.boxes.size(), 1);
    // A failed load keeps the earlier document, and so its name in the caption.
    QCOMPARE(win->windowTitle(), QStringLiteral("arve.xml \u2014 Sulvana :: IT Virelant 2005"));
}

void TestWindowSettings::damagedSettingsIgnored_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a folder where the file would be

    QTest::newRow("binary") << QByteArray("\x00\xff\xfe[\x01\n=\x80\x00@ByteArray(", 22);
    // Each line can be read as a setting but holds an unusable value: a number where a list of
    // files belongs, or a folder that does not exist.
    QTest::newRow("wrong values") << QByteArray("[window]\ngeometry=@ByteArray(\\x1\\x2)\n"
                                                "[recent]\nxml=42\nxsl=@Variant(\\0\\0\\0\\x7f)\n"
                                                "[folders]\nxml=/ei/ole/sellist\n");
    QTest::newRow("unfinished") << QByteArray("[window\ngeometry=@ByteArray(\\x1\\xd9\\xd\n");
    // Reading and writing both fail here, as a folder stands at the settings file's path.
    QTest::newRow("folder") << QByteArray();
}

void TestWindowSettings::damagedSettingsIgnored()
{
    QFETCH(QByteArray, content);

    // Beside the first window's file, which that window writes as it goes.
    m_fx.settingsFile = QFileInfo(m_fx.settingsFile).dir().filePath(QStringLiteral("katki.conf"));
    if (content.isEmpty())
        QVERIFY(QDir().mkpath(m_fx.settingsFile));
    else
        QVERIFY(writeFile(m_fx.settingsFile, content));
    // The path has to be changed before this call, because the new window reads its settings as it
    // opens.
    QVERIFY(m_fx.reopen({}));
    TfXMLMain *win = m_fx.win();
    QCOMPARE(win->size(), QSize(495, 323));
    QCOMPARE(win->pos(), QPoint(0, 0));
    QVERIFY(win->recentFiles(TfXMLMain::Recent::Xml).isEmpty());
    QVERIFY(win->recentFiles(TfXMLMain::Recent::Xsl).isEmpty());
    win->bbtnLoadXMLClick();
    QVERIFY(m_fx.prompts.value(0).folder.isEmpty());

    // The window works on, and closes.
    const QString xml = writeIn(QStringLiteral("d"), QStringLiteral("arve.xml"), kDocument);
    m_fx.answerPrompts({ xml });
    win->bbtnLoadXMLClick();
    QCOMPARE(win->sourceFile(), xml);
    // Closing saves the place again, and in the folder row there is nowhere to save it. No box may
    // appear in either case, nor when the next window starts.
    QVERIFY(win->close());
    QVERIFY(m_fx.reopen({}));
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
}

void TestWindowSettings::networkConsentSharesFile()
{
    // The program's own file, here in this process's configuration folder.
    const QString file = userSettingsFile();
    // Guards the lines below: if the path were outside the temporary folder, the test stops before
    // it writes anything to the user's real settings.
    QVERIFY2(file.startsWith(m_config.path() + u'/'), qPrintable(file));
    // The consent is written first, so that every later write by the window has a chance to wipe
    // it out.
    savedNetworkConsent().allowFolder(m_fx.folder());
    // A default WindowServices carries the program's own settings path, which replaces the
    // fixture's separate file, so the window and the consent share one.
    QVERIFY(m_fx.reopen([](WindowServices &services) { services.settingsFile = WindowServices().settingsFile; }));
    m_fx.win()->setGeometry(20, 30, 520, 340);
    const QString xml = writeIn(QStringLiteral("d"), QStringLiteral("arve.xml"), kDocument);
    m_fx.answerPrompts({ xml });
    m_fx.win()->bbtnLoadXMLClick();
    QVERIFY(m_fx.win()->close());
    QVERIFY(m_fx.reopen([](WindowServices &services) { services.settingsFile = WindowServices().settingsFile; }));

    QCOMPARE(m_fx.win()->geometry(), QRect(20, 30, 520, 340));
    QCOMPARE(m_fx.win()->recentFiles(TfXMLMain::Recent::Xml), QStringList { xml });
    // Place, recent files and consent must all be there together: the window changes its own
    // entries and leaves the others in place.
    QVERIFY(savedNetworkConsent().folderAllowed(m_fx.folder()));
    // The window goes before the file does, since closing it could write the file anew and leave
    // it for a later test.
    m_fx.stop();
    QVERIFY(QFile::remove(file));
}

SULVANA_WINDOW_TEST_MAIN(TestWindowSettings)
#include "tst_window_settings.moc"
