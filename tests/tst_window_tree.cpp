#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/TreeModel.h"
#include "app/uXMLMain.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

using namespace sulvana;

namespace {

const QByteArray kWorkedExample = "<catalog xmlns:x=\"urn:a\"><book id=\"7\" x:lang=\"\"><title>Tree</title>"
                                  "<note><![CDATA[raw]]></note><empty/><!--c--></book></catalog>";

// One line per row of the model, depth first, prefixed by one '>' per level.
void outline(const QAbstractItemModel &model, const QModelIndex &parent, int depth, QStringList &out)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (model.parent(index) != parent)
            out << QStringLiteral("broken parent");
        out << QString(depth, u'>') + model.data(index).toString();
        outline(model, index, depth + 1, out);
    }
}

} // namespace

class TestWindowTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void treePageShowsDocument();
    void noActiveDocument();
    void failedParseKeepsEarlierTree();
    void failures_data();
    void failures();
    void logIsFolder();
    void treeValueWithLineBreakSplitsTheTree();

private:
    QStringList tree() const
    {
        QStringList out;
        outline(*m_fx.win()->TreeView1->model(), {}, 0, out);
        return out;
    }
    void loadXml(const QString &name)
    {
        m_fx.answerPrompts({ name });
        m_fx.win()->bbtnLoadXMLClick();
    }
    void turnTo(int page)
    {
        turnPage(m_fx.win(), page);
        QCOMPARE(m_fx.win()->pcLehed->currentIndex(), page);
        QVERIFY(!QApplication::overrideCursor());
    }
    QStringList takeErrors() { return std::exchange(m_fx.boxes, {}); }

    WindowFixture m_fx;
};

void TestWindowTree::init()
{
    QVERIFY(m_fx.start());
    // Checks every signal of the model against its answers (resets balanced, links consistent).
    new QAbstractItemModelTester(
        m_fx.win()->TreeView1Model, QAbstractItemModelTester::FailureReportingMode::QtTest, m_fx.win());
}

void TestWindowTree::cleanup()
{
    m_fx.stop();
}

void TestWindowTree::treePageShowsDocument()
{
    QVERIFY(writeFile(QStringLiteral("doc.xml"), kWorkedExample));
    QVERIFY(writeFile(QStringLiteral("XMLTree.log"), QByteArray(5000, 'x'))); // replaced, not appended to
    loadXml(QStringLiteral("doc.xml"));
    QVERIFY(tree().isEmpty());

    const QStringList expected { QStringLiteral("*catalog"), QStringLiteral(">[xmlns:x = urn:a]"),
        QStringLiteral(">*book"), QStringLiteral(">>[id = 7]"), QStringLiteral(">>[x:lang = ]"),
        QStringLiteral(">>title = Tree"), QStringLiteral(">>*note"), QStringLiteral(">>empty") };
    const QByteArray log = "*catalog\r\n\t[xmlns:x = urn:a]\r\n\t*book\r\n\t\t[id = 7]\r\n\t\t[x:lang = ]\r\n"
                           "\t\ttitle = Tree\r\n\t\t*note\r\n\t\tempty\r\n";
    for (int visit = 0; visit < 2; ++visit) {
        turnTo(TfXMLMain::PageTree);
        QCOMPARE(takeErrors(), QStringList());
        QCOMPARE(tree(), expected);
        QCOMPARE(readFile(QStringLiteral("XMLTree.log")), log);
        // New nodes start collapsed and nothing is selected.
        const QModelIndex top = m_fx.win()->TreeView1->model()->index(0, 0);
        QVERIFY(!m_fx.win()->TreeView1->isExpanded(top));
        QVERIFY(!m_fx.win()->TreeView1->selectionModel()->hasSelection());
        // An edited label lasts until the next visit rebuilds the tree from the document.
        QVERIFY(m_fx.win()->TreeView1->model()->setData(top, QStringLiteral("renamed \u00e4")));
        QCOMPARE(tree().front(), QStringLiteral("renamed \u00e4"));
        turnTo(TfXMLMain::PageSource);
    }
    // The source is only read.
    QCOMPARE(readFile(QStringLiteral("doc.xml")), kWorkedExample);
}

void TestWindowTree::noActiveDocument()
{
    QVERIFY(writeFile(QStringLiteral("XMLTree.log"), "earlier\r\n"));
    turnTo(TfXMLMain::PageTree);
    QCOMPARE(takeErrors(), QStringList { QStringLiteral("No active document.") });
    QVERIFY(QFileInfo(QStringLiteral("XMLTree.log")).isFile());
    QCOMPARE(readFile(QStringLiteral("XMLTree.log")), QByteArray());
    QVERIFY(tree().isEmpty());
}

