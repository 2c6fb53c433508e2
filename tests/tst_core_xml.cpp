// The document layer: parsing rules, parse error form, white space, safety, serialization,
// top-level nodes, element text, transformation and file text decoding.
#include "EncodingCases.h"
#include "TestFiles.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "io/Errors.h"
#include "xml/TextCodec.h"
#include "xml/Transform.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"
#include "xml/fastpaths/FastPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace sulvana;

namespace {

const QByteArray kXslHead = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>";

QByteArray stylesheet(const QByteArray &body)
{
    return kXslHead + body + "</xsl:stylesheet>";
}

QByteArray serializedBody(const QByteArray &text)
{
    return XmlDocument::parseText(text).serialize();
}

// Every node below node in a compact form: kind, name, value, attributes, children.
QByteArray structure(const XmlNode &node)
{
    QByteArray out = "(" + QByteArray::number(int(node.type())) + " " + node.nameUtf8();
    if (node.type() != XmlNode::Type::Element)
        out += " '" + node.valueUtf8() + "'";
    for (const XmlNode &attribute : node.attributeNodes())
        out += " @" + attribute.nameUtf8() + "='" + attribute.valueUtf8() + "'";
    for (const XmlNode &child : node.childNodes())
        out += structure(child);
    return out + ")";
}

QString parseErrorOf(const QByteArray &text)
{
    try {
        XmlDocument::parseText(text);
    } catch (const ParseError &e) {
        return e.message();
    }
    return {};
}

// The lines of a text (split at CR LF, lone CR or lone LF; a break at the very end makes no
// empty last line), each followed by CR LF: the model XMLDoc's text is checked against.
QByteArray joinLinesCrLf(const QByteArray &text)
{
    QByteArray out;
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *stop = p;
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        out.append(p, stop - p);
        out.append("\r\n", 2);
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n')
            ++stop;
        p = stop + 1;
    }
    return out;
}

} // namespace

class TestXml : public QObject
{
    Q_OBJECT

private slots:
    void parseErrorForm_data();
    void parseErrorForm();
    void validityErrorsDoNotEndParse_data();
    void validityErrorsDoNotEndParse();
    void whiteSpaceRule_data();
    void whiteSpaceRule();
    void externalEntityIsNotFetched();
    void entityExpansionBombFails();
    void internalSubsetApplies_data();
    void internalSubsetApplies();
    void deepNestingParsesAndTransforms();
    void deepDocumentOnSmallStackGetsMessage();
    void fileEncodings_data();
    void fileEncodings();
    void serializedTextReparsesToSameDocument();
    void memoTextKeepsPreserveScopes_data();
    void memoTextKeepsPreserveScopes();
    void missingFileIsParseError();
    void topLevelNodes_data();
    void topLevelNodes();
    void elementText_data();
    void elementText();
    void componentReleaseAndReload();
    void lineSplitting_data();
    void lineSplitting();
    void memoTextKeepsNamespaceNames_data();
    void memoTextKeepsNamespaceNames();
    void serializedLinesEndInCrLf_data();
    void serializedLinesEndInCrLf();
    void transform_data();
    void transform();
    void stylesheetCannotWriteFiles();
    void importResolvesBesideStylesheet();
    void stringParameters();
    void transformMessagesStayOnTheirThread();
    void keyFirstRewriting_data();
    void keyFirstRewriting();
    void keyFirstKeepsOutput_data();
    void keyFirstKeepsOutput();
    void keyTablesKeepOutput_data();
    void keyTablesKeepOutput();
    void generateId_data();
    void generateId();
    void decodeFileText_data();
    void decodeFileText();
};

void TestXml::parseErrorForm_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("source");

    QTest::newRow("mismatched tag") << QByteArray("<a>\n<b></a>") << 2 << QStringLiteral("<b></a>");
    QTest::newRow("long line cut at 40 characters")
        << QByteArray("<r>\n<item name='x'>" + QByteArray(60, 'z') + "</itm></r>") << 2
        << QString::fromLatin1("<item name='x'>" + QByteArray(25, 'z'));
    QTest::newRow("non-ASCII line counts characters") << QByteArray(
        "<r>\n<\xc3\xb5 "
        "a='"
        "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3"
        "\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
        "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4'></x></r>")
                                                      << 2
                                                      << QString::fromUtf8("<\xc3\xb5 a='") + QString(34, QChar(0xe4));
    QTest::newRow("character beyond the BMP is not cut in half")
        << QByteArray("<r>\n<x>" + QByteArray(35, 'z') + QByteArray("\xf0\x98\x98\x98").repeated(3) + "</r>") << 2
        << QString::fromUtf8("<x>" + QByteArray(35, 'z') + QByteArray("\xf0\x98\x98\x98").repeated(2));
    QTest::newRow("undeclared prefix") << QByteArray("<r><p:x/></r>") << 1 << QStringLiteral("<r><p:x/></r>");
    QTest::newRow("invalid UTF-8 byte") << QByteArray("<r>\n\xff</r>") << 2 << QString();
}

void TestXml::parseErrorForm()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, source);

    const QString message = parseErrorOf(text);
    const QStringList parts = message.split(QStringLiteral("\r\n"));
    QCOMPARE(parts.size(), 3);
    QVERIFY2(!parts[0].isEmpty(), qPrintable(message));
    QCOMPARE(parts[1], QStringLiteral("Line: %1").arg(line));
    QVERIFY(parts[2].toUcs4().size() <= 40); // characters, not UTF-16 units
    if (!source.isNull())
        QCOMPARE(parts[2], source);
}

// Documents are not validated: a well-formed document that breaks validity rules loads, and its
// serialized text (what the memo shows) parses again.
void TestXml::validityErrorsDoNotEndParse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("serializedPart");

    QTest::newRow("element declared twice")
        << QByteArray("<!DOCTYPE r [<!ELEMENT r ANY><!ELEMENT r ANY>]><r/>") << QByteArray("<r/>");
    QTest::newRow("duplicate ID") << QByteArray(
        "<!DOCTYPE r [<!ATTLIST e id ID #IMPLIED>]><r><e id='x'/><e id='x'/></r>")
                                  << QByteArray("<e id=\"x\"/>");
    QTest::newRow("two ID attributes on one element")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r a ID #IMPLIED b ID #IMPLIED>]><r/>") << QByteArray("<r/>");
    QTest::newRow("repeated enumeration token")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r a (x|x) #IMPLIED>]><r/>") << QByteArray("<!ATTLIST r a (x");
    QTest::newRow("IDREF default that is no Name keeps its value")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r a IDREF '1bad'>]><r/>") << QByteArray("<!ATTLIST r a IDREF \"1bad\">");
    QTest::newRow("fixed NMTOKEN default with a blank keeps its value")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r p:a NMTOKEN #FIXED 'a b'>]><r xmlns:p='urn:p'/>")
        << QByteArray("<!ATTLIST r p:a NMTOKEN #FIXED \"a b\">");
}

