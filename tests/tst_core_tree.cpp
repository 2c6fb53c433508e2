/*
 * Checks the tree text of an XML document both ways: from XML to text with DumpXMLNode, and from
 * text back to nodes with TreeData. XML goes through XmlDocument or XmlDocComponent, the resulting
 * bytes are compared exactly, and loaded trees are flattened by outline() so that structure and
 * labels can be compared as one list. The slots share no fields; their rows come from the matching
 * _data functions, and files go into temporary folders. Failure cases compare the message and also
 * what is left behind: the partial tree, the emptied log and the number of open descriptors.
 */
#include "CaseFolders.h"
#include "TestFiles.h"
#include "WriteFaults.h"
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "tree/DumpXMLNode.h"
#include "tree/Tabs.h"
#include "tree/TreeData.h"
#include "tree/TreeErrors.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace sulvana;

namespace {

// The forest as one line per node, depth first, each line prefixed by one '>' per level.
// Built through the child lists, so it shows the structure, not only the levels.
void outline(const TreeData &tree, int node, int depth, QByteArrayList &out)
{
    // Walks down through child() and checks the way back at every step: parent, row and level must
    // agree with the path taken. A mismatch adds a line of its own and the walk goes on, so the
    // comparison with the expected list fails and shows the node's number.
    for (int row = 0; row < tree.childCount(node); ++row) {
        const int child = tree.child(node, row);
        if (tree.parent(child) != node || tree.row(child) != row || tree.level(child) != depth)
            out << QByteArray("broken links at ") + QByteArray::number(child);
        out << QByteArray(depth, '>') + tree.text(child).toByteArray();
        outline(tree, child, depth + 1, out);
    }
}

// The children of kRoot have depth 0 and kRoot itself gives no line. A tree without nodes
// therefore gives an empty list, which differs from a tree holding one node with empty text.
QByteArrayList outline(const TreeData &tree)
{
    QByteArrayList out;
    outline(tree, TreeData::kRoot, 0, out);
    return out;
}

// "a|>b" for the outline {"a", ">b"}; null for no nodes at all.
QByteArrayList lines(const char *joined)
{
    // Splitting an empty string gives one empty entry, so "" stands for a single node without text
    // and only a null pointer stands for no nodes. In the same way "a|" means the node a followed
    // by an empty one.
    return joined ? QByteArray(joined).split('|') : QByteArrayList();
}

QByteArray dumpRoot(const QByteArray &xml, int level = 0)
{
    // The document is held in a local so that it outlives the dump of its root element.
    const XmlDocument doc = XmlDocument::parseText(xml);
    return DumpXMLNode(doc.documentElement(), level);
}

// A document nested `depth` elements below its root, the innermost one holding `inner`.
QByteArray nested(int depth, const QByteArray &inner = "<e/>")
{
    // The outermost element is the root at depth 0, so `inner` lies exactly at depth `depth`:
    // nested(2) gives <e><e><e/></e></e> with the innermost element at depth 2. With a depth of 0,
    // `inner` is the root itself. The depth limit rows count on this.
    QByteArray xml;
    for (int i = 0; i < depth; ++i)
        xml += "<e>";
    xml += inner;
    for (int i = 0; i < depth; ++i)
        xml += "</e>";
    return xml;
}

// The document of the worked example in tests/data/tree and its tree text.
QByteArray workedExampleSource()
{
    return caseBytes(QStringLiteral("tree"), QStringLiteral("worked-example"), QStringLiteral("source.xml"));
}
QByteArray workedExampleLog()
{
    return caseBytes(QStringLiteral("tree"), QStringLiteral("worked-example"), kTreeLogFileName);
}

} // namespace

class TestCoreTree : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of this list and feeds a slot from the function of the
    // same name ending in _data, once per row.
    void indentTable();
    void workedExample();
    void dumpContent_data();
    void dumpContent();
    void dumpOfOtherNodesIsEmpty();
    void attributesInStartTagOrder_data();
    void attributesInStartTagOrder();
    void dumpDepthLimit_data();
    void dumpDepthLimit();
    void deepDocumentStopsWithoutCrash();
    void dumpReadsBackAsTree();
    void treeLog_data();
    void treeLog();
    void treeLogWithoutDocument();
    void treeLogFailures_data();
    void treeLogFailures();
    void loadingRule_data();
    void loadingRule();
    void invalidLevelReplacesEarlierTree();
    void loadFromMissingFileKeepsTree_data();
    void loadFromMissingFileKeepsTree();
    void editedLabel();
    void treeValueWithLineBreakSplitsTheTree_data();
    void treeValueWithLineBreakSplitsTheTree();
};

