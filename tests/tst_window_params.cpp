// Stylesheet parameters in the window: "Parameetrid…" in mXSL's menu, its dialog, and the values
// that page "Tulemus" passes until another stylesheet is loaded.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/ParamsDialog.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

using namespace sulvana;

namespace {

const QByteArray kMy = "{urn:my}p";

// Prints "[p][my:p]" (text output, so that mRes holds exactly that).
QByteArray paramStylesheet(
    const QByteArray &params = "<xsl:param name='p' select=\"'vaikimisi'\"/><xsl:param name='my:p' select=\"'minu'\"/>")
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:my='urn:my'>"
           "<xsl:output method='text'/>"
        + params
        + "<xsl:template match='/'>[<xsl:value-of select='$p'/>][<xsl:value-of select='$my:p'/>]</xsl:template>"
          "</xsl:stylesheet>";
}

} // namespace

class TestWindowParams : public QObject
{
    Q_OBJECT

private slots:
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
    void dialogRows();
    void dialogWithoutRows_data();
    void dialogWithoutRows();

private:
    // "Parameetrid…" chosen, the dialog answering values (none: cancelled).
    void giveParams(const std::optional<StylesheetParams> &values);
    QString result();

    WindowFixture m_fx;
};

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
    const qsizetype asked = m_fx.paramsRequests.size();
    m_fx.win()->miParams->trigger();
    QTRY_COMPARE(m_fx.paramsRequests.size(), asked + 1);
}

QString TestWindowParams::result()
{
    m_fx.turnTo(TfXMLMain::PageStylesheet);
    m_fx.turnTo(TfXMLMain::PageResult);
    return m_fx.win()->mRes->text();
}

void TestWindowParams::valuesReachResult_data()
{
    QTest::addColumn<StylesheetParams>("values");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << StylesheetParams() << QStringLiteral("[vaikimisi][minu]");
    QTest::newRow("one value") << StylesheetParams { { "p", "uus" } } << QStringLiteral("[uus][minu]");
    QTest::newRow("prefixed name") << StylesheetParams { { kMy, "oma" } } << QStringLiteral("[vaikimisi][oma]");
    QTest::newRow("both quote kinds, markup, not an expression")
        << StylesheetParams { { "p", "a'b\"c <d/> & $p" } } << QStringLiteral("[a'b\"c <d/> & $p][minu]");
    QTest::newRow("not ASCII") << StylesheetParams { { "p", "\xc3\xb5un \xe2\x82\xac" } }
                               << QStringLiteral("[\u00f5un \u20ac][minu]");
}

void TestWindowParams::valuesReachResult()
{
    QFETCH(StylesheetParams, values);
    QFETCH(QString, expected);
    const QString plain = result();
    giveParams(values);
    QCOMPARE(result(), expected);
    QVERIFY(m_fx.boxes.isEmpty());
    // Again, as they were: the next dialog shows them; emptied, the defaults are back word for word.
    giveParams(StylesheetParams());
    QCOMPARE(m_fx.paramsRequests.last().values, values);
    QCOMPARE(result(), plain);
}

