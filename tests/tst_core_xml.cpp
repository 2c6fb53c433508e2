// The document layer: parsing rules, parse error form, white space, safety, serialization,
// top-level nodes, element text, transformation and file text decoding.
#include "CaseFolders.h"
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

// Parses the text and writes it back with the default LF line ends. The expected strings compared
// with the result therefore end in one "\n" after the root. A ParseError is not caught here and
// would end the calling test.
QByteArray serializedBody(const QByteArray &text)
{
    return XmlDocument::parseText(text).serialize();
}

// Every node below node in a compact form: kind, name, value, attributes, children.
QByteArray structure(const XmlNode &node)
{
    // The node kind goes in as a number, so a text node and a CDATA section with the same value
    // give different strings.
    QByteArray out = "(" + QByteArray::number(int(node.type())) + " " + node.nameUtf8();
    // An element's own value is left out, because its content already appears through the children
    // written below.
    if (node.type() != XmlNode::Type::Element)
        out += " '" + node.valueUtf8() + "'";
    // Attributes are written in the order the node lists them, so a change of order counts as a
    // difference too.
    for (const XmlNode &attribute : node.attributeNodes())
        out += " @" + attribute.nameUtf8() + "='" + attribute.valueUtf8() + "'";
    // Recurses once per level. The closing bracket after the children keeps a child apart from a
    // sibling: <a><b/><c/></a> and <a><b><c/></b></a> come out differently.
    for (const XmlNode &child : node.childNodes())
        out += structure(child);
    return out + ")";
}

// Returns the parse error's message, or an empty string when the text parses. The document itself
// is dropped. An exception other than ParseError passes through to the test.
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
    // Traced on "x\n\r\ny": the loop finds the lines "x", "" and "y" and gives "x\r\n\r\ny\r\n".
    // An empty text gives an empty result, not one empty line.
    QByteArray out;
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        const char *stop = p;
        while (stop < end && *stop != '\r' && *stop != '\n')
            ++stop;
        // The break is appended even if the last line had none, so a result that is not empty ends
        // in CR LF.
        out.append(p, stop - p);
        out.append("\r\n", 2);
        // For CR LF this steps from the CR to the LF, so that the pair counts as one break. The
        // test against end comes first for a text whose last character is a CR.
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n')
            ++stop;
        // Skips the break. When the last line has none, stop equals end and p lands beyond it,
        // which ends the loop as well.
        p = stop + 1;
    }
    return out;
}

// What a transformation case folder gave: the output or the failure, and the messages, each as
// "file:line: text" on a line of its own (the file relative to the case folder).
struct CaseRun {
    // Stays empty when the transformation throws, since it is assigned from the call's result.
    QByteArray output;
    // Filled while the transformation runs, so messages sent before a failure are kept next to the
    // error.
    QByteArray messages;
    // Empty means success. transformCase chooses its branch by this.
    QString error;
};

// The case's "params" file: one name=value a line, each value a string.
StylesheetParams caseParams(const QString &folder)
{
    // A case without the file runs with no parameters.
    StylesheetParams params;
    if (!caseHas(QStringLiteral("transform"), folder, QStringLiteral("params")))
        return params;
    // Splits at LF alone, so a CR before the line end would become part of the value.
    for (const QByteArray &line :
        caseBytes(QStringLiteral("transform"), folder, QStringLiteral("params")).split('\n')) {
        // The first equals sign divides the line, and later ones belong to the value: "a=b=c"
        // gives the name "a" and the value "b=c".
        const qsizetype equals = line.indexOf('=');
        // Passes over lines with no equals sign, among them the empty piece after the last line
        // end, and lines with nothing before it.
        if (equals > 0)
            params.append({ line.left(equals), line.mid(equals + 1) });
    }
    return params;
}

// The case as page "Tulemus" runs it: the source parsed as a text without an address, the
// stylesheet with its file's address, so that its imports and document() calls find the
// case's other files.
CaseRun runTransformCase(const QString &folder, bool quickPaths)
{
    const QString kind = QStringLiteral("transform");
    const QDir dir(caseRoot(kind) + u'/' + folder);
    CaseRun run;
    // Called during transformDocument below, it appends to run by reference. A message without an
    // address gets "-" as its file, so a line reads "style.xsl:5: text" or "-:5: text".
    const MessageSink sink = [&](const StylesheetMessageView &message) {
        run.messages += (message.uri.isEmpty() ? QByteArray("-") : dir.relativeFilePath(message.uri).toUtf8()) + ':'
            + QByteArray::number(message.line) + ": " + message.text.toByteArray() + '\n';
    };
    // Reading, parsing the two texts and transforming all lie in the try block, so a failure of
    // type Error from either stage ends up in run.error and the caller still gets a CaseRun.
    try {
        const XmlDocument source = XmlDocument::parseText(caseBytes(kind, folder, QStringLiteral("source.xml")));
        const QString stylePath = caseFile(kind, folder, QStringLiteral("style.xsl"));
        XmlDocument style = XmlDocument::parseStylesheetText(readFile(stylePath), stylePath);
        // The style document is moved into the call and must not be used after it. The source is
        // only lent and has to live until the call returns.
        run.output = transformDocument(
            source, std::move(style), caseParams(folder), 0, nullptr, sink, TransformOptions { quickPaths });
    } catch (const Error &e) {
        // Written with the case folder as $CASE, wherever the tree lies.
        run.error = QString(e.message()).replace(dir.path() + u'/', QStringLiteral("$CASE/"));
    }
    return run;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot named like a test with _data added
// supplies its rows, and the test body then runs once per row. The class has no fields: each test
// builds its own documents and temporary folders, so the tests do not depend on each other's
// order.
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
    void transformCase_data();
    void transformCase();
    void stylesheetCannotWriteFiles();
    void importResolvesBesideStylesheet();
    void transformMessagesStayOnTheirThread();
    void keyFirstRewriting_data();
    void keyFirstRewriting();
    void decodeFileText_data();
    void decodeFileText();
};