void TestXml::validityErrorsDoNotEndParse()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, serializedPart);
    QByteArray serialized;
    try {
        serialized = XmlDocument::parseText(text).serialize();
        QCOMPARE(XmlDocument::parseText(serialized).serialize(), serialized);
    } catch (const ParseError &e) {
        QFAIL(qPrintable(e.message()));
    }
    QVERIFY2(serialized.contains(serializedPart), serialized.constData());
}

void TestXml::whiteSpaceRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("serialized");

    QTest::newRow("indentation between elements dropped")
        << QByteArray("<a>\n  <b/>\r\n\t<c> </c>\n</a>") << QByteArray("<a>\n  <b/>\n  <c/>\n</a>\n");
    QTest::newRow("text with content keeps its blanks") << QByteArray("<a> x </a>") << QByteArray("<a> x </a>\n");
    QTest::newRow("preserve keeps white space") << QByteArray("<a xml:space='preserve'> <b> </b></a>")
                                                << QByteArray("<a xml:space=\"preserve\"> <b> </b></a>\n");
    QTest::newRow("default inside preserve drops again")
        << QByteArray("<a xml:space='preserve'><b xml:space='default'> </b> </a>")
        << QByteArray("<a xml:space=\"preserve\"><b xml:space=\"default\"/> </a>\n");
    QTest::newRow("white-space CDATA stays")
        << QByteArray("<a><![CDATA[ ]]></a>") << QByteArray("<a><![CDATA[ ]]></a>\n");
    QTest::newRow("non-breaking space is not XML white space")
        << QByteArray("<a>\xc2\xa0</a>") << QByteArray("<a>\xc2\xa0</a>\n");
    // Blanks the parser offers as ignorable are held back until it is clear whether text follows.
    QTest::newRow("blanks before a CR LF in text")
        << QByteArray("<r><a>  \r\n  hello</a></r>") << QByteArray("<r>\n  <a>  \n  hello</a>\n</r>\n");
    QTest::newRow("blanks before text after an element")
        << QByteArray("<r><b/>   x<c/></r>") << QByteArray("<r><b/>   x<c/></r>\n");
    QTest::newRow("blanks around comment and CDATA")
        << QByteArray("<r><!--c-->  <![CDATA[x]]>  \r\n</r>") << QByteArray("<r><!--c--><![CDATA[x]]></r>\n");
    QTest::newRow("blanks around an entity") << QByteArray("<!DOCTYPE r [<!ENTITY e 'x'>]><r>  &e;  <a/>\n</r>")
                                             << QByteArray("<!DOCTYPE r [\n<!ENTITY e \"x\">\n]>\n<r>  x  <a/></r>\n");
    const QByteArray blanks(400, ' ');
    QTest::newRow("long blanks before text under an element-only declaration")
        << "<!DOCTYPE r [<!ELEMENT r (a)*><!ELEMENT a EMPTY>]><r>" + blanks + "\xc3\xb5x<a/>\n  <a/></r>"
        << "<!DOCTYPE r [\n<!ELEMENT r (a)*>\n<!ELEMENT a EMPTY>\n]>\n<r>" + blanks + "\xc3\xb5x<a/><a/></r>\n";
}

void TestXml::whiteSpaceRule()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, serialized);
    QCOMPARE(serializedBody(text), serialized);
    // A file goes the same way.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("w.xml"));
    QVERIFY(writeFile(path, text));
    QCOMPARE(XmlDocument::parseFile(path).serialize(), serialized);
}

// Neither an external entity nor an external DTD is read: the entity stays a reference, and the
// attribute default that the DTD would supply never appears.
void TestXml::externalEntityIsNotFetched()
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFile(secret, "TOP-SECRET"));
    const QString dtd = dir.filePath(QStringLiteral("secret.dtd"));
    QVERIFY(writeFile(dtd, "<!ATTLIST r leaked CDATA 'TOP-SECRET'>"));

    const QByteArray text
        = "<!DOCTYPE r [<!ENTITY e SYSTEM '" + QUrl::fromLocalFile(secret).toEncoded() + "'>]><r>&e;</r>";
    const QByteArray serialized = XmlDocument::parseText(text).serialize();
    QVERIFY2(serialized.contains("<r>&e;</r>") && !serialized.contains("TOP-SECRET"), serialized.constData());

    const QByteArray withDtd = "<!DOCTYPE r SYSTEM '" + QUrl::fromLocalFile(dtd).toEncoded() + "'><r/>";
    const QByteArray withDtdSerialized = XmlDocument::parseText(withDtd).serialize();
    QVERIFY2(
        withDtdSerialized.contains("<r/>") && !withDtdSerialized.contains("TOP-SECRET"), withDtdSerialized.constData());
}

void TestXml::entityExpansionBombFails()
{
    QByteArray text = "<!DOCTYPE l [<!ENTITY a0 '" + QByteArray(50, 'a') + "'>";
    for (int i = 1; i < 10; ++i)
        text += "<!ENTITY a" + QByteArray::number(i) + " '"
            + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    text += "]><l>" + QByteArray("&a9;").repeated(10) + "</l>";
    QVERIFY(!parseErrorOf(text).isEmpty());
}

// What the internal subset declares is applied: entities substituted, attribute defaults supplied
// (also to the transformation, which sees the attribute).
void TestXml::internalSubsetApplies_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("serialized");
    QTest::addColumn<QByteArray>("attributeA");

    QTest::newRow("entity substituted") << QByteArray("<!DOCTYPE r [<!ENTITY who 'world'>]><r>hello &who;</r>")
                                        << QByteArray(
                                               "<!DOCTYPE r [\n<!ENTITY who \"world\">\n]>\n<r>hello world</r>\n")
                                        << QByteArray();
    QTest::newRow("attribute default supplied")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r a CDATA 'dflt'>]><r/>")
        << QByteArray("<!DOCTYPE r [\n<!ATTLIST r a CDATA \"dflt\">\n]>\n<r a=\"dflt\"/>\n") << QByteArray("dflt");
    QTest::newRow("given attribute wins over the default")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r a CDATA #FIXED 'f'>]><r a='f'/>")
        << QByteArray("<!DOCTYPE r [\n<!ATTLIST r a CDATA #FIXED \"f\">\n]>\n<r a=\"f\"/>\n") << QByteArray("f");
}

