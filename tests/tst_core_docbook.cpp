// DocBook XSL, the most used XSLT 1.0 stylesheets, as a user runs them: a small book through the
// html and fo suites gives what xsltproc gives (written once by data/docbook/make-expected.sh), on
// the window's path and through sulvana-cli. And the way such books pull in their chapters, an
// external entity, which is not fetched, stays visible as an entity reference.
#include "commands/Commands.h"
#include "commands/XmlDocComponent.h"
#include "tree/DumpXMLNode.h"
#include "xml/MemoText.h"
#include "xml/Transform.h"
#include "xml/XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sulvana;

namespace {

const QString kData = QStringLiteral(SULVANA_TEST_DATA "/docbook");
const QString kDocBook = QStringLiteral("/usr/share/xml/docbook/stylesheet/docbook-xsl");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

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

class TestDocBook : public QObject
{
    Q_OBJECT

private slots:
    void suiteGivesXsltprocOutput_data();
    void suiteGivesXsltprocOutput();
    void externalEntityStaysReference_data();
    void externalEntityStaysReference();
};

void TestDocBook::suiteGivesXsltprocOutput_data()
{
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
    QVERIFY(expected.contains("Glossary"));

    // Page "Tulemus" on the memo texts that "Lae XML fail" and "Lae XLS fail" leave.
    XmlDocComponent doc;
    QVERIFY(loadXmlCommand(doc, book, false).loaded);
    const QString xmlMemo = memoText(QString::fromUtf8(xmlMemoText(doc)));
    const QString xslMemo = memoText(stylesheetFileText(xsl));
    const TransformOutcome outcome = transformPage(xmlMemo.toUtf8(), xslMemo.toUtf8(), xsl);
    QVERIFY2(!outcome.failed, outcome.text.constData());
    QCOMPARE(withoutWhiteSpace(outcome.text), expected);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QProcess cli;
    cli.setWorkingDirectory(work.path());
    cli.start(QStringLiteral(SULVANA_CLI), { QStringLiteral("transform"), book, xsl });
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(withoutWhiteSpace(cli.readAllStandardOutput()), expected);
}

void TestDocBook::externalEntityStaysReference_data()
{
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
    const QByteArray text = "<!DOCTYPE book [<!ENTITY ch1 SYSTEM \"ch1.xml\"><!ENTITY version \"1.0\">]>\n"
                            "<book><title>Guide &version;</title>&ch1;<part>&ch1;</part></book>\n";
    writeFile(bookPath, text);
    writeFile(work.filePath(QStringLiteral("ch1.xml")), "<chapter>LOADED</chapter>");
    const int refusedBefore = XmlDocument::refusedEntityLoads();

    const XmlDocument doc = fromFile ? XmlDocument::parseFile(bookPath) : XmlDocument::parseText(text, bookPath);
    QVERIFY(XmlDocument::refusedEntityLoads() > refusedBefore);
    const QByteArray serialized = doc.serialize();
    const QByteArray body = "<book><title>Guide 1.0</title>&ch1;<part>&ch1;</part></book>";
    QVERIFY2(
        serialized.contains("<!ENTITY ch1 SYSTEM \"ch1.xml\">") && serialized.contains(body), serialized.constData());
    QCOMPARE(XmlDocument::parseText(serialized).serialize(), serialized);

    QCOMPARE(DumpXMLNode(doc.documentElement(), 0), QByteArray("*book\r\n\ttitle = Guide 1.0\r\n\t*part\r\n"));

    const QByteArray xsl = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                           "<xsl:output omit-xml-declaration='yes'/><xsl:template match='/'>"
                           "<xsl:copy-of select='book'/>|<xsl:value-of select='book'/>|"
                           "<xsl:value-of select='count(book/part/node())'/></xsl:template></xsl:stylesheet>";
    QCOMPARE(transformTexts(serialized, xsl, {}), body + "|Guide 1.0|0\n");
}

QTEST_GUILESS_MAIN(TestDocBook)
#include "tst_core_docbook.moc"