void TestXml::parseErrorForm_data()
{
    // Column names and types must match the QFETCH lines of the test, which looks them up by name
    // when it runs.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("source");

    QTest::newRow("mismatched tag") << QByteArray("<a>\n<b></a>") << 2 << QStringLiteral("<b></a>");
    // "<item name='x'>" is 15 characters long, so 25 of the 60 letters z fit into the 40.
    QTest::newRow("long line cut at 40 characters")
        << QByteArray("<r>\n<item name='x'>" + QByteArray(60, 'z') + "</itm></r>") << 2
        << QString::fromLatin1("<item name='x'>" + QByteArray(25, 'z'));
    // The part before the letters, "<õ a='", is 6 characters, which leaves room for 34 of them.
    // Those 40 characters take 75 bytes in UTF-8, so a cut counted in bytes would come out much
    // shorter.
    QTest::newRow("non-ASCII line counts characters") << QByteArray(
        "<r>\n<\xc3\xb5 "
        "a='"
        "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3"
        "\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"
        "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4'></x></r>")
                                                      << 2
                                                      << QString::fromUtf8("<\xc3\xb5 a='") + QString(34, QChar(0xe4));
    // "<x>" and 35 letters make 38 characters, so two of the three characters beyond the BMP fit.
    // The result has 40 characters but 42 UTF-16 units, because each of those two takes a
    // surrogate pair.
    QTest::newRow("character beyond the BMP is not cut in half")
        << QByteArray("<r>\n<x>" + QByteArray(35, 'z') + QByteArray("\xf0\x98\x98\x98").repeated(3) + "</r>") << 2
        << QString::fromUtf8("<x>" + QByteArray(35, 'z') + QByteArray("\xf0\x98\x98\x98").repeated(2));
    // A prefix without a declaration must end the parse, although the tags are well-formed without
    // regard to namespaces.
    QTest::newRow("undeclared prefix") << QByteArray("<r><p:x/></r>") << 1 << QStringLiteral("<r><p:x/></r>");
    // The null string tells the test not to compare the source part. An empty but non-null string
    // would be compared.
    QTest::newRow("invalid UTF-8 byte") << QByteArray("<r>\n\xff</r>") << 2 << QString();
}

void TestXml::parseErrorForm()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, source);

    const QString message = parseErrorOf(text);
    // The message has three parts joined by CR LF: the description, "Line: n" and the start of the
    // source line.
    const QStringList parts = message.split(QStringLiteral("\r\n"));
    // A failed QCOMPARE leaves the function, so parts[1] and parts[2] exist below. If the text
    // parsed after all, the empty message splits into one part and the test ends here.
    QCOMPARE(parts.size(), 3);
    QVERIFY2(!parts[0].isEmpty(), qPrintable(message));
    QCOMPARE(parts[1], QStringLiteral("Line: %1").arg(line));
    QVERIFY(parts[2].toUcs4().size() <= 40); // characters, not UTF-16 units
    // The length limit above applies to every row, the exact source only to rows that give one.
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
    // Both elements with the same ID have to load. The part looked for is the element as written
    // back, with double quotes.
    QTest::newRow("duplicate ID") << QByteArray(
        "<!DOCTYPE r [<!ATTLIST e id ID #IMPLIED>]><r><e id='x'/><e id='x'/></r>")
                                  << QByteArray("<e id=\"x\"/>");
    QTest::newRow("two ID attributes on one element")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r a ID #IMPLIED b ID #IMPLIED>]><r/>") << QByteArray("<r/>");
    // Only the start of the declaration is compared, so the row leaves open how the repeated token
    // is written.
    QTest::newRow("repeated enumeration token")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r a (x|x) #IMPLIED>]><r/>") << QByteArray("<!ATTLIST r a (x");
    // "1bad" starts with a digit, which no XML Name may do. The default must still be written back
    // unchanged.
    QTest::newRow("IDREF default that is no Name keeps its value")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r a IDREF '1bad'>]><r/>") << QByteArray("<!ATTLIST r a IDREF \"1bad\">");
    // An NMTOKEN cannot hold a blank. The prefix p is bound only on the root element, after the
    // declaration that uses it.
    QTest::newRow("fixed NMTOKEN default with a blank keeps its value")
        << QByteArray("<!DOCTYPE r [<!ATTLIST r p:a NMTOKEN #FIXED 'a b'>]><r xmlns:p='urn:p'/>")
        << QByteArray("<!ATTLIST r p:a NMTOKEN #FIXED \"a b\">");
}