void TestXml::internalSubsetApplies()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, serialized);
    QFETCH(QByteArray, attributeA);
    QCOMPARE(serializedBody(text), serialized);
    const QByteArray xsl
        = stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='*/@a'/></xsl:template>");
    QCOMPARE(transformTexts(text, xsl, {}), attributeA);
}

void TestXml::deepNestingParsesAndTransforms()
{
    const int depth = 200000;
    const QByteArray text = QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    const XmlDocument doc = XmlDocument::parseText(text);
    QCOMPARE(doc.depth(), depth);
    // copy-of recurses once per level inside the processor
    const QByteArray out
        = transformTexts(text, stylesheet("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>"), {});
    QVERIFY(out.contains(QByteArray("<a>").repeated(100)));
    // the identity template hits the processor's own recursion bound with a message
    try {
        transformTexts(text,
            stylesheet("<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates "
                       "select='@*|node()'/></xsl:copy></xsl:template>"),
            {});
        QFAIL("expected a recursion error");
    } catch (const TransformError &e) {
        QVERIFY(e.message().contains(QStringLiteral("recursion")));
    }
}

// When the large stack cannot be had (an address-space limit, strict overcommit) the helper
// thread runs on a small one, and the depth limit follows the stack it got.
void TestXml::deepDocumentOnSmallStackGetsMessage()
{
    constexpr std::size_t kSmallStack = std::size_t(1) << 20;
    auto nested = [](int depth) -> QByteArray {
        return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    };
    const QByteArray copy = stylesheet("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>");

    int limit = 0;
    try {
        transformTexts(nested(100000), copy, {}, {}, kSmallStack);
        QFAIL("a document deeper than the small stack allows was transformed");
    } catch (const TransformError &e) {
        const QString prefix = QStringLiteral("The document is nested too deeply to transform (depth 100000, at most ");
        QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
        limit = e.message().mid(prefix.size()).chopped(1).toInt();
    }
    QVERIFY(limit > 100 && limit < 100000);

    // Up to the limit everything runs on that stack: copying, and template recursion or nested
    // instructions of a stylesheet as deep, which end at libxslt's bound (lowered to fit) with a
    // message.
    QVERIFY(transformTexts(nested(limit), copy, {}, {}, kSmallStack).contains(QByteArray("<a>").repeated(100)));
    const QByteArray identity = stylesheet("<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates "
                                           "select='@*|node()'/></xsl:copy></xsl:template>");
    const QByteArray deepIf = stylesheet("<xsl:output method='text'/><xsl:template match='/'>"
        + QByteArray("<xsl:if test='1'>").repeated(limit - 3) + "x" + QByteArray("</xsl:if>").repeated(limit - 3)
        + "</xsl:template>");
    for (const auto &[text, xsl] : { std::pair(nested(limit), identity), std::pair(QByteArray("<r/>"), deepIf) }) {
        try {
            transformTexts(text, xsl, {}, {}, kSmallStack);
            QFAIL("the recursion bound was not reached");
        } catch (const TransformError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("recursion")), qPrintable(e.message()));
        }
    }
}

void TestXml::fileEncodings_data()
{
    addEncodingRows(xmlFileEncodingCases());
}

void TestXml::fileEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    QVERIFY(writeFile(path, bytes));
    const XmlDocument doc = XmlDocument::parseFile(path);
    QCOMPARE(QString::fromUtf8(doc.serialize(XmlDocument::LineEnds::CrLf)), text);
    // Loading never writes the file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

void TestXml::serializedTextReparsesToSameDocument()
{
    const QByteArray text
        = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!-- c --><?pi x?>"
          "<r xmlns:p='urn:p' p:a='&lt;&amp;&#13;'>\n  <p:b>x&#10;y</p:b>\n  <c><![CDATA[<raw>]]></c>mixed<d/>\n</r>";
    const QByteArray once = XmlDocument::parseText(text).serialize();
    QCOMPARE(XmlDocument::parseText(once).serialize(), once);
    QVERIFY(once.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
}

// Indentation inside an xml:space="preserve" scope would be content once the memo text is parsed
// again (page "Tulemus"): the memo text of a loaded file parses back to the loaded document.
void TestXml::memoTextKeepsPreserveScopes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("indented"); // outside the preserve scopes

    QTest::newRow("elements only") << QByteArray("<r><a xml:space='preserve'><b/><c>t</c></a></r>") << true;
    QTest::newRow("root preserves") << QByteArray("<r xml:space='preserve'><a><b/></a><c/></r>") << false;
    QTest::newRow("comment and instruction only")
        << QByteArray("<r><a xml:space='preserve'><!--c--><?pi x?></a></r>") << true;
    QTest::newRow("default inside preserve")
        << QByteArray("<r xml:space='preserve'><a xml:space='default'><b/><c/></a><d><e/></d></r>") << false;
    QTest::newRow("preserve inside default inside preserve")
        << QByteArray("<r xml:space='preserve'><a xml:space='default'><b xml:space='preserve'><c/></b></a></r>")
        << false;
    QTest::newRow("sibling scopes") << QByteArray(
        "<r><a xml:space='preserve'><b/></a><c><d/></c><e xml:space='preserve'><f><g/></f></e></r>")
                                    << true;
    QTest::newRow("white space kept in the scope")
        << QByteArray("<r><a xml:space='preserve'> <b/>\n <c/></a>\n <d/></r>") << true;
    QTest::newRow("preserve by a declared default")
        << QByteArray("<!DOCTYPE r [<!ATTLIST a xml:space (default|preserve) 'preserve'>]><r><a><b/><c/></a></r>")
        << true;
    QTest::newRow("no preserve scope") << QByteArray("<r>\n  <a><b/></a>\n</r>") << true;
}

void TestXml::memoTextKeepsPreserveScopes()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, indented);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    writeFile(path, text);
    XmlDocComponent component;
    component.setFileName(path);
    component.setActive(true);
    const QByteArray loaded = structure(component.document()->documentNode());
    const QByteArray memo = component.xml();
    QCOMPARE(structure(XmlDocument::parseText(memo).documentNode()), loaded);
    QCOMPARE(structure(component.document()->documentNode()), loaded); // serializing changed nothing
    QVERIFY2(memo.contains("\r\n  <") == indented, memo.constData());
}

