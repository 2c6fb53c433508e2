// Page "Tulemus" transforms the loaded document in place of the memo text it gave (the window
// while mXML is unchanged, sulvana-cli always): the output must be the one the parse of that
// text gives, and the loaded document must stay as it was.

#include "TestFiles.h"
#include "commands/TransformPage.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "xml/TransformLoaded.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sulvana;

namespace {

const QByteArray kIdentity
    = stylesheet("<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates select='@*|node()'/></xsl:copy>"
                 "</xsl:template>");

} // namespace

class TestTransformLoaded : public QObject
{
    Q_OBJECT

private slots:
    void sameAsParsedText_data();
    void sameAsParsedText();
    void editedTextIsParsed();
};

void TestTransformLoaded::sameAsParsedText_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("xsl");
    QTest::addColumn<bool>("standsIn"); // whether the loaded document may stand in for the text

    QTest::newRow("identity over mixed content") << QByteArray(
        "<?xml version='1.0'?>\n<?pi first?><!-- top -->\n<r xmlns='urn:d' xmlns:p='urn:p' p:a='1'\n"
        "   b='tab&#9;line&#10;cr&#13;end'>\n  <p:e>text\r\nnext line</p:e>\n  <c><![CDATA[ <raw> ]]></c>\n"
        "  <m>mixed <b>bold</b> <i>it</i> tail</m><empty/>\n  <u>\xc3\xb5\xc3\xa4\xe2\x82\xac&#x1F600;</u>\n"
        "</r>\n") << kIdentity << true;
    QTest::newRow("another encoding declared")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xe4'>\xf5\xfc</r>") << kIdentity << true;
    QTest::newRow("strip-space, position and number")
        << QByteArray("<r><g k='b'> <x>1</x> </g><g k='a'><x>2</x><x>3</x></g></r>")
        << stylesheet("<xsl:strip-space elements='*'/><xsl:output method='text'/>"
                      "<xsl:template match='x'><xsl:number level='any'/>:<xsl:value-of select='position()'/>,"
                      "<xsl:value-of select='count(preceding::node())'/>;</xsl:template>")
        << true;
    QTest::newRow("grouping by key and generate-id")
        << QByteArray("<r><i c='b'>1</i><i c='a'>2</i><i c='b'>3</i><i c='a' xml:id='last'>4</i></r>")
        << stylesheet("<xsl:output method='text'/><xsl:key name='c' match='i' use='@c'/>"
                      "<xsl:template match='/'><xsl:for-each select='//i[generate-id() = generate-id(key(\"c\", "
                      "@c)[1])]'><xsl:sort select='@c'/><xsl:value-of select='@c'/>=<xsl:value-of "
                      "select='sum(key(\"c\", @c))'/>;</xsl:for-each><xsl:value-of select='id(\"last\")'/>"
                      "</xsl:template>")
        << true;
    // The loaded document is transformed more than once: each run numbers its ids afresh.
    QTest::newRow("generated ids")
        << QByteArray("<r xmlns:p='urn:p'><i a='1'>x</i><i/></r>")
        << stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:for-each select='//i[2] | //@a | "
                      "//text() | r/namespace::p'><xsl:value-of select='generate-id()'/>,</xsl:for-each><xsl:value-of "
                      "select='generate-id(//i)'/></xsl:template>")
        << true;
    QTest::newRow("document() relative to the source node")
        << QByteArray("<r><ref href='side.xml'/></r>")
        << stylesheet("<xsl:output method='text'/><xsl:template match='/'>[<xsl:value-of "
                      "select='document(r/ref/@href)/s'/>]</xsl:template>")
        << true;
    // Entities, defaults and entity addresses come from the file's declaration.
    QTest::newRow("document type declaration")
        << QByteArray("<!DOCTYPE r [<!ENTITY e 'ent'><!ATTLIST r a CDATA 'dflt'><!NOTATION n SYSTEM 'n'>"
                      "<!ENTITY pic SYSTEM 'pic.png' NDATA n>]><r>&e;</r>")
        << stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='r'/>,"
                      "<xsl:value-of select='r/@a'/>,<xsl:value-of select='unparsed-entity-uri(\"pic\")'/>"
                      "</xsl:template>")
        << false;
    // strip-space would take the kept blanks out of the loaded document itself.
    QTest::newRow("white space kept under xml:space")
        << QByteArray("<r><p xml:space='preserve'> <b>x</b> </p></r>")
        << stylesheet("<xsl:strip-space elements='*'/>"
                      "<xsl:template match='@*|node()'><xsl:copy><xsl:apply-templates select='@*|node()'/>"
                      "</xsl:copy></xsl:template>")
        << false;
}

void TestTransformLoaded::sameAsParsedText()
{
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, xsl);
    QFETCH(bool, standsIn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("source.xml")), source));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("side.xml")), "<s>beside</s>"));
    const QString xslBase = dir.filePath(QStringLiteral("sheet.xsl"));

    XmlDocComponent doc;
    doc.setFileName(dir.filePath(QStringLiteral("source.xml")));
    doc.setActive(true);
    const QByteArray memo = xmlMemoText(doc);
    const QByteArray copy(memo.constData(), memo.size()); // equal text, typed afresh
    QCOMPARE(transformsLikeItsText(*doc.document()), standsIn);
    QCOMPARE(doc.documentOfText(memo), doc.document());
    QCOMPARE(doc.documentOfText(copy), nullptr);

    const TransformOutcome parsed = transformPage(copy, xsl, xslBase);
    const TransformOutcome loaded = transformPage({ memo, &doc }, xsl, xslBase);
    QCOMPARE(loaded.failed, parsed.failed);
    QCOMPARE(loaded.text, parsed.text);
    // The tree page and a later transformation read the loaded document: nothing changed in it.
    QCOMPARE(doc.document()->serialize(XmlDocument::LineEnds::CrLf), memo);
    QCOMPARE(transformPage({ memo, &doc }, xsl, xslBase).text, parsed.text);

    // sulvana-cli: the same page straight after the load, the text not made where not needed.
    XmlDocComponent fresh;
    fresh.setFileName(doc.fileName());
    fresh.setActive(true);
    QCOMPARE(transformPage(PageSource::loadedText(fresh), xsl, xslBase).text, parsed.text);
}

void TestTransformLoaded::editedTextIsParsed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("source.xml"));
    QVERIFY(writeFile(path, "<r>loaded</r>"));
    XmlDocComponent doc;
    doc.setFileName(path);
    doc.setActive(true);
    const QByteArray xsl
        = stylesheet("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='r'/></xsl:template>");
    QCOMPARE(transformPage({ xmlMemoText(doc), &doc }, xsl, {}).text, QByteArray("loaded"));
    QCOMPARE(transformPage({ QByteArrayLiteral("<r>typed</r>"), &doc }, xsl, {}).text, QByteArray("typed"));
    // Released: the memo keeps its text, which is parsed.
    const QByteArray memo = xmlMemoText(doc);
    doc.setActive(false);
    QCOMPARE(transformPage({ memo, &doc }, xsl, {}).text, QByteArray("loaded"));
}

QTEST_GUILESS_MAIN(TestTransformLoaded)
#include "tst_core_transform_loaded.moc"