void TestWindowParams::keyboardOpensDialog()
{
    // Shift+F10 on the memo, the entry chosen with the keys: the dialog lists the memo's params.
    m_fx.win()->pcLehed->setCurrentIndex(TfXMLMain::PageStylesheet);
    m_fx.win()->activateWindow();
    m_fx.win()->mXSL->setFocus();
    QTest::keyClick(m_fx.win()->mXSL, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QCOMPARE(menu->actions().constLast()->text(), QStringLiteral("Parameetrid\u2026"));
    QTest::keyClick(menu, Qt::Key_Up); // the last entry, wrapping round
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_COMPARE(m_fx.paramsRequests.size(), 1);
    const ParamsPromptRequest &request = m_fx.paramsRequests.first();
    QVERIFY(request.error.isEmpty());
    QCOMPARE(request.params.size(), 2);
    QCOMPARE(request.params[0].name, QStringLiteral("p"));
    QCOMPARE(request.params[0].select, QStringLiteral("'vaikimisi'"));
    QCOMPARE(request.params[1].passedName, kMy);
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
    for (int i = 0; i < items->childCount() && !entry; ++i) {
        if (items->child(i)->text(QAccessible::Name) == QStringLiteral("Parameetrid\u2026"))
            entry = items->child(i);
    }
    QVERIFY(entry && entry->actionInterface());
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(m_fx.paramsRequests.size(), 1);
    QCOMPARE(m_fx.paramsRequests.first().params.size(), 2);
}

void TestWindowParams::dialogTellsParseFailure()
{
    m_fx.win()->mXSL->setText(QStringLiteral("<xsl:stylesheet"));
    giveParams(StylesheetParams { { "p", "x" } });
    QVERIFY(!m_fx.paramsRequests.last().error.isEmpty());
    QVERIFY(m_fx.paramsRequests.last().params.isEmpty());
    QVERIFY(m_fx.boxes.isEmpty()); // told in the dialog, not in a box
}

void TestWindowParams::cancelKeepsValues()
{
    giveParams(StylesheetParams { { "p", "uus" } });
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
    QVERIFY(writeFile(file, paramStylesheet()));
    if (fromCommandLine) {
        m_fx.win()->openFromArguments({ file });
    } else {
        // A cancelled prompt loads nothing and keeps them.
        m_fx.win()->bbtnLoadXSLClick();
        QCOMPARE(result(), QStringLiteral("[uus][oma]"));
        m_fx.answerPrompts({ file });
        m_fx.win()->bbtnLoadXSLClick();
    }
    QCOMPARE(result(), QStringLiteral("[vaikimisi][minu]"));
    giveParams(std::nullopt);
    QCOMPARE(m_fx.paramsRequests.last().values, StylesheetParams());
}

void TestWindowParams::staleNameDropped()
{
    giveParams(StylesheetParams { { "p", "uus" }, { kMy, "oma" } });
    // p gone from the memo: its value goes at the next run, silently; my:p keeps its own.
    m_fx.win()->mXSL->setUtf8Text(paramStylesheet("<xsl:variable name='p' select='0'/>"
                                                  "<xsl:param name='my:p' select=\"'minu'\"/>"));
    QCOMPARE(result(), QStringLiteral("[0][oma]"));
    QVERIFY(m_fx.boxes.isEmpty());
    m_fx.win()->mXSL->setUtf8Text(paramStylesheet());
    QCOMPARE(result(), QStringLiteral("[vaikimisi][oma]"));
}

void TestWindowParams::dialogRows()
{
    ParamsPromptRequest request;
    request.params = { { QStringLiteral("p"), QStringLiteral("'a'"), false, "p" },
        { QStringLiteral("my:q"), QString(), true, kMy }, { QStringLiteral("r"), QString(), false, "r" } };
    request.values = { { kMy, "olemas" }, { "gone", "x" } };
    ParamsDialog dialog(request);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Parameetrid"));
    QVERIFY(!dialog.note());
    dialog.show();
    QTRY_COMPARE(QApplication::focusWidget(), dialog.fields().constFirst()); // typing goes to the first field
    QCOMPARE(dialog.fields().size(), 3);
    QStringList names, shown, defaults;
    for (QLineEdit *field : dialog.fields()) {
        names << field->accessibleName();
        shown << field->text();
        defaults << field->accessibleDescription();
    }
    QCOMPARE(names, (QStringList { QStringLiteral("p"), QStringLiteral("my:q"), QStringLiteral("r") }));
    QCOMPARE(shown, (QStringList { QString(), QStringLiteral("olemas"), QString() }));
    QCOMPARE(
        defaults, (QStringList { QStringLiteral("Vaikimisi: 'a'"), QStringLiteral("Vaikimisi: (sisu)"), QString() }));
    // Each name labels its field; an empty field is no value.
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    for (QLineEdit *field : dialog.fields())
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) { return l->buddy() == field; }));
    dialog.fields()[0]->setText(QStringLiteral("\u00fc'\""));
    dialog.fields()[1]->clear();
    QCOMPARE(dialog.values(), (StylesheetParams { { "p", "\xc3\xbc'\"" } }));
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
    request.values = { { "p", "x" } };
    ParamsDialog dialog(request);
    QVERIFY(dialog.fields().isEmpty());
    QVERIFY(dialog.note());
    QCOMPARE(dialog.note()->text(), note);
    QCOMPARE(dialog.values(), request.values); // nothing to change them with
}

SULVANA_WINDOW_TEST_MAIN(TestWindowParams)
#include "tst_window_params.moc"