void TestXml::validityErrorsDoNotEndParse()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, serializedPart);
    // Declared outside the try block because the last check needs it after the catch.
    QByteArray serialized;
    try {
        serialized = XmlDocument::parseText(text).serialize();
        // The first output need not equal the input, but parsing and writing it once more must
        // change nothing.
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

    // The file's own line breaks and the tab vanish, and the serializer puts in its own
    // indentation of two blanks. The single blank in <c> goes the same way, which leaves <c/>.
    QTest::newRow("indentation between elements dropped")
        << QByteArray("<a>\n  <b/>\r\n\t<c> </c>\n</a>") << QByteArray("<a>\n  <b/>\n  <c/>\n</a>\n");
    QTest::newRow("text with content keeps its blanks") << QByteArray("<a> x </a>") << QByteArray("<a> x </a>\n");
    // A kept blank is a text node beside <b>, so no indentation is added in this scope.
    QTest::newRow("preserve keeps white space") << QByteArray("<a xml:space='preserve'> <b> </b></a>")
                                                << QByteArray("<a xml:space=\"preserve\"> <b> </b></a>\n");
    // The nearest xml:space decides. The blank inside b is dropped, while the one after b belongs
    // to a, which preserves, and stays.
    QTest::newRow("default inside preserve drops again")
        << QByteArray("<a xml:space='preserve'><b xml:space='default'> </b> </a>")
        << QByteArray("<a xml:space=\"preserve\"><b xml:space=\"default\"/> </a>\n");
    // A CDATA section counts as content even if it holds nothing but blanks.
    QTest::newRow("white-space CDATA stays")
        << QByteArray("<a><![CDATA[ ]]></a>") << QByteArray("<a><![CDATA[ ]]></a>\n");
    // The bytes C2 A0 are U+00A0. XML counts only blank, tab, CR and LF as white space.
    QTest::newRow("non-breaking space is not XML white space")
        << QByteArray("<a>\xc2\xa0</a>") << QByteArray("<a>\xc2\xa0</a>\n");
    // Blanks the parser offers as ignorable are held back until it is clear whether text follows.
    QTest::newRow("blanks before a CR LF in text")
        << QByteArray("<r><a>  \r\n  hello</a></r>") << QByteArray("<r>\n  <a>  \n  hello</a>\n</r>\n");
    // The three blanks belong to the text "   x" that follows them, so they are not taken for
    // indentation after <b/>.
    QTest::newRow("blanks before text after an element")
        << QByteArray("<r><b/>   x<c/></r>") << QByteArray("<r><b/>   x<c/></r>\n");
    // Neither the comment nor the CDATA section makes the blanks beside it part of a text: both
    // runs are white space only and go.
    QTest::newRow("blanks around comment and CDATA")
        << QByteArray("<r><!--c-->  <![CDATA[x]]>  \r\n</r>") << QByteArray("<r><!--c--><![CDATA[x]]></r>\n");
    // The entity's text "x" joins the blanks on either side into one text, "  x  ", which stays
    // whole. The line break after <a/> has no text beside it and is dropped.
    QTest::newRow("blanks around an entity") << QByteArray("<!DOCTYPE r [<!ENTITY e 'x'>]><r>  &e;  <a/>\n</r>")
                                             << QByteArray("<!DOCTYPE r [\n<!ENTITY e \"x\">\n]>\n<r>  x  <a/></r>\n");
    // With a run this long, all 400 blanks must come through once text follows them.
    const QByteArray blanks(400, ' ');
    // The declaration allows only a elements in r, yet the text loads because nothing is
    // validated. Blanks before "õx" are content, and the white space between the two <a/> is not.
    QTest::newRow("long blanks before text under an element-only declaration")
        << "<!DOCTYPE r [<!ELEMENT r (a)*><!ELEMENT a EMPTY>]><r>" + blanks + "\xc3\xb5x<a/>\n  <a/></r>"
        << "<!DOCTYPE r [\n<!ELEMENT r (a)*>\n<!ELEMENT a EMPTY>\n]>\n<r>" + blanks + "\xc3\xb5x<a/><a/></r>\n";
}

void TestXml::whiteSpaceRule()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, serialized);
    // White space is decided while parsing, so the effect shows in the serialized text.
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
    // The file exists and can be read, so the absence of its content later shows that it was not
    // fetched rather than not found.
    QVERIFY(writeFile(secret, "TOP-SECRET"));
    const QString dtd = dir.filePath(QStringLiteral("secret.dtd"));
    // Holds only an attribute default. Had the DTD been read, the root would appear with the
    // attribute leaked.
    QVERIFY(writeFile(dtd, "<!ATTLIST r leaked CDATA 'TOP-SECRET'>"));

    const QByteArray text
        = "<!DOCTYPE r [<!ENTITY e SYSTEM '" + QUrl::fromLocalFile(secret).toEncoded() + "'>]><r>&e;</r>";
    const QByteArray serialized = XmlDocument::parseText(text).serialize();
    // The reference itself has to survive. An empty r would mean that the entity was dropped
    // without a trace.
    QVERIFY2(serialized.contains("<r>&e;</r>") && !serialized.contains("TOP-SECRET"), serialized.constData());

    const QByteArray withDtd = "<!DOCTYPE r SYSTEM '" + QUrl::fromLocalFile(dtd).toEncoded() + "'><r/>";
    const QByteArray withDtdSerialized = XmlDocument::parseText(withDtd).serialize();
    // The root must come back as exactly "<r/>", with no attribute on it.
    QVERIFY2(
        withDtdSerialized.contains("<r/>") && !withDtdSerialized.contains("TOP-SECRET"), withDtdSerialized.constData());
}

void TestXml::entityExpansionBombFails()
{
    // Each entity from a1 to a9 refers ten times to the one before it. With 50 bytes in a0, a9
    // stands for 50 * 10^9 bytes and the element for ten times that, out of an input of roughly
    // 600 bytes.
    QByteArray text = "<!DOCTYPE l [<!ENTITY a0 '" + QByteArray(50, 'a') + "'>";
    for (int i = 1; i < 10; ++i)
        text += "<!ENTITY a" + QByteArray::number(i) + " '"
            + QByteArray("&a" + QByteArray::number(i - 1) + ";").repeated(10) + "'>";
    text += "]><l>" + QByteArray("&a9;").repeated(10) + "</l>";
    // An error message of any wording will do. What matters is that the parser gives up instead of
    // expanding the text.
    QVERIFY(!parseErrorOf(text).isEmpty());
}