void TestXml::missingFileIsParseError()
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("gone.xml"));
    try {
        XmlDocument::parseFile(gone);
        QFAIL("expected a parse error");
    } catch (const ParseError &e) {
        QVERIFY(e.message().contains(QStringLiteral("\r\nLine: 0\r\n")));
    }
    // a folder, a binary file and an unknown encoding are parse errors too
    for (const QByteArray &bytes :
        { QByteArray("\x00\x01\x02\xff", 4), QByteArray("<?xml version='1.0' encoding='no-such-enc'?><r/>") }) {
        QVERIFY(writeFile(gone, bytes));
        QVERIFY_THROWS_EXCEPTION(ParseError, XmlDocument::parseFile(gone));
    }
    QVERIFY_THROWS_EXCEPTION(ParseError, XmlDocument::parseFile(dir.path()));
}

void TestXml::topLevelNodes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("names");

    QTest::newRow("declaration and root") << QByteArray("<?xml version='1.0'?>\n<CompressedData>x</CompressedData>")
                                          << QByteArrayList { "xml", "CompressedData" };
    QTest::newRow("root only") << QByteArray("<r/>") << QByteArrayList { "r" };
    QTest::newRow("comment, PI and doctype") << QByteArray("<!--c--><?target data?><!DOCTYPE Root><Root/>")
                                             << QByteArrayList { "#comment", "target", "Root", "Root" };
    QTest::newRow("prefixed root") << QByteArray("<?xml version='1.0'?><p:r xmlns:p='u'/>")
                                   << QByteArrayList { "xml", "p:r" };
}

void TestXml::topLevelNodes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, names);
    QByteArrayList seen;
    for (const auto &node : XmlDocument::parseText(text).topLevelNodes())
        seen << node.name;
    QCOMPARE(seen, names);
}

void TestXml::elementText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("fails");

    QTest::newRow("single text") << QByteArray("<r>abc</r>") << QByteArray("abc") << false;
    QTest::newRow("single CDATA") << QByteArray("<r><![CDATA[a<b]]></r>") << QByteArray("a<b") << false;
    QTest::newRow("no child") << QByteArray("<r/>") << QByteArray() << false;
    QTest::newRow("white space only counts as empty") << QByteArray("<r>  \n </r>") << QByteArray() << false;
    QTest::newRow("text interrupted by a comment") << QByteArray("<r>ab<!--x-->cd</r>") << QByteArray() << true;
    QTest::newRow("element child") << QByteArray("<r><e/></r>") << QByteArray() << true;
    QTest::newRow("comment only") << QByteArray("<r><!--x--></r>") << QByteArray() << true;
}

void TestXml::elementText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, value);
    QFETCH(bool, fails);
    const XmlDocument doc = XmlDocument::parseText(text);
    try {
        QCOMPARE(doc.documentElement().elementText(), value);
        QVERIFY(!fails);
    } catch (const DocError &e) {
        QVERIFY(fails);
        QCOMPARE(e.message(), QStringLiteral("Element does not contain a single text node"));
    }
}

void TestXml::componentReleaseAndReload()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    QVERIFY(writeFile(path, "<r>one</r>"));
    XmlDocComponent doc;
    QVERIFY_THROWS_EXCEPTION(DocError, doc.documentElement());
    QCOMPARE(doc.xml(), QByteArray());
    doc.setFileName(path);
    doc.setActive(true);
    QCOMPARE(doc.xml(), QByteArray("<r>one</r>\r\n"));
    // a changed file is read afresh on the next load
    QVERIFY(writeFile(path, "<r>two</r>"));
    doc.setActive(false);
    doc.setActive(true);
    QCOMPARE(doc.xml(), QByteArray("<r>two</r>\r\n"));
    // a failed load leaves no document
    QVERIFY(writeFile(path, "<r>"));
    doc.setActive(false);
    QVERIFY_THROWS_EXCEPTION(ParseError, doc.setActive(true));
    QVERIFY(!doc.active());
    QCOMPARE(doc.xml(), QByteArray());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<r>"));
}

// The memo text of a loaded file ("Lae XML fail"): every serialized line, the last included, is
// followed by CR LF, whichever line break the file had.
void TestXml::lineSplitting_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("memo");
    QTest::newRow("LF") << QByteArray("<r>\n<a>1</a>\n</r>\n") << QByteArray("<r>\r\n  <a>1</a>\r\n</r>\r\n");
    QTest::newRow("CR LF and lone CR in text")
        << QByteArray("<r><a>x\r\ny\rz</a></r>") << QByteArray("<r>\r\n  <a>x\r\ny\r\nz</a>\r\n</r>\r\n");
    QTest::newRow("LF then CR LF makes an empty line")
        << QByteArray("<r><a>x\n\r\ny</a></r>") << QByteArray("<r>\r\n  <a>x\r\n\r\ny</a>\r\n</r>\r\n");
    QTest::newRow("declaration on a line of its own")
        << QByteArray("<?xml version='1.0'?><r/>") << QByteArray("<?xml version=\"1.0\"?>\r\n<r/>\r\n");
}

void TestXml::lineSplitting()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, memo);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    QVERIFY(writeFile(path, file));
    XmlDocComponent doc;
    doc.setFileName(path);
    doc.setActive(true);
    QCOMPARE(xmlMemoText(doc), memo);
}

// A namespace name may hold an ampersand, which its declaration must escape (the loader refuses the
// other such characters: no URI holds them); the memo text of the loaded file still parses, to the
// same names.
void TestXml::memoTextKeepsNamespaceNames_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("declaration"); // as the memo writes it

    QTest::newRow("ampersand, prefixed") << QByteArray("<r xmlns:p='uro:p&amp;'><p:a/></r>")
                                         << QByteArray("xmlns:p=\"uro:p&amp;\"");
    QTest::newRow("ampersand, default") << QByteArray("<r xmlns='urn:a?b=1&amp;c=2'/>")
                                        << QByteArray("xmlns=\"urn:a?b=1&amp;c=2\"");
    QTest::newRow("deep inside, beside plain ones")
        << QByteArray("<r xmlns='urn:a'><a><b xmlns:q='urn:q&amp;r' xmlns:s='urn:s'><q:c/></b></a><d/></r>")
        << QByteArray("xmlns:q=\"urn:q&amp;r\"");
}

