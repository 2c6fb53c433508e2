#include "commands/StylesheetParamList.h"

#include <QtTest>

using namespace sulvana;

// The top-level params the window lists for mXSL's text, as "name | select | content | passed".
class TestStylesheetParams : public QObject
{
    Q_OBJECT

private slots:
    void listing_data();
    void listing();
    void notParsing_data();
    void notParsing();
};

namespace {

QByteArray stylesheet(const QByteArray &topLevel, const QByteArray &declarations = {})
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'" + declarations + ">\n"
        + topLevel + "\n<xsl:template match='/'/>\n</xsl:stylesheet>\n";
}

QStringList rows(const QList<StylesheetParam> &params)
{
    QStringList rows;
    for (const StylesheetParam &param : params)
        rows << param.name + QStringLiteral(" | ") + param.select + QStringLiteral(" | ")
                + (param.hasContent ? QStringLiteral("content") : QString()) + QStringLiteral(" | ")
                + QString::fromUtf8(param.passedName);
    return rows;
}

} // namespace

void TestStylesheetParams::listing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("none") << stylesheet("<xsl:output method='text'/>") << QStringList();
    QTest::newRow("select, as written") << stylesheet("<xsl:param name='p' select=\"concat('a', &quot;b&quot;)\"/>")
                                        << QStringList { QStringLiteral("p | concat('a', \"b\") |  | p") };
    QTest::newRow("neither select nor content")
        << stylesheet(
               "<xsl:param name='p'/><xsl:param name='q'> \n </xsl:param><xsl:param name='r'><!--c--></xsl:param>")
        << QStringList { QStringLiteral("p |  |  | p"), QStringLiteral("q |  |  | q"), QStringLiteral("r |  |  | r") };
    QTest::newRow("content") << stylesheet("<xsl:param name='t'>tekst</xsl:param>"
                                           "<xsl:param name='e'><b><xsl:value-of select='1'/></b></xsl:param>")
                             << QStringList { QStringLiteral("t |  | content | t"),
                                    QStringLiteral("e |  | content | e") };
    QTest::newRow("in document order, with other top-level elements")
        << stylesheet("<xsl:param name='b'/><xsl:output method='xml'/><xsl:param name='a' select='1'/>")
        << QStringList { QStringLiteral("b |  |  | b"), QStringLiteral("a | 1 |  | a") };
    QTest::newRow("prefixed name") << stylesheet("<xsl:param name='my:p' select='2'/>", " xmlns:my='urn:my'")
                                   << QStringList { QStringLiteral("my:p | 2 |  | {urn:my}p") };
    QTest::newRow("another prefix for the XSLT namespace, xsl:transform") << QByteArray(
        "<t:transform version='1.0' xmlns:t='http://www.w3.org/1999/XSL/Transform'>"
        "<t:param name='p' select='3'/></t:transform>") << QStringList { QStringLiteral("p | 3 |  | p") };
    QTest::newRow("XSLT as the default namespace") << QByteArray(
        "<stylesheet version='1.0' xmlns='http://www.w3.org/1999/XSL/Transform'>"
        "<param name='p'/></stylesheet>") << QStringList { QStringLiteral("p |  |  | p") };
    QTest::newRow("a default namespace does not apply to the name") << QByteArray(
        "<x:stylesheet version='1.0' xmlns:x='http://www.w3.org/1999/XSL/Transform' xmlns='urn:d'>"
        "<x:param name='p'/></x:stylesheet>") << QStringList { QStringLiteral("p |  |  | p") };
    QTest::newRow("prefix xsl bound elsewhere") << QByteArray(
        "<x:stylesheet version='1.0' xmlns:x='http://www.w3.org/1999/XSL/Transform' xmlns:xsl='urn:not-xslt'>"
        "<xsl:param name='no'/><x:param name='yes'/></x:stylesheet>")
                                                << QStringList { QStringLiteral("yes |  |  | yes") };
    QTest::newRow("inside templates, not top-level")
        << stylesheet("<xsl:template name='n'><xsl:param name='local'/></xsl:template><xsl:param name='top'/>")
        << QStringList { QStringLiteral("top |  |  | top") };
    QTest::newRow("variables left out") << stylesheet("<xsl:variable name='v' select='1'/><xsl:param name='p'/>")
                                        << QStringList { QStringLiteral("p |  |  | p") };
    QTest::newRow("a name twice, listed once")
        << stylesheet("<xsl:param name='p' select='1'/><xsl:param name='p' select='2'/>")
        << QStringList { QStringLiteral("p | 1 |  | p") };
    QTest::newRow("without a name") << stylesheet("<xsl:param select='1'/><xsl:param name=''/>") << QStringList();
    QTest::newRow("not a stylesheet element") << QByteArray(
        "<html xsl:version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:param name='p'/></html>") << QStringList();
    QTest::newRow("stylesheet element of no namespace")
        << QByteArray("<stylesheet><param name='p'/></stylesheet>") << QStringList();
}

void TestStylesheetParams::listing()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(rows(stylesheetParams(text)), expected);
}

void TestStylesheetParams::notParsing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("line");

    QTest::newRow("unclosed") << stylesheet("<xsl:param name='p'>") << qint64(4);
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("undeclared prefix") << QByteArray("<xsl:stylesheet/>") << qint64(1);
}

void TestStylesheetParams::notParsing()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, line);
    try {
        stylesheetParams(text);
        QFAIL("no failure");
    } catch (const MemoParseError &e) {
        QCOMPARE(e.memo(), MemoParseError::Memo::Stylesheet);
        QVERIFY(!e.message().isEmpty());
        if (line > 0)
            QCOMPARE(e.line(), line);
    }
}

QTEST_GUILESS_MAIN(TestStylesheetParams)
#include "tst_core_stylesheet_params.moc"