// What the internal subset declares is applied: entities substituted, attribute defaults supplied
// (also to the transformation, which sees the attribute).
void TestXml::internalSubsetApplies_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("serialized");
    // What the transformation sees as the root's attribute a. It is empty when the root has none.
    QTest::addColumn<QByteArray>("attributeA");

    // The declaration is written back in the internal subset, while the reference in the content
    // is replaced by its text.
    QTest::newRow("entity substituted") << QByteArray("<!DOCTYPE r [<!ENTITY who 'world'>]><r>hello &who;</r>")
                                        << QByteArray(
                                               "<!DOCTYPE r [\n<!ENTITY who \"world\">\n]>\n<r>hello world</r>\n")
                                        << QByteArray();
    // The element is written without the attribute and gets it from the declaration, both in the
    // serialized text and for the stylesheet.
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
    // With text output the result is the attribute's bare value, with no XML declaration or markup
    // around it.
    const QByteArray xsl
        = stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='*/@a'/></xsl:template>");
    QCOMPARE(transformTexts(text, xsl, {}), attributeA);
}

void TestXml::deepNestingParsesAndTransforms()
{
    const int depth = 200000;
    // The innermost element is empty, so the nesting of elements is the whole content of the
    // document.
    const QByteArray text = QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    const XmlDocument doc = XmlDocument::parseText(text);
    // depth() counts element levels with the root as the first, so it equals the number of start
    // tags.
    QCOMPARE(doc.depth(), depth);
    // copy-of recurses once per level inside the processor
    const QByteArray out
        = transformTexts(text, stylesheet("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>"), {});
    // One hundred start tags in direct succession show that the nesting was copied. White space
    // put between the tags would fail this check.
    QVERIFY(out.contains(QByteArray("<a>").repeated(100)));
    // the identity template hits the processor's own recursion bound with a message
    try {
        // The identity template needs one nested template call per level, unlike the single
        // copy-of above, so the same text now ends in an error.
        transformTexts(text,
            stylesheet("<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates "
                       "select='@*|node()'/></xsl:copy></xsl:template>"),
            {});
        QFAIL("expected a recursion error");
    } catch (const TransformError &e) {
        QVERIFY(e.message().contains(QStringLiteral("Too many nested template calls")));
    }
}

// When the large stack cannot be had (an address-space limit, strict overcommit) the helper
// thread runs on a small one, and the depth limit follows the stack it got.
void TestXml::deepDocumentOnSmallStackGetsMessage()
{
    // One MiB, passed as the last argument of transformTexts.
    constexpr std::size_t kSmallStack = std::size_t(1) << 20;
    // The return type is spelled out so that the sum becomes a QByteArray here. With Qt's string
    // builder switched on, a deduced type could be a lazy expression over temporaries that are
    // gone on return.
    auto nested = [](int depth) -> QByteArray {
        return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    };
    const QByteArray copy = stylesheet("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>");

    // Taken from the error message instead of being fixed here, so the checks below follow
    // whatever depth the code allows on this stack.
    int limit = 0;
    try {
        transformTexts(nested(100000), copy, {}, {}, kSmallStack);
        QFAIL("a document deeper than the small stack allows was transformed");
    } catch (const TransformError &e) {
        // The text up to the number is compared in full, because the next step finds the number by
        // the length of this prefix.
        const QString prefix = QStringLiteral("The document is nested too deeply to transform (depth 100000, at most ");
        QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
        // What follows the prefix is the number and a closing bracket: "1234)" becomes 1234. If
        // the rest were anything else, toInt would give 0.
        limit = e.message().mid(prefix.size()).chopped(1).toInt();
    }
    // Catches a number that could not be read. It also keeps the repeat counts below positive and
    // the run of 100 tags within reach.
    QVERIFY(limit > 100 && limit < 100000);

    // Up to the limit everything runs on that stack: copying, and template recursion or nested
    // instructions of a stylesheet as deep, which end at libxslt's bound (lowered to fit) with a
    // message.
    QVERIFY(transformTexts(nested(limit), copy, {}, {}, kSmallStack).contains(QByteArray("<a>").repeated(100)));
    // A shallow stylesheet that recurses with the document: one template call for each of its
    // levels.
    const QByteArray identity = stylesheet("<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates "
                                           "select='@*|node()'/></xsl:copy></xsl:template>");
    // The reverse case, a stylesheet that is itself deep. With the stylesheet and template
    // elements around them, limit - 3 nested xsl:if make limit - 1 element levels. The stylesheet
    // thus stays within the depth limit, and the recursion bound is what ends it.
    const QByteArray deepIf = stylesheet("<xsl:output method='text'/><xsl:template match='/'>"
        + QByteArray("<xsl:if test='1'>").repeated(limit - 3) + "x" + QByteArray("</xsl:if>").repeated(limit - 3)
        + "</xsl:template>");
    // Pairs a deep document with a shallow stylesheet, then a trivial document with a deep one.
    // Both have to end with the message and not by exhausting the stack.
    for (const auto &[text, xsl] : { std::pair(nested(limit), identity), std::pair(QByteArray("<r/>"), deepIf) }) {
        try {
            transformTexts(text, xsl, {}, {}, kSmallStack);
            QFAIL("the recursion bound was not reached");
        } catch (const TransformError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("Too many nested template calls")), qPrintable(e.message()));
        }
    }
}

void TestXml::fileEncodings_data()
{
    // The rows carry the columns bytes and text that the test fetches. They come from a shared
    // helper, so a change of column there reaches this test.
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
    // Whatever encoding the bytes were in, serialize gives UTF-8. The expected text has CR LF
    // after its lines.
    QCOMPARE(QString::fromUtf8(doc.serialize(XmlDocument::LineEnds::CrLf)), text);
    // Loading never writes the file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared as bytes, so a file rewritten in another encoding or with other line ends would
    // show.
    QCOMPARE(f.readAll(), bytes);
}