void TestWindowTree::failedParseKeepsEarlierTree()
{
    QVERIFY(writeFile(QStringLiteral("good.xml"), "<r><a/></r>"));
    QVERIFY(writeFile(QStringLiteral("bad.xml"), "<r><a></r>"));
    loadXml(QStringLiteral("good.xml"));
    turnTo(TfXMLMain::PageTree);
    QCOMPARE(tree(), (QStringList { QStringLiteral("*r"), QStringLiteral(">a") }));
    turnTo(TfXMLMain::PageSource);
    loadXml(QStringLiteral("bad.xml"));
    QCOMPARE(takeErrors().size(), 1); // the parse error
    turnTo(TfXMLMain::PageTree);
    QCOMPARE(takeErrors(), QStringList { QStringLiteral("No active document.") });
    QCOMPARE(tree(), (QStringList { QStringLiteral("*r"), QStringLiteral(">a") }));
    QCOMPARE(readFile(QStringLiteral("XMLTree.log")), QByteArray());
}

void TestWindowTree::failures_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("error");

    QTest::newRow("one element") << QByteArray("<only/>") << QStringList { QStringLiteral("only") } << QString();
    // A value's line break stays inside its node, shown as a mark.
    QTest::newRow("value with a line feed")
        << QByteArray("<r><a>one\ntwo</a><b/></r>")
        << QStringList { QStringLiteral("*r"), QStringLiteral(">a = one\u21B5two"), QStringLiteral(">b") } << QString();
    QTest::newRow("value ending with a line feed")
        << QByteArray("<r><a>x\n</a></r>") << QStringList { QStringLiteral("*r"), QStringLiteral(">a = x\u21B5") }
        << QString();
    QTest::newRow("indented continuation")
        << QByteArray("<r><a>\n    note\n</a></r>")
        << QStringList { QStringLiteral("*r"), QStringLiteral(">a = \u21B5    note\u21B5") } << QString();
    QByteArray deep;
    for (int i = 0; i < 256; ++i)
        deep += "<e>";
    for (int i = 0; i < 256; ++i)
        deep += "</e>";
    QTest::newRow("deeper than the table")
        << deep << QStringList()
        << QStringLiteral("Element \"e\" lies at depth 255; tree text indents to depth 254 at most.");
}

void TestWindowTree::failures()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, tree);
    QFETCH(QString, error);

    QVERIFY(writeFile(QStringLiteral("doc.xml"), xml));
    loadXml(QStringLiteral("doc.xml"));
    QCOMPARE(takeErrors(), QStringList());
    turnTo(TfXMLMain::PageTree);
    QCOMPARE(takeErrors(), error.isEmpty() ? QStringList() : QStringList { error });
    QCOMPARE(this->tree(), tree);
}

void TestWindowTree::logIsFolder()
{
    QVERIFY(writeFile(QStringLiteral("a.xml"), "<a><x/></a>"));
    QVERIFY(writeFile(QStringLiteral("b.xml"), "<b/>"));
    loadXml(QStringLiteral("a.xml"));
    turnTo(TfXMLMain::PageTree);
    const QStringList first { QStringLiteral("*a"), QStringLiteral(">x") };
    QCOMPARE(tree(), first);
    turnTo(TfXMLMain::PageSource);

    QVERIFY(QFile::remove(QStringLiteral("XMLTree.log")));
    QVERIFY(QDir().mkdir(QStringLiteral("XMLTree.log")));
    loadXml(QStringLiteral("b.xml"));
    turnTo(TfXMLMain::PageTree);
    const QStringList errors = takeErrors();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.front().startsWith(u"I/O error ") || errors.front() == u"File access denied.",
        qPrintable(errors.front()));
    QCOMPARE(tree(), first);
    QVERIFY(QFileInfo(QStringLiteral("XMLTree.log")).isDir());
}

// A value whose text spans lines (a paragraph, an address) is one row of the tree, its line breaks
// shown as one mark each; the rows after it keep their places and no box appears. The log keeps
// the breaks as the document has them.
void TestWindowTree::treeValueWithLineBreakSplitsTheTree()
{
    const QByteArray xml = "<book><chapter><para>First line,\n\t\tsecond line&#13;&#10;third&#13;fourth</para>"
                           "<address street=\"Pikk 1&#10;&#9;Tallinn\">Pikk 1\n\tTallinn</address></chapter>"
                           "<para>end</para></book>";
    QVERIFY(writeFile(QStringLiteral("doc.xml"), xml));
    loadXml(QStringLiteral("doc.xml"));
    QCOMPARE(takeErrors(), QStringList());
    turnTo(4);
    QCOMPARE(takeErrors(), QStringList());
    QCOMPARE(tree(),
        (QStringList { QStringLiteral("*book"), QStringLiteral(">*chapter"),
            QStringLiteral(">>para = First line,\u21B5\t\tsecond line\u21B5third\u21B5fourth"),
            QStringLiteral(">>address = Pikk 1\u21B5\tTallinn"), QStringLiteral(">>>[street = Pikk 1\u21B5\tTallinn]"),
            QStringLiteral(">para = end") }));
    QCOMPARE(readFile(QStringLiteral("XMLTree.log")),
        QByteArray("*book\r\n\t*chapter\r\n\t\tpara = First line,\n\t\tsecond line\r\nthird\rfourth\r\n"
                   "\t\taddress = Pikk 1\n\tTallinn\r\n\t\t\t[street = Pikk 1\n\tTallinn]\r\n\tpara = end\r\n"));
}

SULVANA_WINDOW_TEST_MAIN(TestWindowTree)
#include "tst_window_tree.moc"
