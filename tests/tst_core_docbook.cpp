// DocBook XSL, the most used XSLT 1.0 stylesheets, as a user runs them: a small book through the
// html and fo suites gives what xsltproc gives (written once by data/docbook/make-expected.sh), on
// the window's path and through sulvana-cli. And the way such books pull in their chapters, an
// external entity, which is not fetched, stays visible as an entity reference. DocBook's costly
// idioms, xsl:number level="any" and //name[...], take quick paths that must give the same output.
#include "TestFiles.h"
#include "commands/StylesheetParamList.h"
#include "commands/TransformPage.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "commands/XslLoad.h"
#include "memo/text/MemoTextRule.h"
#include "tree/DumpXMLNode.h"
#include "xml/Transform.h"
#include "xml/XmlDocument.h"
#include "xml/fastpaths/FastPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sulvana;

namespace {

// The macro has to be a string literal, since the compiler joins it with the suffix inside
// QStringLiteral.
const QString kData = QStringLiteral(SULVANA_TEST_DATA "/docbook");
// A fixed install path of the system's package. The tests that read from it check that their
// docbook.xsl exists and skip otherwise, so a machine without the stylesheets reports a skip and
// not a failure.
const QString kDocBook = QStringLiteral("/usr/share/xml/docbook/stylesheet/docbook-xsl");

// Drops the four XML white space bytes everywhere, inside text as well as between tags, so "a b"
// and "ab" become equal. Both sides of a comparison have to pass through it. A non-breaking space
// survives, as its UTF-8 bytes are not among the four.
QByteArray withoutWhiteSpace(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out.append(c);
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
// "_data", which fills the rows it is run with. Renaming one of a pair means renaming the other.
class TestDocBook : public QObject
{
    Q_OBJECT

private slots:
    void suiteGivesXsltprocOutput_data();
    void suiteGivesXsltprocOutput();
    void externalEntityStaysReference_data();
    void externalEntityStaysReference();
    void descendantsRewriting_data();
    void descendantsRewriting();
    void quickPathsKeepOutput_data();
    void quickPathsKeepOutput();
    void paramsOfModulesListed();
};

void TestDocBook::suiteGivesXsltprocOutput_data()
{
    // The value serves both as the directory of the suite and as part of the expected file's name:
    // "fo" leads to fo/docbook.xsl and book.fo.expected.
    QTest::addColumn<QString>("suite");
    QTest::newRow("html") << QStringLiteral("html");
    QTest::newRow("fo") << QStringLiteral("fo");
}

// The suite's main stylesheet imports modules that declare their entities in a file beside them.
void TestDocBook::suiteGivesXsltprocOutput()
{
    QFETCH(QString, suite);
    const QString xsl = kDocBook + u'/' + suite + QStringLiteral("/docbook.xsl");
    if (!QFileInfo::exists(xsl))
        QSKIP("docbook-xsl is not installed (scripts/test.sh installs it)");
    const QString book = kData + QStringLiteral("/book.xml");
    const QByteArray expected
        = withoutWhiteSpace(readFile(kData + QStringLiteral("/book.") + suite + QStringLiteral(".expected")));
    // Without this an empty expected text would agree with an empty result. The word also shows
    // that the comparison reaches the book's glossary.
    QVERIFY(expected.contains("Glossary"));

    // Page "Tulemus" on the memo texts that "Lae XML fail" and "Lae XLS fail" leave.
    XmlDocComponent doc;
    // The book takes the window's route: loaded into the component, turned into memo text, and
    // only that text is transformed, so a loss on the way to the memo shows up in the final
    // comparison.
    QVERIFY(swapIn(doc, loadXml(book, false)));
    const QString xmlMemo = memoText(QString::fromUtf8(xmlMemoText(doc)));
    const QString xslMemo = memoText(stylesheetFileText(xsl));
    // The stylesheet goes in as text, so its path is passed along: the relative addresses of its
    // imports need a base.
    const TransformOutcome outcome = transformPage(xmlMemo.toUtf8(), xslMemo.toUtf8(), xsl);
    QVERIFY2(!outcome.failed, outcome.text.constData());
    QCOMPARE(withoutWhiteSpace(outcome.text), expected);

    // The command runs in an empty directory of its own, which is removed with the object when the
    // test ends.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QProcess cli;
    cli.setWorkingDirectory(work.path());
    cli.start(QStringLiteral(SULVANA_CLI), { QStringLiteral("transform"), book, xsl });
    // False both when the process never started and when two minutes were not enough.
    QVERIFY(cli.waitForFinished(120000));
    // Asked before the exit code, which means nothing after a crash.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    // Same expected text as for the window's path, so the two routes are also held equal to each
    // other. Only standard output is compared.
    QCOMPARE(withoutWhiteSpace(cli.readAllStandardOutput()), expected);
}

void TestDocBook::externalEntityStaysReference_data()
{
    // Both ways of parsing must treat the entity alike; the memo row hands over the same bytes
    // with the book's path beside them.
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("file") << true;
    QTest::newRow("memo text") << false;
}

// The chapter file exists beside the book and is not read; the internal entity is still expanded.
// The serialized text shows the reference, parses back to the same text, the tree shows its
// element as a parent, and the transformation sees the reference with no content.
void TestDocBook::externalEntityStaysReference()
{
    QFETCH(bool, fromFile);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString bookPath = work.filePath(QStringLiteral("book.xml"));
    // One external and one internal entity. The external one is referenced twice, once among other
    // children and once as the only child of part, which is the harder case for the tree and for
    // count() below.
    const QByteArray text = "<!DOCTYPE book [<!ENTITY ch1 SYSTEM \"ch1.xml\"><!ENTITY version \"1.0\">]>\n"
                            "<book><title>Guide &version;</title>&ch1;<part>&ch1;</part></book>\n";
    QVERIFY(writeFile(bookPath, text));
    // The bait: were the entity fetched, the word LOADED would turn up in the serialized text.
    QVERIFY(writeFile(work.filePath(QStringLiteral("ch1.xml")), "<chapter>LOADED</chapter>"));

    const XmlDocument doc = fromFile ? XmlDocument::parseFile(bookPath) : XmlDocument::parseText(text, bookPath);
    const QByteArray serialized = doc.serialize();
    QVERIFY2(!serialized.contains("LOADED"), serialized.constData());
    const QByteArray body = "<book><title>Guide 1.0</title>&ch1;<part>&ch1;</part></book>";
    QVERIFY2(
        serialized.contains("<!ENTITY ch1 SYSTEM \"ch1.xml\">") && serialized.contains(body), serialized.constData());
    // Parsed here without a path, so the reference has to survive on the text alone, declaration
    // included.
    QCOMPARE(XmlDocument::parseText(serialized).serialize(), serialized);

    // The star marks a parent. part gets one although its only child is the reference, while the
    // references themselves have no line of their own.
    QCOMPARE(DumpXMLNode(doc.documentElement(), 0), QByteArray("*book\r\n\ttitle = Guide 1.0\r\n\t*part\r\n"));

    const QByteArray xsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                           "<xsl:output omit-xml-declaration='yes'/><xsl:template match='/'>"
                           "<xsl:copy-of select='book'/>|<xsl:value-of select='book'/>|"
                           "<xsl:value-of select='count(book/part/node())'/></xsl:template></xsl:stylesheet>";
    // Three results parted by bars: the copy keeps both references, the string value is "Guide
    // 1.0" because they add no text, and the count is 0 because node() does not match the
    // reference inside part.
    QCOMPARE(transformTexts(serialized, xsl, {}), body + "|Guide 1.0|0\n");
}

// //index[1] means the first index of each parent, while F('index')[1] would be the first of the
// whole document. So a predicate may follow the call only when it is surely a boolean and does not
// ask for a position. Rows whose two columns are equal are the cases that must be left alone.
void TestDocBook::descendantsRewriting_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("rewritten"); // F stands for the function's name

    QTest::newRow("name") << QByteArray("count(//index)") << QByteArray("count(F('index'))");
    QTest::newRow("comparing predicate") << QByteArray("//index[@role = $role and $x]")
                                         << QByteArray("F('index')[@role = $role and $x]");
    // The [1] here belongs to the parentheses and not to a step, so it already counts over the
    // whole union and may stay behind the rewritten paths.
    QTest::newRow("union of both, then first")
        << QByteArray("(//index[count(a|$s) = 1] | //setindex[@t != ''])[1]")
        << QByteArray("(F('index')[count(a|$s) = 1] | F('setindex')[@t != ''])[1]");
    QTest::newRow("further steps") << QByteArray("//chapter/title") << QByteArray("F('chapter')/title");
    // The outer path is relative and stays, but the path within its predicate starts at the root
    // and is rewritten by itself.
    QTest::newRow("inside a predicate") << QByteArray("a[@id = //b[@x = 1]/@ref]")
                                        << QByteArray("a[@id = F('b')[@x = 1]/@ref]");
    QTest::newRow("numeric predicate") << QByteArray("//index[1]") << QByteArray("//index[1]");
    QTest::newRow("position") << QByteArray("//index[position() = 1]") << QByteArray("//index[position() = 1]");
    QTest::newRow("last") << QByteArray("//index[last() > 1]") << QByteArray("//index[last() > 1]");
    // The first predicate alone would allow the call; the [1] after it counts per parent and
    // forbids it.
    QTest::newRow("second predicate") << QByteArray("//index[@a = 1][1]") << QByteArray("//index[@a = 1][1]");
    // With no comparison to prove a boolean, the path is kept, even though an attribute test is
    // not positional.
    QTest::newRow("predicate without comparison") << QByteArray("//index[@a]") << QByteArray("//index[@a]");
    // After a variable, a dot or a name the double slash continues a path and does not start at
    // the root.
    QTest::newRow("relative") << QByteArray("$x//index | .//index | a//index")
                              << QByteArray("$x//index | .//index | a//index");
    QTest::newRow("prefixed name") << QByteArray("//d:index") << QByteArray("//d:index");
    QTest::newRow("node test") << QByteArray("//node() | //text()") << QByteArray("//node() | //text()");
    QTest::newRow("axis") << QByteArray("//child::a") << QByteArray("//child::a");
    QTest::newRow("in a literal") << QByteArray("concat('//a', \"//b\")") << QByteArray("concat('//a', \"//b\")");
    // The words occur in a literal, an attribute name and a variable name, none of which is a
    // call, so they do not block the rewriting.
    QTest::newRow("words, not calls") << QByteArray("//index[@lastname = 'position()' or $last]")
                                      << QByteArray("F('index')[@lastname = 'position()' or $last]");
    // This position() counts within the inner predicate, yet its presence is enough to keep the
    // path.
    QTest::newRow("position in a nested predicate")
        << QByteArray("//index[a[position() = 1] = 'x']") << QByteArray("//index[a[position() = 1] = 'x']");
    QTest::newRow("prefixed last") << QByteArray("//index[ex:last() = 1]") << QByteArray("//index[ex:last() = 1]");
    // The comparison is an argument of f, whose own result could be a number and so a position.
    QTest::newRow("comparison inside brackets only")
        << QByteArray("//index[f(@a = 1)]") << QByteArray("//index[f(@a = 1)]");
    QTest::newRow("after other operators") << QByteArray("a and //b[@x < 1] or 1 + count(//c) > -//d")
                                           << QByteArray("a and F('b')[@x < 1] or 1 + count(F('c')) > -F('d')");
    // div and mod are operators elsewhere in XPath, but straight after the slashes they are
    // element names.
    QTest::newRow("operator names as element names")
        << QByteArray("//div[@a = 1] | //mod") << QByteArray("F('div')[@a = 1] | F('mod')");
    // A star after a slash is a wildcard, so //b continues that path. A star after an operand
    // multiplies, so //c starts a new one.
    QTest::newRow("after a wildcard step") << QByteArray("a/*//b | 2 * //c") << QByteArray("a/*//b | 2 * F('c')");
    // Unbalanced brackets leave the whole expression as it was, even the first //a, which would be
    // rewritten on its own.
    QTest::newRow("unclosed") << QByteArray("//a | (//b[@x = 1]") << QByteArray("//a | (//b[@x = 1]");
}

void TestDocBook::descendantsRewriting()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, rewritten);
    // Each "F(" in a row becomes the real function's name, so a row must not contain those two
    // characters for another purpose.
    QCOMPARE(rewriteDescendants(expression), rewritten.replace("F(", QByteArray(kDescendantsFunction).append("(")));
}