void TestXml::serializedTextReparsesToSameDocument()
{
    // Collects what a careless round trip would lose. A plain CR in an attribute, for instance, is
    // turned into a blank by XML's normalization, so it has to be written as a character reference
    // again.
    const QByteArray text
        = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<!-- c --><?pi x?>"
          "<r xmlns:p='urn:p' p:a='&lt;&amp;&#13;'>\n  <p:b>x&#10;y</p:b>\n  <c><![CDATA[<raw>]]></c>mixed<d/>\n</r>";
    // This first output is the reference, not the input, whose quotes and indentation are changed
    // by the serializer.
    const QByteArray once = XmlDocument::parseText(text).serialize();
    QCOMPARE(XmlDocument::parseText(once).serialize(), once);
    // The input named ISO-8859-1. The output must name the encoding it is written in.
    QVERIFY(once.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
}

// Indentation inside an xml:space="preserve" scope would be content once the memo text is parsed
// again (page "Tulemus"): the memo text of a loaded file parses back to the loaded document.
void TestXml::memoTextKeepsPreserveScopes_data()
{
    QTest::addColumn<QByteArray>("text");
    // True if the memo is expected to have a child of the root on a line of its own, indented by
    // two blanks.
    QTest::addColumn<bool>("indented"); // outside the preserve scopes

    QTest::newRow("elements only") << QByteArray("<r><a xml:space='preserve'><b/><c>t</c></a></r>") << true;
    // Nothing may be indented here, because the scope covers the whole document.
    QTest::newRow("root preserves") << QByteArray("<r xml:space='preserve'><a><b/></a><c/></r>") << false;
    QTest::newRow("comment and instruction only")
        << QByteArray("<r><a xml:space='preserve'><!--c--><?pi x?></a></r>") << true;
    // The inner default does not bring indentation back at the root's level: a and d are children
    // of a preserving root, so the row expects false.
    QTest::newRow("default inside preserve")
        << QByteArray("<r xml:space='preserve'><a xml:space='default'><b/><c/></a><d><e/></d></r>") << false;
    QTest::newRow("preserve inside default inside preserve")
        << QByteArray("<r xml:space='preserve'><a xml:space='default'><b xml:space='preserve'><c/></b></a></r>")
        << false;
    QTest::newRow("sibling scopes") << QByteArray(
        "<r><a xml:space='preserve'><b/></a><c><d/></c><e xml:space='preserve'><f><g/></f></e></r>")
                                    << true;
    // White space inside a must come back exactly. The break before d lies outside the scope, so
    // it is dropped on loading and replaced by indentation.
    QTest::newRow("white space kept in the scope")
        << QByteArray("<r><a xml:space='preserve'> <b/>\n <c/></a>\n <d/></r>") << true;
    // The attribute is not written on a but comes from the declaration, and the scope has to be
    // honoured all the same.
    QTest::newRow("preserve by a declared default")
        << QByteArray("<!DOCTYPE r [<!ATTLIST a xml:space (default|preserve) 'preserve'>]><r><a><b/><c/></a></r>")
        << true;
    // The control row: without a scope the whole text is indented as usual.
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
    // Taken before xml() is called, so the two comparisons below can tell a wrong text from a tree
    // changed by the writing.
    const QByteArray loaded = structure(component.document()->documentNode());
    const QByteArray memo = component.xml();
    QCOMPARE(structure(XmlDocument::parseText(memo).documentNode()), loaded);
    QCOMPARE(structure(component.document()->documentNode()), loaded); // serializing changed nothing
    // The pattern matches exactly two blanks, which is the indentation of the root's children. The
    // "\n <c/>" kept in one of the rows has a single blank and does not count.
    QVERIFY2(memo.contains("\r\n  <") == indented, memo.constData());
}

void TestXml::missingFileIsParseError()
{
    QTemporaryDir dir;
    // Only a path at this point. The loop below creates the file.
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
        // Each pass overwrites the same path. The binary bytes begin with a zero, so their length
        // is given explicitly: the constructor would otherwise stop at that zero and yield an
        // empty array.
        QVERIFY(writeFile(gone, bytes));
        QVERIFY_THROWS_EXCEPTION(ParseError, XmlDocument::parseFile(gone));
    }
    QVERIFY_THROWS_EXCEPTION(ParseError, XmlDocument::parseFile(dir.path()));
}

void TestXml::topLevelNodes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("names");

    // The XML declaration counts as a node named "xml". The line break between it and the root
    // does not count.
    QTest::newRow("declaration and root") << QByteArray("<?xml version='1.0'?>\n<CompressedData>x</CompressedData>")
                                          << QByteArrayList { "xml", "CompressedData" };
    QTest::newRow("root only") << QByteArray("<r/>") << QByteArrayList { "r" };
    // The document type is listed under its own name, which equals the root's, so "Root" appears
    // twice.
    QTest::newRow("comment, PI and doctype") << QByteArray("<!--c--><?target data?><!DOCTYPE Root><Root/>")
                                             << QByteArrayList { "#comment", "target", "Root", "Root" };
    // Names keep their prefix, and the namespace address plays no part.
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
    // Parsing already dropped the blanks, so elementText finds an element without children, as in
    // the row before.
    QTest::newRow("white space only counts as empty") << QByteArray("<r>  \n </r>") << QByteArray() << false;
    // The comment splits the text into two nodes, "ab" and "cd". They are refused rather than
    // joined.
    QTest::newRow("text interrupted by a comment") << QByteArray("<r>ab<!--x-->cd</r>") << QByteArray() << true;
    QTest::newRow("element child") << QByteArray("<r><e/></r>") << QByteArray() << true;
    // An element with no child gives an empty text, but one whose only child is something other
    // than text is an error.
    QTest::newRow("comment only") << QByteArray("<r><!--x--></r>") << QByteArray() << true;
}