void TestCoreTree::indentTable()
{
    // The table is filled before its first entry is read.
    Tabs::init();
    const char *const empty = Tabs::IndentTabs(0);
    QCOMPARE(*empty, '\0');
    for (int i = 0; i <= Tabs::kMaxDepth; ++i) {
        const char *entry = Tabs::IndentTabs(i);
        // Every entry is a tail of the same run, ending at the one terminator.
        QCOMPARE(entry + i, empty);
        QCOMPARE(qsizetype(std::strlen(entry)), qsizetype(i));
        // A length of i together with i tabs leaves no room for another character. For i = 0 both
        // are zero.
        QVERIFY(QByteArrayView(entry, i).count('\t') == i);
    }
    // The valid range is 0 to kMaxDepth with both ends included, so these two calls use the
    // nearest values outside it. They must throw and not return a pointer beyond the table.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Tabs::IndentTabs(Tabs::kMaxDepth + 1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Tabs::IndentTabs(-1));
}

void TestCoreTree::workedExample()
{
    QCOMPARE(dumpRoot(workedExampleSource()), workedExampleLog());
}

void TestCoreTree::dumpContent_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("text");

    // What follows the name depends on the content. A single text node gives " = value", no
    // content or only whitespace gives the bare name, and everything else, such as child elements,
    // CDATA, comments or instructions, puts a '*' before the name.
    QTest::newRow("empty element") << QByteArray("<r/>") << QByteArray("r\r\n");
    QTest::newRow("only whitespace") << QByteArray("<r>  \n\t </r>") << QByteArray("r\r\n");
    QTest::newRow("one text node") << QByteArray("<r>hi</r>") << QByteArray("r = hi\r\n");
    QTest::newRow("only CDATA") << QByteArray("<r><![CDATA[x]]></r>") << QByteArray("*r\r\n");
    // The line breaks and blanks between the child elements are text nodes too, but they give no
    // lines of their own.
    QTest::newRow("element children") << QByteArray("<r>\n  <a/>\n  <b>t</b>\n</r>")
                                      << QByteArray("*r\r\n\ta\r\n\tb = t\r\n");
    // Text beside child elements does not appear in the dump: t, u and w are dropped, while v
    // stays because it is the only content of b.
    QTest::newRow("mixed content") << QByteArray("<r>t<a/>u<b>v</b>w</r>") << QByteArray("*r\r\n\ta\r\n\tb = v\r\n");
    QTest::newRow("only a comment") << QByteArray("<r><!--c--></r>") << QByteArray("*r\r\n");
    QTest::newRow("only a processing instruction") << QByteArray("<r><?p x?></r>") << QByteArray("*r\r\n");
    QTest::newRow("text and comment") << QByteArray("<r>t<!--c--></r>") << QByteArray("*r\r\n");
    // Attributes stand one level deeper than their element and before its children. An empty value
    // still keeps the " = " part, giving "[b = ]".
    QTest::newRow("text with attributes")
        << QByteArray("<r a=\"1\" b=\"\">hi</r>") << QByteArray("r = hi\r\n\t[a = 1]\r\n\t[b = ]\r\n");
    QTest::newRow("attributes before children")
        << QByteArray("<r><a k=\"v\"><b/></a></r>") << QByteArray("*r\r\n\t*a\r\n\t\t[k = v]\r\n\t\tb\r\n");
    QTest::newRow("prefixed element") << QByteArray("<p:r xmlns:p=\"u\"><p:c>x</p:c></p:r>")
                                      << QByteArray("*p:r\r\n\t[xmlns:p = u]\r\n\tp:c = x\r\n");
    // The XML parser turns CR LF in the source into LF, so the value is "one\ntwo\n". The CR LF
    // that ends the node's line comes after that, which is why the text ends in LF CR LF.
    QTest::newRow("line feed in value stays")
        << QByteArray("<r><a>one\r\ntwo\n</a></r>") << QByteArray("*r\r\n\ta = one\ntwo\n\r\n");
    QTest::newRow("blanks around value kept") << QByteArray("<r>  x  </r>") << QByteArray("r =   x  \r\n");
    // A tab written as a character reference survives the parser's normalisation of attribute
    // values, while a literal tab becomes a blank. Both forms are needed here to tell the two
    // apart.
    QTest::newRow("tab in attribute by reference")
        << QByteArray("<r a=\"x&#9;y\" b=\"c\td\"/>") << QByteArray("r\r\n\t[a = x\ty]\r\n\t[b = c d]\r\n");
    QTest::newRow("entity substituted") << QByteArray("<!DOCTYPE r [<!ENTITY e \"ent\">]><r>&e;</r>")
                                        << QByteArray("r = ent\r\n");
    QTest::newRow("non-ASCII as UTF-8") << QByteArray("<r \xc3\xa4=\"\xc3\xb6\">\xe2\x82\xac</r>")
                                        << QByteArray("r = \xe2\x82\xac\r\n\t[\xc3\xa4 = \xc3\xb6]\r\n");
    // Values are written as the parser delivers them, without escaping them again, so the dump
    // cannot be read back as XML.
    QTest::newRow("markup characters unescaped")
        << QByteArray("<r a=\"&lt;&amp;&quot;\">&lt;/&gt;</r>") << QByteArray("r = </>\r\n\t[a = <&\"]\r\n");
}

