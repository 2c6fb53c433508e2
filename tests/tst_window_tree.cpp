#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/TreeExpander.h"
#include "app/TreeModel.h"
#include "app/uXMLMain.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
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

// A tree of a few thousand nodes: records of nested elements, attributes and values. Each record
// is a node with children, and so are its items and its first item (an attribute).
QByteArray recordsDocument(int records)
{
    QByteArray xml = "<records>";
    for (int i = 0; i < records; ++i) {
        xml += "<record id=\"" + QByteArray::number(i)
            + "\"><name>n</name><items><item k=\"1\">a</item><item/></items></record>";
    }
    return xml + "</records>";
}

// The nodes with children at and below index, and of them those the view shows expanded.
void countExpanded(const QTreeView &view, const QModelIndex &index, int &parents, int &expanded)
{
    const QAbstractItemModel &model = *view.model();
    if (!model.hasChildren(index))
        return;
    ++parents;
    expanded += view.isExpanded(index);
    for (int row = 0; row < model.rowCount(index); ++row)
        countExpanded(view, model.index(row, 0, index), parents, expanded);
}

// The rows the view shows below parent, as a screen reader counts them.
int shownRows(const QTreeView &view, const QModelIndex &parent = {})
{
    int rows = 0;
    for (int row = 0; row < view.model()->rowCount(parent); ++row) {
        const QModelIndex index = view.model()->index(row, 0, parent);
        rows += 1 + (view.isExpanded(index) ? shownRows(view, index) : 0);
    }
    return rows;
}

