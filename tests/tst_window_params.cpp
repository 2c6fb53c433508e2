// Stylesheet parameters in the window: "Parameetrid…" in mXSL's menu, its dialog over the params of
// the stylesheet and its modules, and the values that page "Tulemus" passes until another stylesheet
// is loaded.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/ParamsDialog.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

using namespace sulvana;

namespace {

// The key a value for my:p is given under: the namespace URI in braces, then the local name. The
// prefix is not part of it.
const QByteArray kMy = "{urn:my}p";

// Prints "[p][my:p]" (text output, so that mRes holds exactly that).
QByteArray paramStylesheet(
    const QByteArray &params = "<xsl:param name='p' select=\"'vaikimisi'\"/><xsl:param name='my:p' select=\"'minu'\"/>")
{
    // The template reads both $p and $my:p, so a params text a test hands in has to declare both
    // names, as param or as variable. With text output nothing is escaped, and a < or & in a value
    // shows as it is.
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:my='urn:my'>"
           "<xsl:output method='text'/>"
        + params
        + "<xsl:template match='/'>[<xsl:value-of select='$p'/>][<xsl:value-of select='$my:p'/>]</xsl:template>"
          "</xsl:stylesheet>";
}

} // namespace

// Two kinds of test. Those through the window let the fixture stand for the dialog: paramsAnswer
// is what it answers, paramsRequests what the window asked it with. The others build a
// ParamsDialog straight from a ParamsPromptRequest and work its fields. dialogValueReachesResult
// joins the two by putting the real dialog into the window.
class TestWindowParams : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init and cleanup around each data row too, so no row sees values that another
    // row gave.
    void init();
    void cleanup();

    void valuesReachResult_data();
    void valuesReachResult();
    void keyboardOpensDialog();
    void accessibleActionsOpenDialog();
    void dialogTellsParseFailure();
    void cancelKeepsValues();
    void loadingStylesheetClears_data();
    void loadingStylesheetClears();
    void staleNameDropped();
    void modulesListed();
    void addedNamePassed();
    void dialogGroupsByModule();
    void dialogFilter();
    void dialogAddsByName_data();
    void dialogAddsByName();
    void dialogControlsNamed();
    void dialogValueReachesResult();
    void dialogWithoutRows_data();
    void dialogWithoutRows();

private:
    // "Parameetrid…" chosen, the dialog answering values (none: cancelled).
    void giveParams(const std::optional<StylesheetParams> &values);
    QString result();
    QString writeModules();
    sulvana::ParamsPromptRequest modulesRequest();

    WindowFixture m_fx;
};

// The tests count on this start: a document that is well-formed, and a stylesheet whose two
// params, p and my:p, both have defaults.
void TestWindowParams::init()
{
    QVERIFY(m_fx.start());
    m_fx.win()->mXML->setText(QStringLiteral("<r/>"));
    m_fx.win()->mXSL->setUtf8Text(paramStylesheet());
}

void TestWindowParams::cleanup()
{
    m_fx.stop();
}

void TestWindowParams::giveParams(const std::optional<StylesheetParams> &values)
{
    m_fx.paramsAnswer = values;
    // Counted before the entry is triggered, so that the wait is for this request and not for an
    // earlier one. The wait lets events run, as the request need not have come by the time
    // trigger() returns.
    const qsizetype asked = m_fx.paramsRequests.size();
    m_fx.win()->miParams->trigger();
    QTRY_COMPARE(m_fx.paramsRequests.size(), asked + 1);
}

QString TestWindowParams::result()
{
    // Turning to page "Tulemus" is what runs the stylesheet. The turn to another page first makes
    // it a real change of page even when the result shows already, so a second call gives a new
    // result and not the old text.
    m_fx.turnTo(TfXMLMain::PageStylesheet);
    m_fx.turnTo(TfXMLMain::PageResult);
    return m_fx.win()->mRes->text();
}