void TestXml::elementText()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, value);
    QFETCH(bool, fails);
    const XmlDocument doc = XmlDocument::parseText(text);
    try {
        // When elementText throws, control goes straight to the catch block. The next line is
        // reached only if it returned a value.
        QCOMPARE(doc.documentElement().elementText(), value);
        QVERIFY(!fails);
    } catch (const DocError &e) {
        // Fails a row whose text should have been readable but threw.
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
    // Before the first load the two calls differ: asking for the root element throws, while xml()
    // gives an empty text.
    QVERIFY_THROWS_EXCEPTION(DocError, doc.documentElement());
    QCOMPARE(doc.xml(), QByteArray());
    doc.setFileName(path);
    doc.setActive(true);
    QCOMPARE(doc.xml(), QByteArray("<r>one</r>\r\n"));
    // a changed file is read afresh on the next load
    QVERIFY(writeFile(path, "<r>two</r>"));
    // The component is switched off before it is switched on again, and that makes it read the
    // file anew.
    doc.setActive(false);
    doc.setActive(true);
    QCOMPARE(doc.xml(), QByteArray("<r>two</r>\r\n"));
    // a failed load leaves no document
    QVERIFY(writeFile(path, "<r>"));
    doc.setActive(false);
    // The text lacks its end tag. The exception must leave the component inactive, without the
    // document from the load before.
    QVERIFY_THROWS_EXCEPTION(ParseError, doc.setActive(true));
    QVERIFY(!doc.active());
    QCOMPARE(doc.xml(), QByteArray());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The failed load must not have touched the file either.
    QCOMPARE(f.readAll(), QByteArray("<r>"));
}

// The memo text of a loaded file ("Lae XML fail"): every serialized line, the last included, is
// followed by CR LF, whichever line break the file had.
void TestXml::lineSplitting_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("memo");
    // The file's own layout is dropped and made afresh, so the two blanks before <a> come from the
    // serializer.
    QTest::newRow("LF") << QByteArray("<r>\n<a>1</a>\n</r>\n") << QByteArray("<r>\r\n  <a>1</a>\r\n</r>\r\n");
    // Inside a text the breaks are content. The parser turns CR LF and a lone CR into one LF each,
    // and writing makes CR LF of both.
    QTest::newRow("CR LF and lone CR in text")
        << QByteArray("<r><a>x\r\ny\rz</a></r>") << QByteArray("<r>\r\n  <a>x\r\ny\r\nz</a>\r\n</r>\r\n");
    // LF followed by CR LF is two breaks, so an empty line remains between x and y. Reading the LF
    // and the CR as a pair would lose it.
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
    // Goes through xmlMemoText, the function that supplies the memo, rather than calling serialize
    // directly.
    QCOMPARE(xmlMemoText(doc), memo);
}

// A namespace name may hold an ampersand, which its declaration must escape (the loader refuses the
// other such characters: no URI holds them); the memo text of the loaded file still parses, to the
// same names.
void TestXml::memoTextKeepsNamespaceNames_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("declaration"); // as the memo writes it

    // Once loaded, the name is "uro:p&" with a bare ampersand. Written like that, the declaration
    // would not parse again.
    QTest::newRow("ampersand, prefixed") << QByteArray("<r xmlns:p='uro:p&amp;'><p:a/></r>")
                                         << QByteArray("xmlns:p=\"uro:p&amp;\"");
    QTest::newRow("ampersand, default") << QByteArray("<r xmlns='urn:a?b=1&amp;c=2'/>")
                                        << QByteArray("xmlns=\"urn:a?b=1&amp;c=2\"");
    // Only one of several declarations needs escaping, and it sits on an inner element, so the
    // whole tree has to be looked through.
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
    // Looks for the declaration as text, because a comparison of parsed names alone would not show
    // how it was written.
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
    // The CR given as a character reference is content, not a line break.
    QTest::newRow("text with line breaks") << QByteArray("<r><a>x\ny\r\nz\n</a><b>&#13;</b></r>");
    // References in an entity's value become the characters themselves, past the parser's line end
    // normalization, and a comment has no way to escape them. A lone CR, a CR LF pair and a CR
    // just before the comment's end thus reach the writer.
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
    // The plain output, split and joined by the simple function above, is the model. Both outputs
    // come from the same document.
    QCOMPARE(crlf, joinLinesCrLf(doc.serialize()));
    QVERIFY(crlf.endsWith("\r\n"));
}

// Each folder of tests/data/transform runs with the quick paths (xml/fastpaths) and without
// them, libxslt's own way: both must give the expected bytes, messages and failure.
void TestXml::transformCase_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("quickPaths");
    // Each folder gives two rows, so adding a case means adding a folder, with no change here.
    for (const QString &folder : caseFolders(QStringLiteral("transform"))) {
        QTest::addRow("%s/quick", qPrintable(folder)) << folder << true;
        QTest::addRow("%s/plain", qPrintable(folder)) << folder << false;
    }
}