void TestCoreTree::dumpContent()
{
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, text);
    QCOMPARE(dumpRoot(xml), text);
}

void TestCoreTree::dumpOfOtherNodesIsEmpty()
{
    const XmlDocument doc = XmlDocument::parseText("<r a=\"1\">t<!--c--><s><x/></s></r>");
    const XmlNode root = doc.documentElement();
    // Index 0 is the text t, index 1 the comment and index 2 the element s, which has a child so
    // that its dump covers more than one line.
    const std::vector<XmlNode> children = root.childNodes();
    QCOMPARE(children.size(), std::size_t(3));
    QCOMPARE(DumpXMLNode(children[0], 0), QByteArray()); // text
    QCOMPARE(DumpXMLNode(children[1], 0), QByteArray()); // comment
    QCOMPARE(DumpXMLNode(root.attributeNodes().front(), 0), QByteArray());
    QCOMPARE(DumpXMLNode(XmlNode(), 0), QByteArray());
    // The document node gives nothing although it contains the root element, so a caller has to
    // start from an element, as dumpRoot does with documentElement().
    QCOMPARE(DumpXMLNode(doc.documentNode(), 0), QByteArray());
    // A subtree dumped at level n starts n tabs in; its siblings stay out.
    QCOMPARE(DumpXMLNode(children[2], 3), QByteArray("\t\t\t*s\r\n\t\t\t\tx\r\n"));
}

// libxml2 keeps namespace declarations apart from the attributes; the dump lists them all in the
// order of the start tag.
void TestCoreTree::attributesInStartTagOrder_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("attributes"); // the names, in the order of the dump

    QTest::newRow("attribute before the default namespace")
        << QByteArray("<svg width=\"10\" xmlns=\"http://www.w3.org/2000/svg\"/>") << QByteArray("width xmlns");
    QTest::newRow("declarations first") << QByteArray("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\" p:a=\"v\" b=\"w\"/>")
                                        << QByteArray("xmlns xmlns:p p:a b");
    QTest::newRow("declarations last") << QByteArray("<r p:a=\"v\" xmlns=\"urn:d\" xmlns:p=\"urn:p\"/>")
                                       << QByteArray("p:a xmlns xmlns:p");
    QTest::newRow("interleaved") << QByteArray("<r a=\"1\" xmlns:p=\"urn:p\" p:b=\"2\" xmlns=\"urn:d\" c=\"3\"/>")
                                 << QByteArray("a xmlns:p p:b xmlns c");
    // The values contain '>', '=', '/' and the other kind of quote, and blanks, tabs and a line
    // break surround the equals signs. None of these may end the tag early or yield an extra name.
    QTest::newRow("quotes, blanks and markup characters in values")
        << QByteArray("<r a = '>=\"/' \n\txmlns:p\t=\t\"urn:x'y\"  b='&lt;x&gt;'/>") << QByteArray("a xmlns:p b");
    QTest::newRow("on an inner element") << QByteArray("<r xmlns:a=\"u\"><c x=\"1\" xmlns:b=\"v\" y=\"2\"/></r>")
                                         << QByteArray("x xmlns:b y");
    // The declaration of the xml prefix is missing from the expected names, and its absence must
    // not shift the names after it.
    QTest::newRow("xml prefix declared (not kept by the parser)")
        << QByteArray("<r a=\"1\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xmlns:p=\"u\" b=\"2\"/>")
        << QByteArray("a xmlns:p b");
    // The attribute d comes from the DTD and has no place in the start tag, so it follows the
    // names that were written there.
    QTest::newRow("declared default attribute after the tag's own")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r d CDATA 'x'>]><r a=\"1\" xmlns=\"urn:d\"/>") << QByteArray("a xmlns d");
    // The value of 100000 bytes separates a from the names after it, which must still be found in
    // their order.
    QTest::newRow("long value across the reader's buffers")
        << "<r a=\"" + QByteArray(100000, 'v') + "\" xmlns=\"urn:d\" b=\"2\"/>" << QByteArray("a xmlns b");
}