void TestWindowParams::valuesReachResult_data()
{
    QTest::addColumn<StylesheetParams>("values");
    QTest::addColumn<QString>("expected");

    // No value is given, so both select defaults apply.
    QTest::newRow("none") << StylesheetParams() << QStringLiteral("[vaikimisi][minu]");
    QTest::newRow("one value") << StylesheetParams { { "p", "uus" } } << QStringLiteral("[uus][minu]");
    QTest::newRow("prefixed name") << StylesheetParams { { kMy, "oma" } } << QStringLiteral("[vaikimisi][oma]");
    // With both kinds of quote in it, this text cannot be written as one XPath string literal, and
    // $p would be read as a variable if the text were evaluated. It has to come out letter for
    // letter.
    QTest::newRow("both quote kinds, markup, not an expression")
        << StylesheetParams { { "p", "a'b\"c <d/> & $p" } } << QStringLiteral("[a'b\"c <d/> & $p][minu]");
    // Names and values are UTF-8 bytes: C3 B5 is õ and E2 82 AC is €, which the memo shows as the
    // single characters U+00F5 and U+20AC.
    QTest::newRow("not ASCII") << StylesheetParams { { "p", "\xc3\xb5un \xe2\x82\xac" } }
                               << QStringLiteral("[\u00f5un \u20ac][minu]");
}

void TestWindowParams::valuesReachResult()
{
    QFETCH(StylesheetParams, values);
    QFETCH(QString, expected);
    // Taken before a value is given, to compare with once the values have been emptied again.
    const QString plain = result();
    giveParams(values);
    QCOMPARE(result(), expected);
    QVERIFY(m_fx.boxes.isEmpty());
    // Again, as they were: the next dialog shows them; emptied, the defaults are back word for word.
    giveParams(StylesheetParams());
    // A request holds the values in force when the dialog was asked for. It therefore shows those
    // of the first call, though the answer to this one is empty.
    QCOMPARE(m_fx.paramsRequests.last().values, values);
    QCOMPARE(result(), plain);
}