void TestDocBook::quickPathsKeepOutput_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // Numbered backwards first, so that later walks meet what earlier ones remembered.
    const QByteArray number = "<xsl:number level='any' count='fig' from='chap'/>";
    // Two figs in the first chap give 1 2, three in the second 1 2 3. The fig in app is outside
    // any chap, but counting back from it stops at the start of the second chap, which gives 4.
    QTest::newRow("level any, from") << QByteArray("<xsl:for-each select='//fig'><xsl:sort select='position()' "
                                                   "data-type='number' order='descending'/>"
        + number + "<xsl:text> </xsl:text></xsl:for-each>|<xsl:for-each select='//fig'>" + number
        + "<xsl:text> </xsl:text></xsl:for-each>")
                                     << QByteArray("4 3 2 1 2 1 |1 2 1 2 3 4 ");
    // Before and including p come one fig and p itself, hence (b); the fig with n is preceded by
    // two figs and p, hence (d).
    QTest::newRow("level any, format and no from") << QByteArray(
        "<xsl:for-each select='//p|//fig[@n]'><xsl:number level='any' count='fig|p' format='(a)'/>"
        "</xsl:for-each>") << QByteArray("(b)(d)");
    // Two numbers, 1 and 3: one fig precedes the text, and the attribute counts the fig that
    // carries it as well as the two before.
    QTest::newRow("level any on a text node and an attribute") << QByteArray(
        "<xsl:for-each select='//p/text()|//fig/@n'><xsl:number level='any' count='fig'/>"
        "</xsl:for-each>") << QByteArray("13");
    QTest::newRow("level any in a result tree fragment")
        << QByteArray("<xsl:variable name='t'><q/><q/><q/></xsl:variable><xsl:for-each "
                      "select='exsl:node-set($t)/q'><xsl:number level='any' count='q'/></xsl:for-each>")
        << QByteArray("123");
    // The count pattern reads a variable that differs between the two walks from the same node.
    QTest::newRow("level any, count reading a variable") << QByteArray(
        "<xsl:for-each select='//chap'><xsl:variable name='k' select='position()'/><xsl:for-each "
        "select='//app/fig'><xsl:number level='any' count='fig[count(@n) != $k]'/></xsl:for-each>,"
        "</xsl:for-each>") << QByteArray("5,6,");
    // Figs without n fail @n != 1, since an empty node-set compares false, and 'a' is not a number
    // and so differs from 1. That fig and the one p with text make 2.
    QTest::newRow("descendants with a condition")
        << QByteArray("<xsl:value-of select=\"count(//fig[@n = 'a'])\"/>,"
                      "<xsl:value-of select='count((//fig[@n != 1] | //p[string(.) != \"\"]))'/>")
        << QByteArray("1,2");
    // Only the second chap has two figs as direct children, so [2] gives 1. The always true
    // condition followed by [1] picks one fig for each of five parents: both chaps, p, sect and
    // app.
    QTest::newRow("positional predicates stay per parent")
        << QByteArray("<xsl:value-of select='count(//fig[2])'/>,<xsl:value-of select='count(//fig[@n or "
                      "not(@n) = true()][1])'/>,<xsl:value-of select='count((//fig)[1])'/>")
        << QByteArray("1,5,1");
    // The double slash starts at the root of the context node's own tree, so it finds the
    // fragment's 2 figs and not the 6 of the source.
    QTest::newRow("descendants of a result tree fragment")
        << QByteArray("<xsl:variable name='t'><fig/><x><fig/></x></xsl:variable><xsl:for-each "
                      "select='exsl:node-set($t)'><xsl:value-of select='count(//fig)'/></xsl:for-each>")
        << QByteArray("2");
}