void TestCoreTree::attributesInStartTagOrder()
{
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, attributes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.xml"));
    QFile file(path);
    // The write has to be complete and the file closed before parseFile reads it below, or the
    // second pass of the loop could see a shorter document.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size());
    file.close();
    // Parsing from memory and from a file must give the same order, so both documents go through
    // the same checks.
    for (const XmlDocument &doc : { XmlDocument::parseText(xml), XmlDocument::parseFile(path) }) {
        XmlNode element = doc.documentElement();
        // Only the row about an inner element has a root with a child; there the child is the
        // element under test. In the other rows the root has no content and is checked itself.
        if (!element.firstChild().isNull())
            element = element.firstChild();
        QByteArrayList names;
        for (const XmlNode &attribute : element.attributeNodes())
            names << attribute.nameUtf8();
        QCOMPARE(names.join(' '), attributes);
    }
    // The dump lists them so.
    const QByteArray dump = dumpRoot("<svg width=\"10\" xmlns=\"http://www.w3.org/2000/svg\"/>");
    QCOMPARE(dump, QByteArray("svg\r\n\t[width = 10]\r\n\t[xmlns = http://www.w3.org/2000/svg]\r\n"));
}

void TestCoreTree::dumpDepthLimit_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("level");
    QTest::addColumn<QByteArray>("lastLine"); // when the dump succeeds
    QTest::addColumn<QString>("error");

    // As many tabs as the deepest allowed line starts with; the expected last lines of the
    // successful rows are built on it.
    const QByteArray deepest(Tabs::kMaxDepth, '\t');
    const QString tail = QStringLiteral("; tree text indents to depth 254 at most");
    // The limit is tested from both sides: nested(254) puts its innermost element at depth 254,
    // the last one that fits, and nested(255) puts it one level too deep.
    QTest::newRow("element at 254") << nested(254) << 0 << deepest + "e\r\n" << QString();
    QTest::newRow("element at 255") << nested(255) << 0 << QByteArray()
                                    << QStringLiteral("Element \"e\" lies at depth 255") + tail;
    // An attribute needs one level more than its element. With the element at 253 the attribute
    // lands on 254 and fits; in the next row the element at 254 still fits, but its attribute at
    // 255 does not.
    QTest::newRow("attributes at 254") << nested(253, "<e a=\"1\"/>") << 0 << deepest + "[a = 1]\r\n" << QString();
    QTest::newRow("attributes at 255") << nested(254, "<e a=\"1\"/>") << 0 << QByteArray()
                                       << QStringLiteral("Attribute \"a\" of element \"e\" lies at depth 255") + tail;
    QTest::newRow("namespace declaration at 255")
        << nested(254, "<e xmlns:n=\"u\"/>") << 0 << QByteArray()
        << QStringLiteral("Attribute \"xmlns:n\" of element \"e\" lies at depth 255") + tail;
    // The start level is the depth of the dumped element itself, so a root at 254 is accepted as
    // long as nothing has to be written below it.
    QTest::newRow("start level 254") << QByteArray("<r>x</r>") << 254 << deepest + "r = x\r\n" << QString();
    QTest::newRow("child below start level 254")
        << QByteArray("<r><c/></r>") << 254 << QByteArray() << QStringLiteral("Element \"c\" lies at depth 255") + tail;
    QTest::newRow("start level 255") << QByteArray("<r/>") << 255 << QByteArray()
                                     << QStringLiteral("Element \"r\" lies at depth 255") + tail;
    QTest::newRow("negative level") << QByteArray("<r/>") << -1 << QByteArray()
                                    << QStringLiteral("Element \"r\" lies at depth -1") + tail;
    // Content that is not an element makes no line, so it may lie deeper than the table.
    QTest::newRow("text and comment at 255") << nested(254, "<e>t<!--c--></e>") << 0 << deepest + "*e\r\n" << QString();
}