void TestXml::transformCase()
{
    QFETCH(QString, folder);
    QFETCH(bool, quickPaths);
    const QString kind = QStringLiteral("transform");
    const CaseRun run = runTransformCase(folder, quickPaths);
    // Stays empty when the case has no expected.messages, and an unexpected message then fails the
    // comparison below.
    QByteArray messages;
    if (caseHas(kind, folder, QStringLiteral("expected.messages")))
        messages = caseBytes(kind, folder, QStringLiteral("expected.messages"));
    // Asked before expected.error, because such a case can have both files. If this run failed,
    // the condition is false and the recorded error is compared as usual.
    if (run.error.isEmpty() && caseHas(kind, folder, QStringLiteral("expected.or-any-output"))) {
        // A libxslt that does not refuse what expected.error records (Debian 13's gives the root
        // of a temporary tree an id) may give any output, as long as both paths give the same.
        const CaseRun other = runTransformCase(folder, !quickPaths);
        // The other way of running must also have succeeded. One path failing where the other
        // gives output is a difference between them.
        QVERIFY2(other.error.isEmpty(), qPrintable(other.error));
        QVERIFY(!run.output.isEmpty());
        QCOMPARE(run.output, other.output);
    } else if (caseHas(kind, folder, QStringLiteral("expected.error"))) {
        // The file ends in a line end, the message in no white space, control character or
        // full stop.
        QVERIFY2(!run.error.isEmpty(), "expected a failure");
        // The line end is added to the message here, since the file has one and the message does
        // not.
        QCOMPARE(run.error.toUtf8() + '\n', caseBytes(kind, folder, QStringLiteral("expected.error")));
        QVERIFY(!run.error.endsWith(u'.') && !run.error.back().isSpace());
    } else {
        QVERIFY2(run.error.isEmpty(), qPrintable(run.error));
        QCOMPARE(run.output, caseBytes(kind, folder, QStringLiteral("expected.out")));
    }
    // Applies to all three branches, so a failing case must also have sent the right messages
    // before it failed.
    QCOMPARE(run.messages, messages);
    // A second transformation in the same process counts afresh (generate-id, the memos).
    const CaseRun again = runTransformCase(folder, quickPaths);
    QCOMPARE(again.output, run.output);
    QCOMPARE(again.messages, run.messages);
    // The error belongs to the comparison too, so a case that fails has to fail the same way
    // twice.
    QCOMPARE(again.error, run.error);
}

void TestXml::stylesheetCannotWriteFiles()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("evil.txt"));
    // Two instructions that write documents, the EXSLT one and an xsl:document, both name the same
    // target. The prefix is declared as an extension, since the element would otherwise be plain
    // output.
    const QByteArray xsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' "
                           "xmlns:exsl='http://exslt.org/common' extension-element-prefixes='exsl'>"
                           "<xsl:template match='/'><exsl:document href='"
        + QFile::encodeName(target)
        + "'>x</exsl:document>"
          "<xsl:document href='"
        + QFile::encodeName(target) + "'>y</xsl:document></xsl:template></xsl:stylesheet>";
    QVERIFY_THROWS_EXCEPTION(TransformError, transformTexts("<r/>", xsl, {}));
    // The exception alone is not enough, because a file could have been written before it was
    // thrown.
    QVERIFY(!QFile::exists(target));
}

void TestXml::importResolvesBesideStylesheet()
{
    QTemporaryDir dir;
    // The blank in the folder's name is deliberate: the stylesheet's path has to work as a base
    // address with it.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sheets dir")));
    const QString folder = dir.filePath(QStringLiteral("sheets dir"));
    QVERIFY(writeFile(
        folder + QStringLiteral("/common.xsl"), stylesheet("<xsl:template name='hello'>from import</xsl:template>")));
    QVERIFY(writeFile(folder + QStringLiteral("/data.xml"), "<d>from document</d>"));
    // Covers both kinds of lookup: xsl:import is resolved while the stylesheet is compiled,
    // document() while it runs.
    const QByteArray main = stylesheet("<xsl:import href='common.xsl'/><xsl:output method='text'/>"
                                       "<xsl:template match='/'><xsl:call-template name='hello'/>;"
                                       "<xsl:value-of select=\"document('data.xml')/d\"/></xsl:template>");
    // No main.xsl is ever written. Its path only serves as the address that the two relative names
    // are resolved against.
    QCOMPARE(
        transformTexts("<r/>", main, folder + QStringLiteral("/main.xsl")), QByteArray("from import;from document"));
}