void TestXml::memoTextKeepsNamespaceNames()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, declaration);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    writeFile(path, text);
    XmlDocComponent component;
    component.setFileName(path);
    component.setActive(true);
    const QByteArray memo = component.xml();
    QVERIFY2(memo.contains(declaration), memo.constData());
    // The text parses, and the names it gives are those loaded: written again, it is the same text.
    QCOMPARE(XmlDocument::parseText(memo).serialize(XmlDocument::LineEnds::CrLf), memo);
    QCOMPARE(component.xml(), memo); // the loaded names were put back
}

void TestXml::serializedLinesEndInCrLf_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("declaration and nesting") << QByteArray("<?xml version='1.0'?><r><a x='1'>t</a><b/></r>");
    QTest::newRow("no declaration") << QByteArray("<r>one</r>");
    QTest::newRow("text with line breaks") << QByteArray("<r><a>x\ny\r\nz\n</a><b>&#13;</b></r>");
    QTest::newRow("lone CR in a comment")
        << QByteArray("<!DOCTYPE r [<!ENTITY e '<!--a&#13;b&#13;&#10;c&#13;-->'>]><r>&e;</r>");
}

// The lines of XMLDoc are written with CR LF as they are made; they must be the serialized
// text's lines joined with CR LF.
void TestXml::serializedLinesEndInCrLf()
{
    QFETCH(QByteArray, text);
    const XmlDocument doc = XmlDocument::parseText(text);
    const QByteArray crlf = doc.serialize(XmlDocument::LineEnds::CrLf);
    QCOMPARE(crlf, joinLinesCrLf(doc.serialize()));
    QVERIFY(crlf.endsWith("\r\n"));
}

void TestXml::transform_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("xsl");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QString>("error");

    QTest::newRow("text output") << QByteArray("<r><i>1</i><i>2</i></r>")
                                 << stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:for-each "
                                               "select='r/i'><xsl:value-of select='.'/>,</xsl:for-each></xsl:template>")
                                 << QByteArray("1,2,") << QString();
    QTest::newRow("XML output declares UTF-8 whatever xsl:output names")
        << QByteArray("<r>\xc3\xb5</r>")
        << stylesheet("<xsl:output encoding='ISO-8859-1'/><xsl:template match='/'><o><xsl:value-of "
                      "select='r'/>\xe2\x82\xac</o></xsl:template>")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<o>\xc3\xb5\xe2\x82\xac</o>\n") << QString();
    QTest::newRow("HTML output names UTF-8 in its meta tag")
        << QByteArray("<r/>")
        << stylesheet("<xsl:output method='html' encoding='windows-1257'/><xsl:template "
                      "match='/'><html><head/><body>\xc3\xa4</body></html></xsl:template>")
        << QByteArray("<html>\n<head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=UTF-8\"></head>\n<body>\xc3\xa4</body>\n</html>\n")
        << QString();
    QTest::newRow("white-space text of the source is gone")
        << QByteArray("<r>\n  <i>1</i>\n</r>")
        << stylesheet("<xsl:output method='text'/><xsl:template match='/'>[<xsl:value-of select='r'/>]</xsl:template>")
        << QByteArray("[1]") << QString();
    QTest::newRow("xsl:text keeps its blank")
        << QByteArray("<r/>")
        << stylesheet("<xsl:output method='text'/><xsl:template match='/'>a<xsl:text> </xsl:text>b</xsl:template>")
        << QByteArray("a b") << QString();
    QTest::newRow("EXSLT is registered")
        << QByteArray("<r/>")
        << QByteArray("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                      "xmlns:str='http://exslt.org/strings'>"
                      "<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select=\"str:padding(3, "
                      "'-')\"/></xsl:template></xsl:stylesheet>")
        << QByteArray("---") << QString();
    QTest::newRow("empty output") << QByteArray("<r/>") << stylesheet("<xsl:template match='/'/>") << QByteArray()
                                  << QString();
    QTest::newRow("well-formed non-stylesheet")
        << QByteArray("<r/>") << QByteArray("<a/>") << QByteArray() << QStringLiteral("not a stylesheet");
    QTest::newRow("terminating message")
        << QByteArray("<r/>")
        << stylesheet("<xsl:template match='/'><xsl:message terminate='yes'>Stop here. </xsl:message></xsl:template>")
        << QByteArray() << QStringLiteral("Stop here");
    QTest::newRow("undefined variable") << QByteArray(
        "<r/>") << stylesheet("<xsl:template match='/'><xsl:value-of select='$nope'/></xsl:template>")
                                        << QByteArray() << QStringLiteral("nope");
}

void TestXml::transform()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, xsl);
    QFETCH(QByteArray, output);
    QFETCH(QString, error);
    try {
        QCOMPARE(transformTexts(source, xsl, {}), output);
        QVERIFY2(error.isEmpty(), "expected a transformation error");
    } catch (const TransformError &e) {
        QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        // no trailing white space, control characters or full stops
        QVERIFY(!e.message().endsWith(u'.') && !e.message().back().isSpace());
    }
}

void TestXml::stylesheetCannotWriteFiles()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("evil.txt"));
    const QByteArray xsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                           "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'>"
                           "<xsl:template match='/'><exsl:document href='"
        + QFile::encodeName(target)
        + "'>x</exsl:document>"
          "<xsl:document href='"
        + QFile::encodeName(target) + "'>y</xsl:document></xsl:template></xsl:stylesheet>";
    QVERIFY_THROWS_EXCEPTION(TransformError, transformTexts("<r/>", xsl, {}));
    QVERIFY(!QFile::exists(target));
}

void TestXml::importResolvesBesideStylesheet()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sheets dir")));
    const QString folder = dir.filePath(QStringLiteral("sheets dir"));
    QVERIFY(writeFile(
        folder + QStringLiteral("/common.xsl"), stylesheet("<xsl:template name='hello'>from import</xsl:template>")));
    QVERIFY(writeFile(folder + QStringLiteral("/data.xml"), "<d>from document</d>"));
    const QByteArray main = stylesheet("<xsl:import href='common.xsl'/><xsl:output method='text'/>"
                                       "<xsl:template match='/'><xsl:call-template name='hello'/>;"
                                       "<xsl:value-of select=\"document('data.xml')/d\"/></xsl:template>");
    QCOMPARE(
        transformTexts("<r/>", main, folder + QStringLiteral("/main.xsl")), QByteArray("from import;from document"));
}

void TestXml::stringParameters()
{
    const QByteArray xsl = stylesheet("<xsl:param name='who' select=\"'nobody'\"/><xsl:output method='text'/>"
                                      "<xsl:template match='/'><xsl:value-of select='$who'/></xsl:template>");
    QCOMPARE(transformTexts("<r/>", xsl, {}), QByteArray("nobody"));
    QCOMPARE(transformTexts("<r/>", xsl, {}, { { "who", "it's \"me\"" } }), QByteArray("it's \"me\""));
}