void TestCoreTree::dumpDepthLimit()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, level);
    QFETCH(QByteArray, lastLine);
    QFETCH(QString, error);

    QString message;
    QByteArray text;
    try {
        // The assignment happens only when the dump returns, so after an exception `text` is still
        // empty and no partial dump is seen.
        text = dumpRoot(xml, level);
    } catch (const TreeDepthError &e) {
        message = e.message();
    }
    QCOMPARE(message, error);
    if (error.isEmpty()) {
        QVERIFY(text.endsWith(lastLine));
        // Ending with the expected bytes is not enough, since a line with 255 tabs also ends with
        // 254 tabs and the same name. The match must therefore be the whole text or begin right
        // after a line feed.
        QVERIFY(text.size() == lastLine.size() || text[text.size() - lastLine.size() - 1] == '\n');
    } else {
        QVERIFY(text.isEmpty());
    }
}

void TestCoreTree::deepDocumentStopsWithoutCrash()
{
    // With 200000 levels the document itself must still parse. The dump then has to give up with
    // an exception once it passes depth 254, not recurse to the bottom and exhaust the stack.
    const XmlDocument doc = XmlDocument::parseText(nested(200000));
    QVERIFY_THROWS_EXCEPTION(TreeDepthError, DumpXMLNode(doc.documentElement(), 0));
}

void TestCoreTree::dumpReadsBackAsTree()
{
    TreeData data;
    data.loadFromText(dumpRoot(workedExampleSource()));
    // The '*' and the square brackets are part of the node texts; loading removes only the
    // indentation and the line breaks.
    QCOMPARE(outline(data),
        lines("*catalog|>[xmlns:x = urn:a]|>*book|>>[id = 7]|>>[x:lang = ]|>>title = Tree"
              "|>>*note|>>empty"));
    // A value with a line feed: the rest of the value becomes a top-level node.
    data.loadFromText(dumpRoot("<r><a>one\ntwo</a><b/></r>"));
    // The line "two" has no indentation and so becomes a top-level node. The line of b, one tab
    // in, then hangs under "two" and no longer under *r.
    QCOMPARE(outline(data), lines("*r|>a = one|two|>b"));
    // A value starting with a line feed and an indented word stops the loading.
    QVERIFY_THROWS_EXCEPTION(TreeLoadError, data.loadFromText(dumpRoot("<r><a>\n    note\n</a></r>")));
    // The four blanks before "note" count as level 4, but after a at level 1 the deepest possible
    // level is 2. The nodes read before that line stay in the tree.
    QCOMPARE(outline(data), lines("*r|>a = "));
}

// "XMLTree.log" holds the tree text byte for byte: every node's line ends in CR LF, the last one
// included, while a line break inside a value stays as the document has it. One folder of
// tests/data/tree per case: the document and the log it gives.
void TestCoreTree::treeLog_data()
{
    QTest::addColumn<QString>("folder");
    // The rows are named after the case folders, so a new folder becomes a new case without a
    // change here.
    for (const QString &folder : caseFolders(QStringLiteral("tree")))
        QTest::newRow(qPrintable(folder)) << folder;
}

void TestCoreTree::treeLog()
{
    QFETCH(QString, folder);
    const QString kind = QStringLiteral("tree");
    const QString source = caseFile(kind, folder, QStringLiteral("source.xml"));
    const QByteArray text = caseBytes(kind, folder, kTreeLogFileName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(kTreeLogFileName);
    QFile old(log);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4096, 'x')); // an earlier, longer log is replaced, not appended to
    old.close();

    XmlDocComponent doc;
    doc.setFileName(source);
    // A component that has not been activated makes writeTreeLog fail with "No active document",
    // as treeLogWithoutDocument checks.
    doc.setActive(true);
    writeTreeLog(doc, log);
    QCOMPARE(readWholeFile(log), text);
    // The tree page's text is the same dump.
    QCOMPARE(DumpXMLNode(XmlDocument::parseFile(source).documentElement(), 0), text);
}