QStringList statusTexts(const QStatusBar *bar)
{
    QStringList texts;
    for (const QLabel *label : bar->findChildren<QLabel *>())
        texts << label->text();
    return texts;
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
    void asteriskExpandsInBatches_data();
    void asteriskExpandsInBatches();
    void escStopsExpansionWindowResponsive();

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

void TestWindowTree::asteriskExpandsInBatches_data()
{
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<bool>("rootExpanded");
    QTest::addColumn<int>("recordsExpanded"); // the first records, expanded before "*"
    QTest::addColumn<int>("currentRecord"); // -1: "*" on the root
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("root collapsed, one batch") << 1000000 << false << 0 << -1 << Qt::KeyboardModifiers();
    QTest::newRow("root collapsed, batches of 7") << 7 << false << 0 << -1 << Qt::KeyboardModifiers();
    // The shown, still collapsed records are expanded last, in one layout.
    QTest::newRow("root expanded, batches of 7") << 7 << true << 0 << -1 << Qt::KeyboardModifiers();
    QTest::newRow("some records expanded") << 7 << true << 5 << -1 << Qt::KeyboardModifiers();
    QTest::newRow("on a record: its nodes only") << 3 << true << 0 << 4 << Qt::KeyboardModifiers();
    QTest::newRow("keypad asterisk") << 7 << false << 0 << -1 << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

// "*" expanded a node and everything below it in one go: on a large tree the window froze for
// minutes, nothing in the status bar, Esc without effect. Now it goes in batches as long work;
// every node below the current one ends up expanded, the rest stays as it was, and a screen
// reader counts the rows the view shows.
void TestWindowTree::asteriskExpandsInBatches()
{
    QFETCH(int, batchSize);
    QFETCH(bool, rootExpanded);
    QFETCH(int, recordsExpanded);
    QFETCH(int, currentRecord);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    constexpr int kRecords = 500;
    QVERIFY(writeFile(QStringLiteral("doc.xml"), recordsDocument(kRecords)));
    loadXml(QStringLiteral("doc.xml"));
    turnTo(TfXMLMain::PageTree);
    QCOMPARE(takeErrors(), QStringList());
    QTreeView *view = m_fx.win()->TreeView1;
    const QAbstractItemModel *model = view->model();
    QVERIFY(model->rowCount() == 1 && model->rowCount(model->index(0, 0)) == kRecords);
    const QModelIndex root = model->index(0, 0);
    view->setExpanded(root, rootExpanded);
    for (int record = 0; record < recordsExpanded; ++record)
        view->expand(model->index(record, 0, root));
    const QModelIndex current = currentRecord < 0 ? root : model->index(currentRecord, 0, root);
    const QModelIndex next = model->index(currentRecord + 1, 0, root); // untouched by "*"
    view->setCurrentIndex(current);
    view->setFocus();

    m_fx.win()->TreeView1Expander->batchSize = batchSize;
    QTest::keyClick(view, Qt::Key_Asterisk, modifiers);
    QCOMPARE(takeErrors(), QStringList());

    int parents = 0;
    int expanded = 0;
    countExpanded(*view, current, parents, expanded);
    QCOMPARE(expanded, parents);
    QCOMPARE(parents, currentRecord < 0 ? 1 + 3 * kRecords : 3);
    if (currentRecord >= 0) {
        QCOMPARE(view->isExpanded(root), rootExpanded);
        QVERIFY(!view->isExpanded(next));
    }
    QCOMPARE(view->currentIndex(), current);
    QVERIFY(statusTexts(m_fx.win()->StatusBar1).isEmpty());
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(view);
    QVERIFY(tree && tree->tableInterface());
    QCOMPARE(tree->tableInterface()->rowCount(), shownRows(*view));
}

// Esc during "*" stops it: what was expanded stays expanded, the window takes keys again at
// once, and "*" once more finishes the work. Meanwhile the status bar says how far it has come.
void TestWindowTree::escStopsExpansionWindowResponsive()
{
    constexpr int kRecords = 2000;
    QVERIFY(writeFile(QStringLiteral("doc.xml"), recordsDocument(kRecords)));
    loadXml(QStringLiteral("doc.xml"));
    turnTo(TfXMLMain::PageTree);
    QCOMPARE(takeErrors(), QStringList());
    QTreeView *view = m_fx.win()->TreeView1;
    const QModelIndex root = view->model()->index(0, 0);
    view->expand(root);
    view->setCurrentIndex(root);
    view->setFocus();
    m_fx.win()->TreeView1Expander->batchSize = 5;

    // Between two batches: a pause long enough for the status bar to speak, then, once it has,
    // Esc as the user presses it.
    QStringList seen;
    int ticks = 0;
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (++ticks == 3)
            QThread::msleep(600);
        seen = statusTexts(m_fx.win()->StatusBar1);
        if (!seen.isEmpty()) {
            watch.stop();
            QTest::keyClick(m_fx.win(), Qt::Key_Escape);
        }
    });
    watch.start();
    QTest::keyClick(view, Qt::Key_Asterisk);
    watch.stop();
    QCOMPARE(takeErrors(), QStringList());
    QCOMPARE(seen.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^Laiendan puud\u2026 \\d{1,2} % \\(\\d+ s\\)$"))
                 .match(seen.front())
                 .hasMatch(),
        qPrintable(seen.front()));
    QVERIFY(statusTexts(m_fx.win()->StatusBar1).isEmpty());

    // Stopped part of the way: the root stays expanded, records below it shown collapsed.
    int parents = 0;
    int expanded = 0;
    countExpanded(*view, root, parents, expanded);
    QCOMPARE(parents, 1 + 3 * kRecords);
    QVERIFY2(expanded > 1 && expanded < parents, qPrintable(QString::number(expanded)));
    QVERIFY(view->isExpanded(root));
    QCOMPARE(shownRows(*view), 1 + kRecords);

    // Keys reach the tree again.
    QTest::keyClick(view, Qt::Key_Down);
    QCOMPARE(view->currentIndex(), view->model()->index(0, 0, root));
    view->setCurrentIndex(root);
    m_fx.win()->TreeView1Expander->batchSize = 1000;
    QTest::keyClick(view, Qt::Key_Asterisk);
    QCOMPARE(takeErrors(), QStringList());
    expanded = 0;
    parents = 0;
    countExpanded(*view, root, parents, expanded);
    QCOMPARE(expanded, parents);
}

SULVANA_WINDOW_TEST_MAIN(TestWindowTree)
#include "tst_window_tree.moc"