// The values are those xsltproc gives.
void TestDocBook::quickPathsKeepOutput()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    const QByteArray source = "<book><chap><fig/><p>t<fig/></p></chap><chap><fig n='a'/><fig/><sect><fig/></sect>"
                              "</chap><app><fig/></app></book>";
    // Text output leaves neither a declaration nor markup around the numbers, so the expected
    // bytes are exactly what the body writes.
    const QByteArray xsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                           "xmlns:exsl='http://exslt.org/common'><xsl:output method='text'/>"
                           "<xsl:template match='/'>"
        + body + "</xsl:template></xsl:stylesheet>";
    QCOMPARE(transformTexts(source, xsl, {}), expected);
}

// "Parameetrid" on the html suite: its several hundred params live in the modules it includes.
void TestDocBook::paramsOfModulesListed()
{
    const QString xsl = kDocBook + QStringLiteral("/html/docbook.xsl");
    if (!QFileInfo::exists(xsl))
        QSKIP("docbook-xsl is not installed (scripts/test.sh installs it)");
    const StylesheetParamList list = listStylesheetParams(readFile(xsl), xsl);
    // A module that could not be followed must not pass in silence, so no note is accepted.
    QCOMPARE(list.notes, QStringList());
    QCOMPARE(list.modules.constFirst().name, QStringLiteral("docbook.xsl"));
    QHash<QString, QString> moduleOf;
    int applying = 0;
    for (const StylesheetParam &param : list.params) {
        // A negative index marks a declaration that no other one overrides. Only these go into the
        // hash, so a name leads to the module whose value applies.
        if (param.overriddenIn < 0) {
            ++applying;
            moduleOf.insert(param.name, list.modules[param.module].name);
        }
    }
    // A lower bound and not an exact count, since the installed stylesheets may differ in their
    // number of params.
    QVERIFY2(applying > 300, qPrintable(QString::number(applying)));
    // A name that is missing from the hash gives an empty string here and in the lines below, so a
    // lost param fails as well as a wrong module.
    QCOMPARE(moduleOf.value(QStringLiteral("stylesheet.result.type")), QStringLiteral("docbook.xsl"));
    QCOMPARE(moduleOf.value(QStringLiteral("html.stylesheet")), QStringLiteral("param.xsl"));
    QCOMPARE(moduleOf.value(QStringLiteral("l10n.gentext.language")), QStringLiteral("param.xsl"));
    QCOMPARE(moduleOf.value(QStringLiteral("VERSION")), QStringLiteral("VERSION.xsl"));
}

// Runs on a core application without a GUI, so no display is needed. The moc file is included
// below because the class with Q_OBJECT lives in this source file.
QTEST_GUILESS_MAIN(TestDocBook)
#include "tst_core_docbook.moc"