// libxslt reports compile errors through one process-wide handler: two transformations at once
// must each get only their own messages, at compile time and while running.
void TestXml::transformMessagesStayOnTheirThread()
{
    // Runs a stylesheet that must fail and returns the error's message, or an empty string if
    // nothing was thrown. The name appears in everything that can be reported, which shows whose
    // messages were collected.
    auto messagesOf = [](const QByteArray &name, bool compileError) {
        QByteArray body;
        if (compileError) {
            // The pattern "alpha[" is not valid, so compiling fails. Twenty such templates give
            // the two threads many chances to mix their reports.
            body = QByteArray("<xsl:template match='" + name + "['/>").repeated(20);
        } else {
            // Twenty ordinary messages come first. The terminating one then makes the
            // transformation fail, so that there is an exception to read them from.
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
    // One slot per thread, and each thread touches only its own, so no lock is needed. The main
    // thread reads them after both joins.
    QString wrong[2];
    auto run = [&](int index, const QByteArray &own) {
        // Stops at the first wrong message, which is then the one reported.
        for (int i = 0; i < 150 && wrong[index].isEmpty(); ++i) {
            // Even rounds fail while compiling and odd ones while running, so the two kinds also
            // overlap between the threads.
            const QString message = messagesOf(own, i % 2 == 0);
            // The message must hold its own name and exactly one of the two. If "alpha" and "beta"
            // both occur, the two contains() calls are equal and the message counts as mixed.
            if (!message.contains(QString::fromUtf8(own)) || message.contains(u"alpha") == message.contains(u"beta"))
                wrong[index] = message.isEmpty() ? QStringLiteral("(no message)") : message;
        }
    };
    std::thread first(run, 0, QByteArray("alpha"));
    std::thread second(run, 1, QByteArray("beta"));
    first.join();
    second.join();
    // Checked here and not in the threads, because the Qt Test macros leave a failing test by
    // returning from the function they stand in.
    QVERIFY2(wrong[0].isEmpty(), qPrintable(wrong[0]));
    QVERIFY2(wrong[1].isEmpty(), qPrintable(wrong[1]));
}

void TestXml::keyFirstRewriting_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QByteArray>("rewritten");
    // The replacement function's name is taken from the constant, so the rows follow if it
    // changes.
    const QByteArray f = kKeyFirstFunction;
    // The call gets the other function's name and loses its [1]. The arguments are copied as they
    // stand.
    QTest::newRow("Muenchian") << QByteArray("generate-id() = generate-id(key('k', @g)[1])")
                               << "generate-id() = generate-id(" + f + "('k', @g))";
    QTest::newRow("union idiom") << QByteArray("count(. | key(\"k\", g)[1]) = 1")
                                 << "count(. | " + f + "(\"k\", g)) = 1";
    QTest::newRow("white space") << QByteArray("key ( 'k' , @g ) [ 1 ] /x") << f + "( 'k' , @g ) /x";
    // The value argument is rewritten as well, so both the inner and the outer call change.
    QTest::newRow("nested in the value") << QByteArray("key('a', key('b', @x)[1]/@g)[1]")
                                         << f + "('a', " + f + "('b', @x)/@g)";
    // The outer call has no [1] and must go on returning all its nodes.
    QTest::newRow("only inner") << QByteArray("key('a', key('b', .)[1])") << "key('a', " + f + "('b', .))";
    QTest::newRow("other position") << QByteArray("key('k', @g)[2]") << QByteArray("key('k', @g)[2]");
    // Means the same as [1] but is left alone, since only the literal form is recognized.
    QTest::newRow("position() = 1") << QByteArray("key('k', @g)[position() = 1]")
                                    << QByteArray("key('k', @g)[position() = 1]");
    // Here [1] applies to the bracketed expression and does not directly follow the call.
    QTest::newRow("parenthesised") << QByteArray("(key('k', @g))[1]") << QByteArray("(key('k', @g))[1]");
    // The replacement is made only for a call with exactly two arguments, so this row and the next
    // stay unchanged.
    QTest::newRow("one argument") << QByteArray("key('k')[1]") << QByteArray("key('k')[1]");
    QTest::newRow("three arguments") << QByteArray("key('k', a, b)[1]") << QByteArray("key('k', a, b)[1]");
    // Commas inside a nested call or a literal do not separate arguments of key, so this still
    // counts as two.
    QTest::newRow("comma inside value") << QByteArray("key('k', concat(a, ',', b))[1]")
                                        << f + "('k', concat(a, ',', b))";
    // Text within quotes is data. A change there would alter what the stylesheet puts out.
    QTest::newRow("in a literal") << QByteArray("concat('key(1, 2)[1]', \"key('k',.)[1]\")")
                                  << QByteArray("concat('key(1, 2)[1]', \"key('k',.)[1]\")");
    // The name must be exactly key: a letter, hyphen or prefix joined to it makes it another name.
    QTest::newRow("longer names") << QByteArray("mykey('k', .)[1] | key-x('k', .)[1] | p:key('k', .)[1]")
                                  << QByteArray("mykey('k', .)[1] | key-x('k', .)[1] | p:key('k', .)[1]");
    // Without an opening bracket after it, key is the name of an element, attribute or variable.
    QTest::newRow("element named key") << QByteArray("a/key[1] | @key | $key | child::key")
                                       << QByteArray("a/key[1] | @key | $key | child::key");
    // The only closing bracket belongs to "(1", so the call never ends and the expression is
    // returned unchanged.
    QTest::newRow("unclosed") << QByteArray("key('k', (1)[1]") << QByteArray("key('k', (1)[1]");
    // The bracket characters inside the two literals must not be taken for the end of the call or
    // of the predicate.
    QTest::newRow("brackets in literals") << QByteArray("key('k)', ']')[1]") << f + "('k)', ']')";
    // After a blank, "-" is an operator and key starts a new name, unlike in "key-x". Of two
    // predicates only the first goes: [2] stays and applies to the result.
    QTest::newRow("after an operator") << QByteArray("1 -key('k', .)[1] and key('k', .)[ 1 ][2]")
                                       << "1 -" + f + "('k', .) and " + f + "('k', .)[2]";
    // These predicates also have the value one, but they are not written as the single digit and
    // so stay.
    QTest::newRow("[1] is the number one") << QByteArray("key('k', .)[1.0] | key('k', .)[01] | key('k', .)[1 + 0]")
                                           << QByteArray("key('k', .)[1.0] | key('k', .)[01] | key('k', .)[1 + 0]");
}

void TestXml::keyFirstRewriting()
{
    QFETCH(QByteArray, expression);
    QFETCH(QByteArray, rewritten);
    // Compares text only. Whether the rewritten expressions select the same nodes is what the
    // quick and plain rows of transformCase check.
    QCOMPARE(rewriteKeyFirst(expression), rewritten);
}

void TestXml::decodeFileText_data()
{
    // Uses the stylesheet set of encoding cases, not the one for XML files that fileEncodings
    // uses.
    addEncodingRows(stylesheetFileEncodingCases());
}

void TestXml::decodeFileText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The decoded string is compared directly, with no parsing or serialization in between that
    // could change its line ends.
    QCOMPARE(decodeXmlFileText(bytes), text);
}

// Makes a main function that runs the tests without a GUI, so no display is needed. The moc output
// is included after it because the class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestXml)
#include "tst_core_xml.moc"