// libxslt reports compile errors through one process-wide handler: two transformations at once
// must each get only their own messages, at compile time and while running.
void TestXml::transformMessagesStayOnTheirThread()
{
    auto messagesOf = [](const QByteArray &name, bool compileError) {
        QByteArray body;
        if (compileError) {
            body = QByteArray("<xsl:template match='" + name + "['/>").repeated(20);
        } else {
            body = "<xsl:template match='/'>" + QByteArray("<xsl:message>" + name + "</xsl:message>").repeated(20)
                + "<xsl:message terminate='yes'>" + name + "</xsl:message></xsl:template>";
        }
        try {
            transformTexts("<r/>", stylesheet(body), {});
        } catch (const TransformError &e) {
            return e.message();
        }
        return QString();
    };
    QString wrong[2];
    auto run = [&](int index, const QByteArray &own) {
        for (int i = 0; i < 150 && wrong[index].isEmpty(); ++i) {
            const QString message = messagesOf(own, i % 2 == 0);
            if (!message.contains(QString::fromUtf8(own)) || message.contains(u"alpha") == message.contains(u"beta"))
                wrong[index] = message.isEmpty() ? QStringLiteral("(no message)") : message;
        }
    };
    std::thread first(run, 0, QByteArray("alpha"));
    std::thread second(run, 1, QByteArray("beta"));
    first.join();
    second.join();
    QVERIFY2(wrong[0].isEmpty(), qPrintable(wrong[0]));
    QVERIFY2(wrong[1].isEmpty(), qPrintable(wrong[1]));
}

void TestXml::keyFirstRewriting_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("rewritten");
    const QByteArray f = kKeyFirstFunction;
    QTest::newRow("Muenchian") << QByteArray("generate-id() = generate-id(key('k', @g)[1])")
                               << "generate-id() = generate-id(" + f + "('k', @g))";
    QTest::newRow("union idiom") << QByteArray("count(. | key(\"k\", g)[1]) = 1")
                                 << "count(. | " + f + "(\"k\", g)) = 1";
    QTest::newRow("white space") << QByteArray("key ( 'k' , @g ) [ 1 ] /x") << f + "( 'k' , @g ) /x";
    QTest::newRow("nested in the value") << QByteArray("key('a', key('b', @x)[1]/@g)[1]")
                                         << f + "('a', " + f + "('b', @x)/@g)";
    QTest::newRow("only inner") << QByteArray("key('a', key('b', .)[1])") << "key('a', " + f + "('b', .))";
    QTest::newRow("other position") << QByteArray("key('k', @g)[2]") << QByteArray("key('k', @g)[2]");
    QTest::newRow("position() = 1") << QByteArray("key('k', @g)[position() = 1]")
                                    << QByteArray("key('k', @g)[position() = 1]");
    QTest::newRow("parenthesised") << QByteArray("(key('k', @g))[1]") << QByteArray("(key('k', @g))[1]");
    QTest::newRow("one argument") << QByteArray("key('k')[1]") << QByteArray("key('k')[1]");
    QTest::newRow("three arguments") << QByteArray("key('k', a, b)[1]") << QByteArray("key('k', a, b)[1]");
    QTest::newRow("comma inside value") << QByteArray("key('k', concat(a, ',', b))[1]")
                                        << f + "('k', concat(a, ',', b))";
    QTest::newRow("in a literal") << QByteArray("concat('key(1, 2)[1]', \"key('k',.)[1]\")")
                                  << QByteArray("concat('key(1, 2)[1]', \"key('k',.)[1]\")");
    QTest::newRow("longer names") << QByteArray("mykey('k', .)[1] | key-x('k', .)[1] | p:key('k', .)[1]")
                                  << QByteArray("mykey('k', .)[1] | key-x('k', .)[1] | p:key('k', .)[1]");
    QTest::newRow("element named key") << QByteArray("a/key[1] | @key | $key | child::key")
                                       << QByteArray("a/key[1] | @key | $key | child::key");
    QTest::newRow("unclosed") << QByteArray("key('k', (1)[1]") << QByteArray("key('k', (1)[1]");
    QTest::newRow("brackets in literals") << QByteArray("key('k)', ']')[1]") << f + "('k)', ']')";
    QTest::newRow("after an operator") << QByteArray("1 -key('k', .)[1] and key('k', .)[ 1 ][2]")
                                       << "1 -" + f + "('k', .) and " + f + "('k', .)[2]";
    QTest::newRow("[1] is the number one") << QByteArray("key('k', .)[1.0] | key('k', .)[01] | key('k', .)[1 + 0]")
                                           << QByteArray("key('k', .)[1.0] | key('k', .)[01] | key('k', .)[1 + 0]");
}

void TestXml::keyFirstRewriting()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, rewritten);
    QCOMPARE(rewriteKeyFirst(expression), rewritten);
}