void TestWindowParams::keyboardOpensDialog()
{
    // Shift+F10 on the memo, the entry chosen with the keys: the dialog lists the memo's params.
    m_fx.win()->pcLehed->setCurrentIndex(TfXMLMain::PageStylesheet);
    m_fx.win()->activateWindow();
    // The page is turned to before this, since a memo on a hidden tab cannot take the focus.
    m_fx.win()->mXSL->setFocus();
    QTest::keyClick(m_fx.win()->mXSL, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = nullptr;
    // Asked anew until the menu is up; the cast gives null while there is no popup, or one that is
    // not a menu.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    // The Up key below reaches the entry because it is the last, so this has to hold before the
    // keys are pressed.
    QCOMPARE(menu->actions().constLast()->text(), QStringLiteral("Parameetrid\u2026"));
    QTest::keyClick(menu, Qt::Key_Up); // the last entry, wrapping round
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(m_fx.paramsRequests.size(), 1);
    const ParamsPromptRequest &request = m_fx.paramsRequests.first();
    QVERIFY(request.error.isEmpty());
    QCOMPARE(request.list.params.size(), 2);
    QCOMPARE(request.list.params[0].name, QStringLiteral("p"));
    QCOMPARE(request.list.params[0].select, QStringLiteral("'vaikimisi'"));
    // The list gives the braced form as passedName, the same bytes that a value for my:p is keyed
    // by.
    QCOMPARE(request.list.params[1].passedName, kMy);
}

void TestWindowParams::accessibleActionsOpenDialog()
{
    // As a screen reader: the memo's "ShowMenu", then the entry's press.
    m_fx.win()->pcLehed->setCurrentIndex(TfXMLMain::PageStylesheet);
    QAccessibleInterface *memo = QAccessible::queryAccessibleInterface(m_fx.win()->mXSL);
    QVERIFY(memo && memo->actionInterface());
    QVERIFY(memo->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    memo->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAccessibleInterface *items = QAccessible::queryAccessibleInterface(menu);
    QAccessibleInterface *entry = nullptr;
    // The entry is looked for by its accessible name, not its place, and the loop ends at the
    // first that fits. With none found entry stays null, which the check after the loop catches
    // before it is used.
    for (int i = 0; i < items->childCount() && !entry; ++i) {
        if (items->child(i)->text(QAccessible::Name) == QStringLiteral("Parameetrid\u2026"))
            entry = items->child(i);
    }
    QVERIFY(entry && entry->actionInterface());
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(m_fx.paramsRequests.size(), 1);
    QCOMPARE(m_fx.paramsRequests.first().list.params.size(), 2);
}

void TestWindowParams::dialogTellsParseFailure()
{
    // The start tag is not closed, so this is not well-formed XML and there is nothing to list
    // params from.
    m_fx.win()->mXSL->setText(QStringLiteral("<xsl:stylesheet"));
    giveParams(StylesheetParams { { "p", "x" } });
    QVERIFY(!m_fx.paramsRequests.last().error.isEmpty());
    QVERIFY(m_fx.paramsRequests.last().list.params.isEmpty());
    QVERIFY(m_fx.boxes.isEmpty()); // told in the dialog, not in a box
}

void TestWindowParams::cancelKeepsValues()
{
    giveParams(StylesheetParams { { "p", "uus" } });
    // No answer differs from an empty one: std::nullopt leaves the values as they are, where an
    // empty StylesheetParams, as in valuesReachResult, takes them all away.
    giveParams(std::nullopt);
    QCOMPARE(result(), QStringLiteral("[uus][minu]"));
}

void TestWindowParams::loadingStylesheetClears_data()
{
    QTest::addColumn<bool>("fromCommandLine");
    QTest::newRow("Lae XLS fail") << false;
    QTest::newRow("command line") << true;
}

void TestWindowParams::loadingStylesheetClears()
{
    QFETCH(bool, fromCommandLine);
    giveParams(StylesheetParams { { "p", "uus" }, { kMy, "oma" } });
    const QString file = m_fx.path(QStringLiteral("teine.xsl"));
    // The file declares the same p and my:p as the memo did. The defaults coming back therefore
    // shows that loading cleared the values, and not that they were dropped as names no longer
    // declared.
    QVERIFY(writeFile(file, paramStylesheet()));
    if (fromCommandLine) {
        m_fx.win()->openFromArguments({ file });
    } else {
        // A cancelled prompt loads nothing and keeps them.
        m_fx.win()->bbtnLoadXSLClick();
        // The prompt has been given no answer up to here, which is what makes the first click a
        // cancelled one.
        QCOMPARE(result(), QStringLiteral("[uus][oma]"));
        m_fx.answerPrompts({ file });
        m_fx.win()->bbtnLoadXSLClick();
    }
    QCOMPARE(result(), QStringLiteral("[vaikimisi][minu]"));
    // Cancelled, so that asking changes nothing; the request recorded by it tells which values the
    // window still holds.
    giveParams(std::nullopt);
    QCOMPARE(m_fx.paramsRequests.last().values, StylesheetParams());
}

void TestWindowParams::staleNameDropped()
{
    // Both params get a value, so the test can tell one being dropped from all being dropped.
    giveParams(StylesheetParams { { "p", "uus" }, { kMy, "oma" } });
    // p a variable now: its value goes at the next run, silently (libxslt would let it override a
    // module's variable); my:p keeps its own.
    m_fx.win()->mXSL->setUtf8Text(paramStylesheet("<xsl:variable name='p' select='0'/>"
                                                  "<xsl:param name='my:p' select=\"'minu'\"/>"));
    QCOMPARE(result(), QStringLiteral("[0][oma]"));
    QVERIFY(m_fx.boxes.isEmpty());
    // p is a param again, but its value does not come back: the run in between removed it for
    // good, and the default shows. The value of my:p has lasted through both changes.
    m_fx.win()->mXSL->setUtf8Text(paramStylesheet());
    QCOMPARE(result(), QStringLiteral("[vaikimisi][oma]"));
}

namespace {

// The rows shown, a group as "[name]", a param as "name | default | value".
QStringList shownRows(const QTreeWidget *tree)
{
    // A group hidden by the filter is left out together with its rows. An empty column keeps its
    // separators, so m, with neither default nor value, reads "m |  | ".
    QStringList rows;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *group = tree->topLevelItem(g);
        if (group->isHidden())
            continue;
        rows << u'[' + group->text(0) + u']';
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem *row = group->child(i);
            if (!row->isHidden())
                rows << row->text(0) + QStringLiteral(" | ") + row->text(1) + QStringLiteral(" | ") + row->text(2);
        }
    }
    return rows;
}

QTreeWidgetItem *rowNamed(const QTreeWidget *tree, const QString &group, const QString &name)
{
    // The group is needed because p stands in both modules. Its name is tested in the inner loop's
    // condition, so the rows of other groups are passed over. Hidden rows are found too, and the
    // result is null when nothing fits.
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem *item = tree->topLevelItem(g);
        for (int i = 0; item->text(0) == group && i < item->childCount(); ++i) {
            if (item->child(i)->text(0) == name)
                return item->child(i);
        }
    }
    return nullptr;
}