void TestCoreTree::treeLogWithoutDocument()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(kTreeLogFileName);
    QFile old(log);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier\r\n");
    old.close();

    XmlDocComponent doc;
    // Counted before the call and compared after the failure, so that a log file left open by the
    // exception is noticed.
    const int descriptorsBefore = openDescriptors();
    try {
        writeTreeLog(doc, log);
        QFAIL("no failure");
    } catch (const DocError &e) {
        QCOMPARE(e.message(), QStringLiteral("No active document"));
    }
    QVERIFY(QFileInfo(log).isFile());
    // The log is emptied before the missing document is noticed: the nine bytes written above are
    // gone and an empty file remains.
    QCOMPARE(QFileInfo(log).size(), qint64(0));
    QCOMPARE(openDescriptors(), descriptorsBefore);
}

void TestCoreTree::treeLogFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    // The paths are relative to the temporary folder of the test, which contains a directory named
    // "folder" but none named "missing".
    QTest::newRow("folder") << QStringLiteral("folder") << ioErrorMessage(EISDIR);
    QTest::newRow("missing folder") << QStringLiteral("missing/XMLTree.log") << QStringLiteral("File not found");
    QTest::newRow("disk full") << QStringLiteral("XMLTree.log") << QStringLiteral("Disk full");
}

void TestCoreTree::treeLogFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString source = dir.filePath(QStringLiteral("source.xml"));
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(workedExampleSource());
    file.close();
    XmlDocComponent doc;
    doc.setFileName(source);
    doc.setActive(true);

    const int descriptorsBefore = openDescriptors();
    try {
        const FullDisk full;
        // The path of the row also chooses the write calls. Only the "disk full" row gets the
        // simulated full disk; the others fail with the system's own calls.
        writeTreeLog(doc, QDir(dir.path()).filePath(path), path == u"XMLTree.log" ? full : systemWriteCalls());
        QFAIL("no failure");
    } catch (const IoError &e) {
        QCOMPARE(e.message(), error);
    }
    QCOMPARE(openDescriptors(), descriptorsBefore);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

void TestCoreTree::loadingRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("tree");
    QTest::addColumn<QString>("error");

    // A null `tree` means that no nodes are expected, and leaving out `error` means that loading
    // must succeed.
    auto row = [](const char *name, QByteArray text, const char *tree, const QString &error = {}) {
        QTest::newRow(name) << text << lines(tree) << error;
    };
    row("empty text", "", nullptr);
    row("one line without break", "a", "a");
    row("break at the end makes no line", "a\r\n", "a");
    // LF, CR and CR LF each end a line. A break at the very end only finishes the last line, so
    // the closing CR adds no fourth node.
    row("lone LF and lone CR", "a\nb\rc\r", "a|b|c");
    // The first LF ends "a" and the second ends an empty line, which becomes a node without text.
    row("two LFs make an empty line", "a\n\n", "a|");
    row("LF then CR LF make an empty line", "a\n\r\nb", "a||b");
    row("CR CR make an empty line", "a\r\rb", "a||b");
    row("LF CR is two breaks", "a\n\rb", "a||b");
    row("only a break gives one empty node", "\n", "");
    row("only a CR LF gives one empty node", "\r\n", "");
    // The length is given explicitly because a plain string literal would be cut at the NUL. This
    // way the bytes after it reach the loader, which must ignore them.
    row("NUL ends the text", QByteArray("a\n\tb\0\tc\n", 8), "a|>b");
    row("NUL first", QByteArray("\0a", 2), nullptr);
    row("siblings under one parent", "r\r\n\tx\n\ty\r\tz", "r|>x|>y|>z");
    // Leading blanks and tabs are counted alike, one level per character, so " \tc" lies at level
    // 2 and hangs under b.
    row("blank counts as tab", "r\n b\n \tc\n\td", "r|>b|>>c|>d");
    // The first line is taken as level 0 however far it is indented, but the following lines are
    // not shifted with it. One tab is therefore enough to place b under r.
    row("first line's indentation is ignored", "\t\tr\n\tb", "r|>b");
    // A line may return to any shallower level at once, while it may go only one level deeper than
    // the line before it.
    row("up several levels", "a\n\tb\n\t\tc\n\t\t\td\n\te\nf\n\tg", "a|>b|>>c|>>>d|>e|f|>g");
    row("trailing blanks and tabs kept", "a  \n\tb \t", "a  |>b \t");
    row("blanks after text kept, inner tabs too", "a\tb c", "a\tb c");
    row("line of only tabs", "r\n\t\n\t\t", "r|>|>>");
    row("UTF-8 text", "r\n\t\xc3\xa4", "r|>\xc3\xa4");
    // After x at level 1 the deepest valid level is 2, so y with three tabs stops the loading. The
    // nodes r and x stay, and z is not read although its own level would be valid.
    row("invalid level keeps earlier nodes", "r\n\tx\n\t\t\ty\n\tz", "r|>x",
        QStringLiteral("Invalid level (3) for item \"y\""));
    row("indented first line then same indentation", "\t\tr\n\t\tb", "r",
        QStringLiteral("Invalid level (2) for item \"b\""));
    // The three blanks give the level in the message. The trailing blank belongs to the item text
    // and is quoted with it.
    row("blanks in the level of the message", "r\n   x y ", "r", QStringLiteral("Invalid level (3) for item \"x y \""));
    row("item text in the message is UTF-8", "r\n\t\t\xc3\xa4", "r",
        QStringLiteral("Invalid level (2) for item \"\u00e4\""));
    // A value with a line feed: the continuation becomes a top-level node.
    row("continuation line", "*r\r\n\ta = one\ntwo\r\n\tb\r\n", "*r|>a = one|two|>b");
    // A value of a line feed, an indented word and a line feed.
    row("indented continuation", "*r\r\n\ta = \n    note\n\r\n",
        "*r|>a = ", QStringLiteral("Invalid level (4) for item \"note\""));
    // The LF in the value ends the line of a, and the CR LF right after it forms an empty line.
    // This gives a top-level node without text, and b becomes its child.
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
    // The tree is compared after a failure too, since the rows with an error also state which
    // nodes were loaded before it.
    QCOMPARE(outline(data), tree);
}

