#include "io/Errors.h"
#include "io/FileServices.h"
#include "tree/Tabs.h"
#include "tree/TreeData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <stdexcept>

using namespace sulvana;

namespace {

// The forest as one line per node, depth first, each line prefixed by one '>' per level.
// Built through the child lists, so it shows the structure, not only the levels.
void outline(const TreeData &tree, int node, int depth, QByteArrayList &out)
{
    for (int row = 0; row < tree.childCount(node); ++row) {
        const int child = tree.child(node, row);
        if (tree.parent(child) != node || tree.row(child) != row || tree.level(child) != depth)
            out << QByteArray("broken links at ") + QByteArray::number(child);
        out << QByteArray(depth, '>') + tree.text(child).toByteArray();
        outline(tree, child, depth + 1, out);
    }
}

QByteArrayList outline(const TreeData &tree)
{
    QByteArrayList out;
    outline(tree, TreeData::kRoot, 0, out);
    return out;
}

// "a|>b" for the outline {"a", ">b"}; null for no nodes at all.
QByteArrayList lines(const char *joined)
{
    return joined ? QByteArray(joined).split('|') : QByteArrayList();
}

} // namespace

class TestCoreTree : public QObject
{
    Q_OBJECT

private slots:
    void indentTable();
    void loadingRule_data();
    void loadingRule();
    void invalidLevelReplacesEarlierTree();
    void loadFromMissingFileKeepsTree_data();
    void loadFromMissingFileKeepsTree();
    void editedLabel();
};

void TestCoreTree::indentTable()
{
    Tabs::init();
    const char *const empty = Tabs::IndentTabs(0);
    QCOMPARE(*empty, '\0');
    for (int i = 0; i <= Tabs::kMaxDepth; ++i) {
        const char *entry = Tabs::IndentTabs(i);
        // Every entry is a tail of the same run, ending at the one terminator.
        QCOMPARE(entry + i, empty);
        QCOMPARE(qsizetype(std::strlen(entry)), qsizetype(i));
        QVERIFY(QByteArrayView(entry, i).count('\t') == i);
    }
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Tabs::IndentTabs(Tabs::kMaxDepth + 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Tabs::IndentTabs(-1));
    QCOMPARE(Tabs::CRLF, QByteArrayView("\r\n"));
}

void TestCoreTree::loadingRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("tree");
    QTest::addColumn<QString>("error");

    auto row = [](const char *name, QByteArray text, const char *tree, const QString &error = {}) {
        QTest::newRow(name) << text << lines(tree) << error;
    };
    row("empty text", "", nullptr);
    row("one line without break", "a", "a");
    row("break at the end makes no line", "a\r\n", "a");
    row("lone LF and lone CR", "a\nb\rc\r", "a|b|c");
    row("two LFs make an empty line", "a\n\n", "a|");
    row("LF then CR LF make an empty line", "a\n\r\nb", "a||b");
    row("CR CR make an empty line", "a\r\rb", "a||b");
    row("LF CR is two breaks", "a\n\rb", "a||b");
    row("only a break gives one empty node", "\n", "");
    row("only a CR LF gives one empty node", "\r\n", "");
    row("NUL ends the text", QByteArray("a\n\tb\0\tc\n", 8), "a|>b");
    row("NUL first", QByteArray("\0a", 2), nullptr);
    row("siblings under one parent", "r\r\n\tx\n\ty\r\tz", "r|>x|>y|>z");
    row("blank counts as tab", "r\n b\n \tc\n\td", "r|>b|>>c|>d");
    row("first line's indentation is ignored", "\t\tr\n\tb", "r|>b");
    row("up several levels", "a\n\tb\n\t\tc\n\t\t\td\n\te\nf\n\tg", "a|>b|>>c|>>>d|>e|f|>g");
    row("trailing blanks and tabs kept", "a  \n\tb \t", "a  |>b \t");
    row("blanks after text kept, inner tabs too", "a\tb c", "a\tb c");
    row("line of only tabs", "r\n\t\n\t\t", "r|>|>>");
    row("UTF-8 text", "r\n\t\xc3\xa4", "r|>\xc3\xa4");
    row("invalid level keeps earlier nodes", "r\n\tx\n\t\t\ty\n\tz", "r|>x",
        QStringLiteral("Invalid level (3) for item \"y\""));
    row("indented first line then same indentation", "\t\tr\n\t\tb", "r",
        QStringLiteral("Invalid level (2) for item \"b\""));
    row("blanks in the level of the message", "r\n   x y ", "r",
        QStringLiteral("Invalid level (3) for item \"x y \""));
    row("item text in the message is UTF-8", "r\n\t\t\xc3\xa4", "r",
        QStringLiteral("Invalid level (2) for item \"\u00e4\""));
    // A value with a line feed: the continuation becomes a top-level node.
    row("continuation line", "*r\r\n\ta = one\ntwo\r\n\tb\r\n", "*r|>a = one|two|>b");
    // A value of a line feed, an indented word and a line feed.
    row("indented continuation", "*r\r\n\ta = \n    note\n\r\n", "*r|>a = ",
        QStringLiteral("Invalid level (4) for item \"note\""));
    row("value ending with a break", "*r\r\n\ta = x\n\r\n\tb\r\n", "*r|>a = x||>b");
}

void TestCoreTree::loadingRule()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, tree);
    QFETCH(QString, error);

    TreeData data;
    QString message;
    try {
        data.loadFromText(text);
    } catch (const TreeLoadError &e) {
        message = e.message();
    }
    QCOMPARE(message, error);
    QCOMPARE(outline(data), tree);
}

void TestCoreTree::invalidLevelReplacesEarlierTree()
{
    TreeData data;
    data.loadFromText("old\n\tchild\nother\n");
    QVERIFY_THROWS_EXCEPTION(TreeLoadError, data.loadFromText("new\n\t\tbad\n"));
    QCOMPARE(outline(data), lines("new"));
    data.loadFromText("");
    QVERIFY(data.isEmpty());
    QCOMPARE(data.childCount(TreeData::kRoot), 0);
}

void TestCoreTree::loadFromMissingFileKeepsTree_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("systemText");
    QTest::newRow("missing") << QStringLiteral("missing.log") << QStringLiteral("No such file or directory");
    QTest::newRow("folder") << QStringLiteral("folder.log") << QStringLiteral("Is a directory");
}

void TestCoreTree::loadFromMissingFileKeepsTree()
{
    QFETCH(QString, name);
    QFETCH(QString, systemText);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.log")));
    const QString path = dir.filePath(name);

    TreeData data;
    data.loadFromText("a\n\tb\n");
    try {
        data.loadFromFile(path);
        QFAIL("no failure");
    } catch (const FileOpenError &e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot open file \"%1\". %2").arg(path, systemText));
    }
    QCOMPARE(outline(data), lines("a|>b"));

    // The same file once it exists.
    const QString good = dir.filePath(QStringLiteral("good.log"));
    QFile file(good);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x\r\n\ty\r\n");
    file.close();
    data.loadFromFile(good);
    QCOMPARE(outline(data), lines("x|>y"));
}

void TestCoreTree::editedLabel()
{
    TreeData data;
    data.loadFromText("a\n\tb\nc");
    data.setText(1, "B\xc3\xa4");
    QCOMPARE(outline(data), lines("a|>B\xc3\xa4|c"));
}

QTEST_GUILESS_MAIN(TestCoreTree)
#include "tst_core_tree.moc"