void pressOk(ParamsDialog &dialog)
{
    // Clicks the button itself, so that the dialog closes the way it does for a user. The dialog
    // must have a button box with an OK button, as neither pointer is checked.
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// The stylesheet in main.xsl importing lib/mod.xsl: p in both (main's applies), q and the
// content-valued r in the module, m in main. Returns main.xsl.
QString TestWindowParams::writeModules()
{
    const QString main = m_fx.path(QStringLiteral("main.xsl"));
    QDir(m_fx.folder()).mkpath(QStringLiteral("lib"));
    // The folder lib has to exist before the module is written. The import stands first in
    // main.xsl, as XSLT requires, and an importing stylesheet takes precedence over what it
    // imports: that is why main's p applies.
    const bool written = writeFile(main,
                             stylesheet("<xsl:import href='lib/mod.xsl'/><xsl:output method='text'/>"
                                        "<xsl:param name='p' select=\"'peamine'\"/><xsl:param name='m'/>"
                                        "<xsl:template match='/'>[<xsl:value-of select='$p'/>][<xsl:value-of "
                                        "select='$q'/>]</xsl:template>"))
        && writeFile(m_fx.path(QStringLiteral("lib/mod.xsl")),
            stylesheet("<xsl:param name='p' select=\"'moodul'\"/><xsl:param name='q' select=\"'kuu'\"/>"
                       "<xsl:param name='r'>\n  mitu\n  rida\n</xsl:param>"));
    // An empty path tells the caller that one of the files could not be written.
    return written ? main : QString();
}

ParamsPromptRequest TestWindowParams::modulesRequest()
{
    const QString main = writeModules();
    ParamsPromptRequest request;
    // The path goes along with the text because the import's href, lib/mod.xsl, is relative to the
    // file it stands in. Error and values stay empty unless a test fills them in.
    request.list = listStylesheetParams(readFile(main), main);
    return request;
}

void TestWindowParams::modulesListed()
{
    // Loaded with "Lae XLS fail": the dialog gets the params of the module too, and a value for
    // one reaches the result.
    m_fx.answerPrompts({ writeModules() });
    m_fx.win()->bbtnLoadXSLClick();
    giveParams(StylesheetParams { { "q", "antud" } });
    // A reference into the recorded requests. Another giveParams would append to them and could
    // move them in memory, so none may come while list is in use.
    const StylesheetParamList &list = m_fx.paramsRequests.last().list;
    QCOMPARE(list.modules.size(), 2);
    QCOMPARE(list.modules[0].name, QStringLiteral("main.xsl"));
    QCOMPARE(list.modules[1].name, QStringLiteral("mod.xsl"));
    QStringList names;
    for (const StylesheetParam &param : list.params)
        names << param.name;
    // The params of main.xsl come first, then those of mod.xsl, both in the order they are
    // declared. p is there twice, since the overridden definition is listed as well.
    QCOMPARE(names,
        (QStringList {
            QStringLiteral("p"), QStringLiteral("m"), QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r") }));
    // p keeps main's default, q has the value given instead of the module's 'kuu'.
    QCOMPARE(result(), QStringLiteral("[peamine][antud]"));
    QVERIFY(m_fx.boxes.isEmpty());
    // Kept across runs: the module's param is declared, though not in the memo.
    QCOMPARE(result(), QStringLiteral("[peamine][antud]"));
}

void TestWindowParams::addedNamePassed()
{
    // A name no module declares goes to the processor as given and stays for the next runs.
    m_fx.win()->mXSL->setUtf8Text(
        paramStylesheet("<xsl:param name='p' select='$extra'/><xsl:param name='my:p' select=\"'minu'\"/>"));
    // Nothing in the stylesheet declares $extra, so p's default can be worked out only if the
    // value is passed on: p becomes lisatud.
    giveParams(StylesheetParams { { "extra", "lisatud" } });
    QCOMPARE(result(), QStringLiteral("[lisatud][minu]"));
    // A second run tells whether the name outlives the first. In staleNameDropped the value goes
    // because p has become a variable; extra is not declared in any way, and stays.
    QCOMPARE(result(), QStringLiteral("[lisatud][minu]"));
    giveParams(std::nullopt);
    QCOMPARE(m_fx.paramsRequests.last().values, (StylesheetParams { { "extra", "lisatud" } }));
}

void TestWindowParams::dialogGroupsByModule()
{
    // In this list r has content in place of a select. Its text runs over several lines with
    // indents, and the row is expected to show it with the white space drawn together, as "mitu
    // rida".
    ParamsPromptRequest request = modulesRequest();
    request.values = { { "q", "olemas" }, { "vana", "x" } };
    ParamsDialog dialog(request);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Parameetrid"));
    // The note stands in for missing rows, so there is none when params are listed;
    // dialogWithoutRows has the opposite case.
    QVERIFY(!dialog.note());
    dialog.show();
    QTRY_COMPARE(QApplication::focusWidget(), dialog.filterField()); // typing narrows the list
    // The main stylesheet first; the overridden p says which applies; a value given before for a
    // name no module declares is among those added by name.
    QCOMPARE(shownRows(dialog.tree()),
        (QStringList { QStringLiteral("[main.xsl]"), QStringLiteral("p | 'peamine' | "), QStringLiteral("m |  | "),
            QStringLiteral("[mod.xsl]"), QStringLiteral("p | 'moodul' | varjatud, kehtib failis main.xsl"),
            QStringLiteral("q | 'kuu' | olemas"), QStringLiteral("r | mitu rida | "),
            QStringLiteral("[Lisatud nime järgi]"), QStringLiteral("vana |  | x") }));
    // The value field follows the row chosen; an overridden definition takes none.
    dialog.tree()->setCurrentItem(rowNamed(dialog.tree(), QStringLiteral("mod.xsl"), QStringLiteral("q")));
    QVERIFY(dialog.valueField()->isEnabled());
    QCOMPARE(dialog.valueField()->text(), QStringLiteral("olemas"));
    QCOMPARE(dialog.valueField()->accessibleName(), QStringLiteral("Väärtus: q"));
    QCOMPARE(dialog.valueField()->accessibleDescription(), QStringLiteral("Vaikimisi: 'kuu'"));
    // Selected whole, so that the typing replaces olemas and does not add to it.
    dialog.valueField()->selectAll();
    QTest::keyClicks(dialog.valueField(), QStringLiteral("a'\""));
    // Goes in at the cursor, after the three characters typed. The row's third column has to
    // follow this change as it follows the keys.
    dialog.valueField()->insert(QStringLiteral("\u00fc"));
    QCOMPARE(
        rowNamed(dialog.tree(), QStringLiteral("mod.xsl"), QStringLiteral("q"))->text(2), QStringLiteral("a'\"\u00fc"));
    dialog.tree()->setCurrentItem(rowNamed(dialog.tree(), QStringLiteral("mod.xsl"), QStringLiteral("p")));
    QVERIFY(!dialog.valueField()->isEnabled());
    // Only rows with a value are given back: the empty p and m of main.xsl, the overridden p and r
    // are absent. The ü comes as its UTF-8 bytes C3 BC.
    QCOMPARE(dialog.values(), (StylesheetParams { { "q", "a'\"\xc3\xbc" }, { "vana", "x" } }));
}

void TestWindowParams::dialogFilter()
{
    ParamsDialog dialog(modulesRequest());
    dialog.show();
    // The capital letter finds q, so the filter does not mind case.
    QTest::keyClicks(dialog.filterField(), QStringLiteral("Q"));
    QCOMPARE(shownRows(dialog.tree()), (QStringList { QStringLiteral("[mod.xsl]"), QStringLiteral("q | 'kuu' | ") }));
    // The value field goes with the first row left.
    QCOMPARE(dialog.valueField()->accessibleName(), QStringLiteral("Väärtus: q"));
    // Typed after the Q, which makes the filter "Qx". No name has that, so the rows and their
    // group headings are all hidden and the value field has no row to serve.
    QTest::keyClicks(dialog.filterField(), QStringLiteral("x"));
    QCOMPARE(shownRows(dialog.tree()), QStringList());
    QVERIFY(!dialog.valueField()->isEnabled());
    dialog.filterField()->clear();
    // Two headings and five params: p and m, then p, q and r. There is no group for names added,
    // as none has been.
    QCOMPARE(shownRows(dialog.tree()).size(), 7);
}

void TestWindowParams::dialogAddsByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group"); // where the row chosen is; empty: none chosen
    QTest::addColumn<QString>("note");

    QTest::newRow("new name") << QStringLiteral("uus") << QStringLiteral("Lisatud nime järgi") << QString();
    QTest::newRow("{uri}local") << QStringLiteral("{urn:x}uus") << QStringLiteral("Lisatud nime järgi") << QString();
    // q is declared in the module, so adding it makes no new row but leads to the one there is.
    QTest::newRow("declared: its row chosen") << QStringLiteral("q") << QStringLiteral("mod.xsl") << QString();
    // Of the two rows for p the one in main.xsl has to be chosen, as the overridden one in mod.xsl
    // takes no value.
    QTest::newRow("declared twice: the row that applies")
        << QStringLiteral("p") << QStringLiteral("main.xsl") << QString();
    // A name can neither start with a digit nor hold a space. The empty group sends the test down
    // its early return, where the note and the text kept in the field are checked.
    QTest::newRow("not a name") << QStringLiteral("1 a") << QString()
                                << QStringLiteral("\u201e1 a\u201c ei ole parameetri nimi.");
}

void TestWindowParams::dialogAddsByName()
{
    QFETCH(QString, name);
    QFETCH(QString, group);
    QFETCH(QString, note);
    ParamsDialog dialog(modulesRequest());
    dialog.show();
    QTest::keyClicks(dialog.filterField(), QStringLiteral("m")); // hides q: a row chosen is shown again
    dialog.nameField()->setFocus();
    QTest::keyClicks(dialog.nameField(), name);
    QTest::keyClick(dialog.nameField(), Qt::Key_Return); // adds, does not close
    QVERIFY(dialog.isVisible());
    // A dialog's result is Rejected from the start, so this fails if Return in the name field has
    // also pressed OK.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    // A hidden label with the right text does not count. The outcome is used just for the refused
    // name; the other rows do not look at it.
    const bool told
        = std::any_of(labels.begin(), labels.end(), [&](QLabel *l) { return l->isVisible() && l->text() == note; });
    if (group.isEmpty()) {
        QVERIFY(told);
        QCOMPARE(dialog.nameField()->text(), name); // kept to be put right
        return;
    }
    QTreeWidgetItem *row = dialog.tree()->currentItem();
    // A group heading has no parent item, so the second half makes sure that a param's row was
    // chosen.
    QVERIFY(row && row->parent());
    QCOMPARE(row->parent()->text(0), group);
    QCOMPARE(row->text(0), name);
    QVERIFY(!row->isHidden());
    QTRY_COMPARE(QApplication::focusWidget(), dialog.valueField());
    QTest::keyClicks(dialog.valueField(), QStringLiteral("v"));
    // The text typed belongs to the row just chosen, and the key is the name in UTF-8, also where
    // it has the {uri}local form.
    QCOMPARE(dialog.values(), (StylesheetParams { { name.toUtf8(), "v" } }));
    // The same name again adds no second row.
    QTest::keyClicks(dialog.nameField(), name);
    // The name was typed without clearing the field, so it is the same name again only if adding
    // has emptied the field. With "uus" left in it this would add "uusuus".
    dialog.addButton()->click();
    int rows = 0;
    for (int g = 0; g < dialog.tree()->topLevelItemCount(); ++g)
        rows += dialog.tree()->topLevelItem(g)->childCount();
    // The modules have five rows, and a name that was new makes six. Rows hidden by the filter
    // count here as well.
    QCOMPARE(rows, group == QStringLiteral("Lisatud nime järgi") ? 6 : 5);
}

void TestWindowParams::dialogControlsNamed()
{
    // Every control speaks; "Lisa parameeter" pressed as a screen reader presses it.
    ParamsDialog dialog(modulesRequest());
    dialog.show();
    for (QWidget *control : std::initializer_list<QWidget *> {
             dialog.filterField(), dialog.tree(), dialog.valueField(), dialog.nameField(), dialog.addButton() }) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
        QVERIFY(face);
        QVERIFY2(!face->text(QAccessible::Name).isEmpty(), control->metaObject()->className());
        // The mask lets a StrongFocus widget pass too, as that policy includes TabFocus; what
        // matters is that the Tab key reaches the control.
        QCOMPARE(control->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    }
    dialog.nameField()->setText(QStringLiteral("uus"));
    QAccessibleInterface *add = QAccessible::queryAccessibleInterface(dialog.addButton());
    QVERIFY(add->actionInterface());
    add->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(dialog.rowOf("uus")); // the press animates the click first
    QCOMPARE(dialog.tree()->currentItem(), dialog.rowOf("uus"));
}

void TestWindowParams::dialogValueReachesResult()
{
    // The real dialog in the window: the filter, the value typed, OK; the result has it.
    QVERIFY(m_fx.reopen([this](WindowServices &services) {
        services.paramsPrompt = [this](QWidget *parent, const ParamsPromptRequest &request) {
            m_fx.paramsRequests << request;
            ParamsDialog dialog(request, parent);
            // Shown without a loop of its own: the keys below are sent straight to its fields, and
            // the prompt returns once OK has been pressed.
            dialog.show();
            // Filtering to q also makes its row the current one, so the value typed next goes to
            // q.
            QTest::keyClicks(dialog.filterField(), QStringLiteral("q"));
            QTest::keyClicks(dialog.valueField(), QStringLiteral("kirjutatud"));
            pressOk(dialog);
            // The values are taken while the dialog still lives, as it ends with this call. An
            // empty optional means cancelled, as in giveParams.
            return dialog.result() == QDialog::Accepted ? std::optional(dialog.values()) : std::nullopt;
        };
    }));
    m_fx.answerPrompts({ writeModules() });
    m_fx.win()->bbtnLoadXSLClick();
    // Set again because reopening leaves a window without the text that init() put in.
    m_fx.win()->mXML->setText(QStringLiteral("<r/>"));
    m_fx.win()->miParams->trigger();
    QTRY_COMPARE(m_fx.paramsRequests.size(), 1);
    QCOMPARE(result(), QStringLiteral("[peamine][kirjutatud]"));
}

void TestWindowParams::dialogWithoutRows_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("note");
    QTest::newRow("no params") << QString() << QStringLiteral("Laaditabelil pole parameetreid.");
    QTest::newRow("does not parse") << QStringLiteral("Couldn't find end of Start Tag stylesheet line 1")
                                    << QStringLiteral(
                                           "XSL fail ei ole korrektne XML: Couldn't find end of Start Tag stylesheet "
                                           "line 1.");
}

void TestWindowParams::dialogWithoutRows()
{
    QFETCH(QString, error);
    QFETCH(QString, note);
    ParamsPromptRequest request;
    request.error = error;
    // One module and no params, so there is nothing to list whether error is set or not.
    request.list.modules = { { QString(), QStringLiteral("Laaditabel"), QString() } };
    request.values = { { "p", "x" } };
    ParamsDialog dialog(request);
    QVERIFY(dialog.note());
    QCOMPARE(dialog.note()->text(), note);
    // A value held from before is given back in both cases, even where the stylesheet does not
    // parse and there is no tree to show it in.
    QCOMPARE(dialog.values(), request.values);
    // Without params a name can still be added; a text that does not parse offers nothing.
    QCOMPARE(dialog.tree() != nullptr, error.isEmpty());
}

// The moc file is included after this because the class with Q_OBJECT is declared in a .cpp file;
// without it the class's meta-object would be missing at link time.
SULVANA_WINDOW_TEST_MAIN(TestWindowParams)
#include "tst_window_params.moc"