void TestCoreTree::invalidLevelReplacesEarlierTree()
{
    TreeData data;
    data.loadFromText("old\n\tchild\nother\n");
    QVERIFY_THROWS_EXCEPTION(TreeLoadError, data.loadFromText("new\n\t\tbad\n"));
    // The old nodes are gone although the new text failed: only "new", read before the invalid
    // line, is left. Callers cannot count on the earlier tree after a TreeLoadError.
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
        // The two-argument form of arg() fills both places in one pass, so a percent sign in the
        // path would not be taken for a placeholder.
        QCOMPARE(e.message(), QStringLiteral("Cannot open file \"%1\". %2").arg(path, systemText));
    }
    // A file that cannot be opened leaves the earlier tree as it was, unlike a text that turns out
    // to be invalid while it is being loaded.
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
    // Index 1 is the second line, b. Only its text may change; outline() also confirms that its
    // links to a and c's position are intact.
    data.setText(1, "B\xc3\xa4");
    QCOMPARE(outline(data), lines("a|>B\xc3\xa4|c"));
}

// A text or attribute value holding a line break once split the tree: its continuation became a
// node of its own (a top-level one, the rest hanging under it), or a continuation starting with
// tabs or blanks stopped the page with "Invalid level". Each value is one node holding its whole
// text now, while the log keeps its bytes.
void TestCoreTree::treeValueWithLineBreakSplitsTheTree_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArrayList>("tree");

    QTest::newRow("text with LF") << QByteArray("<r><a>one\ntwo</a><b/></r>")
                                  << QByteArray("*r\r\n\ta = one\ntwo\r\n\tb\r\n")
                                  << QByteArrayList { "*r", ">a = one\ntwo", ">b" };
    // The CR is written as a character reference, because the parser would turn a literal CR LF
    // into a single LF before the value reaches the dump.
    QTest::newRow("text with CR LF") << QByteArray("<r><a>one&#13;&#10;two</a><b/></r>")
                                     << QByteArray("*r\r\n\ta = one\r\ntwo\r\n\tb\r\n")
                                     << QByteArrayList { "*r", ">a = one\r\ntwo", ">b" };
    QTest::newRow("text with a lone CR") << QByteArray("<r><a>one&#13;two&#13;&#13;three</a><b/></r>")
                                         << QByteArray("*r\r\n\ta = one\rtwo\r\rthree\r\n\tb\r\n")
                                         << QByteArrayList { "*r", ">a = one\rtwo\r\rthree", ">b" };
    // Line breaks written directly in an attribute value would be normalised to blanks, so they
    // have to come from character references as well.
    QTest::newRow("attribute values with LF, CR LF and CR")
        << QByteArray("<r x=\"1&#10;2\" y=\"3&#13;&#10;4\" z=\"5&#13;6\"><c/></r>")
        << QByteArray("*r\r\n\t[x = 1\n2]\r\n\t[y = 3\r\n4]\r\n\t[z = 5\r6]\r\n\tc\r\n")
        << QByteArrayList { "*r", ">[x = 1\n2]", ">[y = 3\r\n4]", ">[z = 5\r6]", ">c" };
    QTest::newRow("the root's own text") << QByteArray("<r>one\ntwo</r>") << QByteArray("r = one\ntwo\r\n")
                                         << QByteArrayList { "r = one\ntwo" };
    QTest::newRow("break and blanks at both ends")
        << QByteArray("<r><a>\n    note\n</a><b/></r>") << QByteArray("*r\r\n\ta = \n    note\n\r\n\tb\r\n")
        << QByteArrayList { "*r", ">a = \n    note\n", ">b" };
    // Tabs after a break once read as a deeper level: far deeper stopped the page, one deeper
    // made the next line a child of the value.
    QTest::newRow("tabs after the break, deep in the document")
        << QByteArray("<r><s><t><a>x\n\t\t\t\t\t\tdeeper</a><b>y&#13;&#10;\t\t\t\tz</b></t></s><c/></r>")
        << QByteArray("*r\r\n\t*s\r\n\t\t*t\r\n\t\t\ta = x\n\t\t\t\t\t\tdeeper\r\n\t\t\tb = y\r\n\t\t\t\tz\r\n\tc\r\n")
        << QByteArrayList { "*r", ">*s", ">>*t", ">>>a = x\n\t\t\t\t\t\tdeeper", ">>>b = y\r\n\t\t\t\tz", ">c" };
    // The last value goes as far as imitating a node line, with CR LF, a tab and a '*'. It must
    // still remain part of the one attribute node.
    QTest::newRow("tabs after a break in an attribute, at several depths")
        << QByteArray("<r k=\"a&#10;&#9;&#9;&#9;b\"><s m=\"c&#13;&#9;d\"><t n=\"&#13;&#10;&#9;*e\"/></s></r>")
        << QByteArray("*r\r\n\t[k = a\n\t\t\tb]\r\n\t*s\r\n\t\t[m = c\r\td]\r\n\t\tt\r\n\t\t\t[n = \r\n\t*e]\r\n")
        << QByteArrayList { "*r", ">[k = a\n\t\t\tb]", ">*s", ">>[m = c\r\td]", ">>t", ">>>[n = \r\n\t*e]" };
}