void TestXml::keyFirstKeepsOutput_data()
{
    // The quick key(...)[1] must give what libxslt's key() followed by the predicate gives;
    // [position() = 1] means the same and is never rewritten. Every row prints node names or
    // values, never generated ids.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("Muenchian grouping") << QByteArray(
        "<xsl:key name='k' match='i' use='@g'/><xsl:template match='/'>"
        "<xsl:for-each select='//i[generate-id() = generate-id(key(\"k\", @g)[1])]'>"
        "<xsl:sort select='@g'/><xsl:value-of select='concat(@g, \":\", @n, \" \")'/></xsl:for-each>"
        "</xsl:template>");
    QTest::newRow("union idiom") << QByteArray(
        "<xsl:key name='k' match='i' use='@g'/><xsl:template match='/'>"
        "<xsl:for-each select='//i[count(. | key(\"k\", @g)[1]) = 1]'><xsl:value-of select='@n'/></xsl:for-each>"
        "</xsl:template>");
    QTest::newRow("value from several nodes") << QByteArray(
        "<xsl:key name='k' match='i' use='@g'/><xsl:template match='/'>"
        "<xsl:value-of select='key(\"k\", //pick)[1]/@n'/>|<xsl:value-of select='count(key(\"k\", //none)[1])'/>"
        "</xsl:template>");
    QTest::newRow("several definitions of one key")
        << QByteArray("<xsl:key name='k' match='j' use='@g'/><xsl:key name='k' match='i' use='@g'/>"
                      "<xsl:template match='/'><xsl:for-each select='//*[@g]'><xsl:value-of select='key(\"k\", "
                      "@g)[1]/@n'/>,</xsl:for-each>"
                      "</xsl:template>");
    QTest::newRow("missing value and undeclared key") << QByteArray(
        "<xsl:key name='k' match='i' use='@g'/><xsl:template match='/'>"
        "<xsl:value-of select='count(key(\"k\", \"zz\")[1])'/>|<xsl:value-of select='count(key(\"nokey\", \"a\")[1])'/>"
        "</xsl:template>");
    QTest::newRow("prefixed key name and number value") << QByteArray(
        "<xsl:key name='p:k' match='i' use='@g' xmlns:p='urn:p'/><xsl:key name='n' match='i' use='string-length(@n)'/>"
        "<xsl:template match='/' xmlns:p='urn:p'><xsl:value-of select='key(\"p:k\", \"b\")[1]/@n'/>|"
        "<xsl:value-of select='key(\"n\", 2)[1]/@n'/></xsl:template>");
    QTest::newRow("keys of a result tree fragment") << QByteArray(
        "<xsl:key name='k' match='i' use='@g'/><xsl:variable name='t'><i g='x' n='t1'/><i g='x' n='t2'/></xsl:variable>"
        "<xsl:template match='/' xmlns:exsl='http://exslt.org/common'>"
        "<xsl:for-each select='exsl:node-set($t)/i'><xsl:value-of select='key(\"k\", @g)[1]/@n'/></xsl:for-each>|"
        "<xsl:value-of select='key(\"k\", \"b\")[1]/@n'/></xsl:template>");
    QTest::newRow("keys of the stylesheet document")
        << QByteArray("<xsl:key name='t' match='xsl:template' use='@match'/><xsl:template match='/'>"
                      "<xsl:for-each select='document(\"\")/*/xsl:template'><xsl:value-of select='key(\"t\", "
                      "\"/\")[1]/@match'/></xsl:for-each>"
                      "</xsl:template>");
    QTest::newRow("keys of another document")
        << QByteArray("<xsl:key name='k' match='i' use='@g'/><xsl:template match='/'>"
                      "<xsl:for-each select='document(\"other.xml\")/r/i'><xsl:value-of select='key(\"k\", "
                      "@g)[1]/@n'/></xsl:for-each>"
                      "</xsl:template>");
    QTest::newRow("wrong arity fails the same way")
        << QByteArray("<xsl:key name='k' match='i' use='@g'/><xsl:template match='/'><xsl:value-of "
                      "select='key(\"k\")[1]'/></xsl:template>");
}

void TestXml::keyFirstKeepsOutput()
{
    QFETCH(QByteArray, body);
    const QByteArray source
        = "<r><i g='b' n='1'/><i g='a' n='2'/><j g='a' n='0'/><i g='b' n='3'/><x><i g='a' n='4'/></x>"
          "<i g='c' n='5'/><pick>c</pick><pick>b</pick></r>";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(
        dir.filePath(QStringLiteral("other.xml")), "<r><i g='q' n='o1'/><i g='q' n='o2'/><i g='b' n='o3'/></r>"));
    auto run = [&](const QByteArray &sheet) -> QByteArray {
        try {
            return transformTexts(source, stylesheet(sheet), dir.filePath(QStringLiteral("sheet.xsl")));
        } catch (const TransformError &e) {
            return QByteArray("failed: ").append(e.message().toUtf8());
        }
    };
    QByteArray plain = body;
    plain.replace("[1]", "[position() = 1]");
    QVERIFY(plain != body);
    const QByteArray expected = run(plain);
    QCOMPARE(run(body), expected);
    QVERIFY(!expected.isEmpty());
}

void TestXml::keyTablesKeepOutput_data()
{
    // Each row defines key 'k'; the test runs it as it stands (our tables) and with a template
    // whose pattern uses key(), for which libxslt builds the tables itself. Both must agree.
    QTest::addColumn<QByteArray>("body");
    const QByteArray list = "<xsl:template match='/'><xsl:for-each select='//*[@g] | //v'><xsl:value-of "
                            "select='concat(name(), \"=\")'/><xsl:for-each select='key(\"k\", string(@g))'>"
                            "<xsl:value-of select='@n'/>,</xsl:for-each>;</xsl:for-each></xsl:template>";
    QTest::newRow("groups by an attribute") << ("<xsl:key name='k' match='i' use='@g'/>" + list);
    QTest::newRow("a node under a value twice, and under several values")
        << QByteArray("<xsl:key name='k' match='i' use='v | @g'/><xsl:template match='/'>"
                      "<xsl:for-each select='key(\"k\", \"x\") | key(\"k\", \"b\")'><xsl:value-of "
                      "select='@n'/>,</xsl:for-each>|<xsl:value-of select='count(key(\"k\", \"x\"))'/>"
                      "</xsl:template>");
    QTest::newRow("number and boolean values")
        << QByteArray("<xsl:key name='k' match='i' use='string-length(@n) + 0'/><xsl:key name='b' match='i' "
                      "use='@n &gt; 2'/><xsl:template match='/'><xsl:value-of select='count(key(\"k\", 1))'/>|"
                      "<xsl:for-each select='key(\"b\", \"true\")'><xsl:value-of select='@n'/></xsl:for-each>"
                      "</xsl:template>");
    QTest::newRow("unions, attributes and text nodes")
        << QByteArray("<xsl:key name='k' match='i | j | @g' use='string(.)'/><xsl:key name='t' match='v/text()' "
                      "use='.'/><xsl:template match='/'><xsl:value-of select='count(key(\"k\", \"a\"))'/>|"
                      "<xsl:value-of select='count(key(\"t\", \"x\"))'/></xsl:template>");
    QTest::newRow("prefixed names and patterns")
        << QByteArray("<xsl:key name='p:k' match='q:e' use='@g' xmlns:p='urn:p' xmlns:q='urn:q'/><xsl:key name='k' "
                      "match='i' use='@g'/><xsl:template match='/' xmlns:p='urn:p'><xsl:value-of "
                      "select='key(\"p:k\", \"a\")/@n'/></xsl:template>");
    QTest::newRow("two definitions of one name")
        << QByteArray("<xsl:key name='k' match='j' use='@g'/><xsl:key name='k' match='i' use='@g'/>" + list);
    QTest::newRow("key() in a key's use")
        << QByteArray("<xsl:key name='g' match='i' use='@g'/><xsl:key name='k' match='j' use='key(\"g\", "
                      "@g)/@n'/><xsl:template match='/'><xsl:value-of select='count(key(\"k\", \"2\"))'/>"
                      "</xsl:template>");
    QTest::newRow("a temporary tree and another document")
        << QByteArray("<xsl:key name='k' match='i' use='@g'/><xsl:variable name='t'><i g='x' n='t1'/></xsl:variable>"
                      "<xsl:template match='/' xmlns:exsl='http://exslt.org/common'><xsl:for-each "
                      "select='exsl:node-set($t)/i'><xsl:value-of select='key(\"k\", @g)/@n'/></xsl:for-each>|"
                      "<xsl:for-each select='document(\"other.xml\")/r/i[1]'><xsl:value-of select='count(key(\"k\", "
                      "@g))'/></xsl:for-each>|<xsl:value-of select='count(key(\"k\", \"b\"))'/></xsl:template>");
    QTest::newRow("a use that fails") << QByteArray(
        "<xsl:key name='k' match='i' use='no-such-function(@g)'/><xsl:template match='/'><xsl:value-of "
        "select='count(key(\"k\", \"b\"))'/></xsl:template>");
    QTest::newRow("definitions in an imported module")
        << QByteArray("<xsl:import href='keys.xsl'/><xsl:key name='k' match='j' use='@g'/><xsl:template match='/'>"
                      "<xsl:value-of select='count(key(\"m\", \"a\"))'/>|<xsl:value-of "
                      "select='count(key(\"k\", \"a\"))'/></xsl:template>");
}