void TestCoreTree::treeValueWithLineBreakSplitsTheTree()
{
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, log);
    QFETCH(QByteArrayList, tree);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("source.xml"));
    const QString logPath = dir.filePath(kTreeLogFileName);
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();

    XmlDocComponent doc;
    doc.setFileName(source);
    doc.setActive(true);
    const TreePage page = treePage(doc, logPath);
    QVERIFY(!page.refused);
    // The bytes of the log do not show where a value ends and the next node begins, so the log and
    // the page's tree are checked separately.
    QCOMPARE(readWholeFile(logPath), log);
    QCOMPARE(outline(page.data), tree);

    // The same nodes straight from a dump that starts deeper, as a subtree's would.
    TreeTextNodes nodes;
    // At start level 2 the lines are indented two tabs further than in the log, and `nodes`
    // collects the node data that loadFromDump needs beside the text.
    const QByteArray text = DumpXMLNode(doc.documentElement(), 2, nullptr, 0, &nodes);
    TreeData data;
    data.loadFromDump(text, std::move(nodes));
    // The expected list is the same as for the page: the dumped element becomes a top-level node
    // at depth 0 even though its line starts two tabs in.
    QCOMPARE(outline(data), tree);
}

// The class with Q_OBJECT is declared in a source file, so its moc file is included after it.
// Without that, its meta-object functions would be undefined when linking.
QTEST_GUILESS_MAIN(TestCoreTree)
#include "tst_core_tree.moc"