void TestXml::keyTablesKeepOutput()
{
    QFETCH(QByteArray, body);
    const QByteArray source = "<r xmlns:q='urn:q'><i g='b' n='1'><v>x</v><v>x</v></i><i g='a' n='2'/><j g='a' n='0'/>"
                              "<i g='b' n='3'><v>y</v></i><x><i g='a' n='4'/></x><q:e g='a' n='5'/><v>x</v></r>";
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("other.xml")), "<r><i g='b' n='o1'/></r>"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("keys.xsl")),
        stylesheet("<xsl:key name='m' match='i' use='@g'/><xsl:key name='k' match='i' use='@g'/>")));
    auto run = [&](const QByteArray &sheet) -> QByteArray {
        try {
            return transformTexts(source, stylesheet(sheet), dir.filePath(QStringLiteral("sheet.xsl")));
        } catch (const TransformError &e) {
            return QByteArray("failed: ").append(e.message().toUtf8());
        }
    };
    const QByteArray byLibxslt = run(body + "<xsl:template match=\"key('k', '#none#')\"/>");
    QCOMPARE(run(body), byLibxslt);
    QVERIFY(!byLibxslt.isEmpty());
}

void TestXml::generateId_data()
{
    // The ids the system's xsltproc writes for the same stylesheets: numbered in the order nodes
    // are first asked for.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("numbered as asked, the same node the same id")
        << QByteArray("<xsl:template match='/'><xsl:value-of select='concat(generate-id(//b), generate-id(/), "
                      "generate-id(//b), generate-id(r/@a), generate-id(//text()))'/></xsl:template>")
        << QByteArray("id1id2id1id3id4");
    QTest::newRow("first node in document order, empty set") << QByteArray(
        "<xsl:template match='/'><xsl:value-of select='concat(generate-id(//b | r), generate-id(/r), "
        "generate-id(/nothing), \".\")'/></xsl:template>") << QByteArray("id1id1.");
    QTest::newRow("namespace nodes: the element's id and the prefix in hexadecimal") << QByteArray(
        "<xsl:template match='/'><xsl:for-each select='//*[local-name() = \"c\"]/namespace::*'>"
        "<xsl:sort select='name()'/><xsl:value-of select='concat(name(), \"=\", generate-id(), \" \")'/>"
        "</xsl:for-each></xsl:template>") << QByteArray("=id1ns p=id1ns70 xml=id1ns786D6C ");
    // A temporary tree is freed after each call; the next one's nodes may take the same memory.
    QTest::newRow("temporary trees get ids of their own")
        << QByteArray("<xsl:template match='/'><xsl:call-template name='t'/><xsl:call-template name='t'/>"
                      "<xsl:value-of select='generate-id()'/></xsl:template><xsl:template name='t' "
                      "xmlns:exsl='http://exslt.org/common'><xsl:variable name='v'><x/></xsl:variable><xsl:value-of "
                      "select='generate-id(exsl:node-set($v)/x)'/>,<xsl:value-of "
                      "select='generate-id(exsl:node-set($v)/x)'/>;</xsl:template>")
        << QByteArray("id1,id1;id2,id2;id3");
    QTest::newRow("context attribute, then the stylesheet's own document")
        << QByteArray("<xsl:template match='/'><xsl:for-each select='r/@a'><xsl:value-of select='generate-id()'/>"
                      "</xsl:for-each><xsl:value-of select='generate-id(document(\"\")/*)'/></xsl:template>")
        << QByteArray("id1id2");
    QTest::newRow("not a node-set") << QByteArray(
        "<xsl:template match='/'><xsl:value-of select='generate-id(\"x\")'/></xsl:template>")
                                    << QByteArray("failed: generate-id() : invalid arg expecting a node-set");
    QTest::newRow("two arguments") << QByteArray(
        "<xsl:template match='/'><xsl:value-of select='generate-id(/, /)'/></xsl:template>")
                                   << QByteArray("failed: generate-id() : invalid number of args 2");
}

void TestXml::generateId()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, output);
    const QByteArray source = "<r xmlns:p='urn:p' a='1'><b>t</b><c xmlns='urn:d'/></r>";
    const QByteArray sheet = stylesheet("<xsl:output method='text'/>" + body);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheetFile = dir.filePath(QStringLiteral("sheet.xsl"));
    QVERIFY(writeFile(sheetFile, sheet));
    try {
        // Twice: a second transformation counts afresh.
        QCOMPARE(transformTexts(source, sheet, sheetFile), output);
        QCOMPARE(transformTexts(source, sheet, sheetFile), output);
    } catch (const TransformError &e) {
        QVERIFY2(output.startsWith("failed: "), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QString::fromUtf8(output.mid(8))), qPrintable(e.message()));
    }
}

void TestXml::decodeFileText_data()
{
    addEncodingRows(stylesheetFileEncodingCases());
}

void TestXml::decodeFileText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeXmlFileText(bytes), text);
}

QTEST_GUILESS_MAIN(TestXml)
#include "tst_core_xml.moc"
