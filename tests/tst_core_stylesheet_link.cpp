#include "commands/DocumentProlog.h"
#include "commands/PackedRule.h"
#include "commands/StylesheetLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace sulvana;

// The stylesheet a document names, read from a real file as the window reads it: "@" in a row
// stands for the folder the document is in.
class TestStylesheetLink : public QObject
{
    Q_OBJECT

private slots:
    void linkedStylesheet_data();
    void linkedStylesheet();
    void pseudoAttributes_data();
    void pseudoAttributes();
    void rootElement_data();
    void rootElement();
    void namedStylesheet_data();
    void namedStylesheet();

private:
    QTemporaryDir m_dir;
    QString write(const QByteArray &text);
};

QString TestStylesheetLink::write(const QByteArray &text)
{
    const QString path = m_dir.filePath(QStringLiteral("sub/doc.xml"));
    QDir().mkpath(m_dir.filePath(QStringLiteral("sub")));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return {};
    return path;
}

void TestStylesheetLink::linkedStylesheet_data()
{
    QTest::addColumn<QByteArray>("prolog");
    QTest::addColumn<QString>("expected"); // empty: nothing

    const auto pi = [](const char *data) -> QByteArray {
        return QByteArray("<?xml version='1.0'?>\n<?xml-stylesheet ") + data + "?>\n";
    };
    QTest::newRow("relative") << pi("type=\"text/xsl\" href=\"view.xsl\"") << QStringLiteral("@/sub/view.xsl");
    QTest::newRow("relative, up a folder")
        << pi("type=\"text/xsl\" href=\"../xsl/view.xsl\"") << QStringLiteral("@/xsl/view.xsl");
    QTest::newRow("absolute path") << pi("type=\"text/xsl\" href=\"/srv/a b/view.xsl\"")
                                   << QStringLiteral("/srv/a b/view.xsl");
    QTest::newRow("file URL with escapes")
        << pi("type=\"text/xsl\" href=\"file:///srv/a%20b/%C3%B5un.xsl\"") << QStringLiteral("/srv/a b/\u00f5un.xsl");
    QTest::newRow("relative with escapes") << pi("type='text/xsl' href='a%20b.xsl'") << QStringLiteral("@/sub/a b.xsl");
    QTest::newRow("file://localhost/") << pi("type=\"text/xsl\" href=\"file://localhost/srv/view.xsl\"")
                                       << QStringLiteral("/srv/view.xsl");
    QTest::newRow("file on another host") << pi("type=\"text/xsl\" href=\"file://server/srv/view.xsl\"") << QString();
    QTest::newRow("http") << pi("type=\"text/xsl\" href=\"http://example.org/view.xsl\"") << QString();
    QTest::newRow("https") << pi("type=\"text/xsl\" href=\"https://example.org/view.xsl\"") << QString();
    QTest::newRow("ftp") << pi("type=\"text/xsl\" href=\"ftp://example.org/view.xsl\"") << QString();
    QTest::newRow("network-path reference") << pi("type=\"text/xsl\" href=\"//example.org/view.xsl\"") << QString();
    QTest::newRow("other scheme") << pi("type=\"text/xsl\" href=\"data:text/xml,abc\"") << QString();
    QTest::newRow("embedded, a fragment") << pi("type=\"text/xsl\" href=\"#style\"") << QString();
    QTest::newRow("type text/xml") << pi("type=\"text/xml\" href=\"v.xsl\"") << QStringLiteral("@/sub/v.xsl");
    QTest::newRow("type application/xslt+xml")
        << pi("type=\"application/xslt+xml\" href=\"v.xsl\"") << QStringLiteral("@/sub/v.xsl");
    QTest::newRow("type application/xml")
        << pi("type=\"application/xml\" href=\"v.xsl\"") << QStringLiteral("@/sub/v.xsl");
    QTest::newRow("CSS ignored") << pi("type=\"text/css\" href=\"v.css\"") << QString();
    QTest::newRow("no type") << pi("href=\"v.xsl\"") << QString();
    QTest::newRow("no href") << pi("type=\"text/xsl\"") << QString();
    QTest::newRow("empty href") << pi("type=\"text/xsl\" href=\"\"") << QString();
    QTest::newRow("single quotes, href first, spaces around =")
        << pi("href = 'v.xsl'\n\ttype= 'text/xsl'") << QStringLiteral("@/sub/v.xsl");
    QTest::newRow("other quote inside a value")
        << pi("type=\"text/xsl\" href=\"it's.xsl\"") << QStringLiteral("@/sub/it's.xsl");
    QTest::newRow("entity in a value") << pi("type=\"text/xsl\" href=\"a&amp;b.xsl\"")
                                       << QStringLiteral("@/sub/a&b.xsl");
    QTest::newRow("malformed: no space between") << pi("type=\"text/xsl\"href=\"v.xsl\"") << QString();
    QTest::newRow("malformed: unclosed quote") << pi("type=\"text/xsl\" href=\"v.xsl") << QString();
    QTest::newRow("an href in another attribute's value")
        << pi("type=\"text/xsl\" title=\"href='no.xsl'\" href=\"v.xsl\"") << QStringLiteral("@/sub/v.xsl");

    const QByteArray head = "<?xml version='1.0'?>\n";
    QTest::newRow("CSS first, XSLT next") << head
            + "<?xml-stylesheet type='text/css' href='a.css'?>"
              "<?xml-stylesheet type='text/xsl' href='b.xsl'?><r/>"
                                          << QStringLiteral("@/sub/b.xsl");
    QTest::newRow("alternate skipped") << head
            + "<?xml-stylesheet alternate='yes' type='text/xsl' href='a.xsl'?>"
              "<?xml-stylesheet type='text/xsl' href='b.xsl'?><r/>"
                                       << QStringLiteral("@/sub/b.xsl");
    QTest::newRow("alternate='no' kept") << head + "<?xml-stylesheet alternate='no' type='text/xsl' href='a.xsl'?><r/>"
                                         << QStringLiteral("@/sub/a.xsl");
    QTest::newRow("print media skipped") << head
            + "<?xml-stylesheet media='print' type='text/xsl' href='a.xsl'?>"
              "<?xml-stylesheet type='text/xsl' href='b.xsl'?><r/>"
                                         << QStringLiteral("@/sub/b.xsl");
    QTest::newRow("media list with screen") << head
            + "<?xml-stylesheet media='print, Screen' type='text/xsl' href='a.xsl'?>"
              "<?xml-stylesheet type='text/xsl' href='b.xsl'?><r/>"
                                            << QStringLiteral("@/sub/a.xsl");
    QTest::newRow("media all") << head + "<?xml-stylesheet media='all' type='text/xsl' href='a.xsl'?><r/>"
                               << QStringLiteral("@/sub/a.xsl");
    QTest::newRow("first plain one wins") << head
            + "<?xml-stylesheet type='text/xsl' href='a.xsl'?>"
              "<?xml-stylesheet type='text/xsl' href='b.xsl'?><r/>"
                                          << QStringLiteral("@/sub/a.xsl");
    QTest::newRow("network one picked, later local one not used") << head
            + "<?xml-stylesheet type='text/xsl' href='http://example.org/a.xsl'?>"
              "<?xml-stylesheet type='text/xsl' href='b.xsl'?><r/>"
                                                                  << QString();
    QTest::newRow("after the root element")
        << head + "<r><?xml-stylesheet type='text/xsl' href='a.xsl'?></r>" << QString();
    QTest::newRow("after the root element ends")
        << head + "<r/><?xml-stylesheet type='text/xsl' href='a.xsl'?>" << QString();
    QTest::newRow("after a DOCTYPE and comments") << head
            + "<!DOCTYPE r [<!ENTITY e 'x'>]><!-- c --><?other x?><?xml-stylesheet type='text/xsl' href='a.xsl'?><r/>"
                                                  << QStringLiteral("@/sub/a.xsl");
    QTest::newRow("target differs in case")
        << head + "<?XML-Stylesheet type='text/xsl' href='a.xsl'?><r/>" << QString();
    QTest::newRow("no prolog instruction") << QByteArray("<r/>") << QString();
}

void TestStylesheetLink::linkedStylesheet()
{
    QFETCH(QByteArray, prolog);
    QFETCH(QString, expected);

    QVERIFY(m_dir.isValid());
    QByteArray text = prolog;
    if (!text.contains("<r"))
        text += "<r/>\n";
    const QString path = write(text);
    QVERIFY(!path.isEmpty());
    const std::optional<DocumentProlog> read = readDocumentProlog(path);
    QVERIFY(read);
    const std::optional<QString> linked = sulvana::linkedStylesheet(read->instructions, path);
    if (expected.isEmpty()) {
        QVERIFY2(!linked, qPrintable(linked.value_or(QString())));
    } else {
        QVERIFY(linked);
        QCOMPARE(*linked, QString(expected).replace(QStringLiteral("@"), QDir(m_dir.path()).canonicalPath()));
    }
}

void TestStylesheetLink::pseudoAttributes_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("pairs"); // name, value, name, value, ...

    QTest::newRow("empty") << QString() << true << QStringList();
    QTest::newRow("two, mixed quotes") << QStringLiteral(" a='1'\n b=\"2\" ") << true
                                       << QStringList { QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b"),
                                              QStringLiteral("2") };
    QTest::newRow("character references") << QStringLiteral("a='&#x41;&#66;&lt;&quot;'") << true
                                          << QStringList { QStringLiteral("a"), QStringLiteral("AB<\"") };
    QTest::newRow("duplicate") << QStringLiteral("a='1' a='2'") << false << QStringList();
    QTest::newRow("no value") << QStringLiteral("a") << false << QStringList();
    QTest::newRow("unquoted") << QStringLiteral("a=1") << false << QStringList();
    QTest::newRow("unknown entity") << QStringLiteral("a='&nbsp;'") << false << QStringList();
    QTest::newRow("bare ampersand") << QStringLiteral("a='x & y'") << false << QStringList();
    QTest::newRow("less-than in a value") << QStringLiteral("a='<'") << false << QStringList();
    QTest::newRow("surrogate reference") << QStringLiteral("a='&#xD800;'") << false << QStringList();
}

void TestStylesheetLink::pseudoAttributes()
{
    QFETCH(QString, data);
    QFETCH(bool, valid);
    QFETCH(QStringList, pairs);

    const auto parsed = sulvana::pseudoAttributes(data);
    QCOMPARE(bool(parsed), valid);
    if (!parsed)
        return;
    QStringList flat;
    for (const auto &[name, value] : *parsed)
        flat << name << value;
    QCOMPARE(flat, pairs);
}

void TestStylesheetLink::rootElement_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<bool>("stylesheet");
    QTest::addColumn<bool>("packed");

    QTest::newRow("stylesheet") << QByteArray("<?xml version='1.0'?><xsl:stylesheet version='1.0' "
                                              "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>")
                                << true << true << false;
    QTest::newRow("transform, default namespace")
        << QByteArray("<transform xmlns='http://www.w3.org/1999/XSL/Transform' version='1.0'/>") << true << true
        << false;
    QTest::newRow("stylesheet name, no namespace") << QByteArray("<stylesheet/>") << true << false << false;
    QTest::newRow("packed") << QByteArray("<?xml version='1.0'?>\r\n<CompressedData>eJwDAAAAAAE=</CompressedData>")
                            << true << false << true;
    QTest::newRow("packed name in a namespace")
        << QByteArray("<CompressedData xmlns='urn:x'/>") << true << false << false;
    // The root is found before the rest, however broken the rest is.
    QTest::newRow("broken after the root's start tag") << QByteArray("<r><a></b>") << true << false << false;
    QTest::newRow("root past the first chunk")
        << QByteArray("<!--" + QByteArray(20000, 'x') + "--><CompressedData/>") << true << false << true;
    QTest::newRow("external DTD not loaded")
        << QByteArray("<!DOCTYPE r SYSTEM 'http://example.org/none.dtd'><r/>") << true << false << false;
    QTest::newRow("not XML") << QByteArray("plain text") << false << false << false;
    QTest::newRow("empty") << QByteArray() << false << false << false;
    QTest::newRow("no start tag") << QByteArray("<?xml version='1.0'?><!-- only -->") << false << false << false;
}

void TestStylesheetLink::rootElement()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    QFETCH(bool, stylesheet);
    QFETCH(bool, packed);

    const QString path = write(text);
    QVERIFY(!path.isEmpty());
    const std::optional<DocumentProlog> prolog = readDocumentProlog(path);
    QCOMPARE(bool(prolog), readable);
    if (!prolog)
        return;
    QCOMPARE(isStylesheetRoot(*prolog), stylesheet);
    QCOMPARE(isPackedRoot(*prolog), packed);
}

// The web addresses the window tells of without fetching; everything else stays unnamed.
void TestStylesheetLink::namedStylesheet_data()
{
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<QString>("file"); // "@" as above
    QTest::addColumn<QString>("address");

    QTest::newRow("local") << QByteArray("view.xsl") << QStringLiteral("@/sub/view.xsl") << QString();
    QTest::newRow("http") << QByteArray("http://example.org/a/view.xsl") << QString()
                          << QStringLiteral("http://example.org/a/view.xsl");
    QTest::newRow("https, port and query") << QByteArray("https://example.org:8443/view.xsl?v=2") << QString()
                                           << QStringLiteral("https://example.org:8443/view.xsl?v=2");
    QTest::newRow("scheme in capitals") << QByteArray("HTTP://Example.ORG/view.xsl") << QString()
                                        << QStringLiteral("http://example.org/view.xsl");
    QTest::newRow("password not shown") << QByteArray("https://me:secret@example.org/view.xsl") << QString()
                                        << QStringLiteral("https://me@example.org/view.xsl");
    QTest::newRow("escapes shown decoded") << QByteArray("https://example.org/v%C3%B5ti%20a.xsl") << QString()
                                           << QStringLiteral("https://example.org/v\u00f5ti a.xsl");
    QTest::newRow("no host") << QByteArray("http:///view.xsl") << QString() << QString();
    QTest::newRow("fragment") << QByteArray("http://example.org/page#style") << QString() << QString();
    QTest::newRow("ftp") << QByteArray("ftp://example.org/view.xsl") << QString() << QString();
    QTest::newRow("network-path reference") << QByteArray("//example.org/view.xsl") << QString() << QString();
}

void TestStylesheetLink::namedStylesheet()
{
    QFETCH(QByteArray, href);
    QFETCH(QString, file);
    QFETCH(QString, address);

    QVERIFY(m_dir.isValid());
    const QString path = write("<?xml-stylesheet type='text/xsl' href='" + href + "'?><r/>");
    QVERIFY(!path.isEmpty());
    const std::optional<DocumentProlog> read = readDocumentProlog(path);
    QVERIFY(read);
    const std::optional<NamedStylesheet> named = sulvana::namedStylesheet(read->instructions, path);
    QCOMPARE(bool(named), !file.isEmpty() || !address.isEmpty());
    if (!named)
        return;
    QCOMPARE(named->file, QString(file).replace(QStringLiteral("@"), QDir(m_dir.path()).canonicalPath()));
    QCOMPARE(named->address, address);
}

QTEST_GUILESS_MAIN(TestStylesheetLink)
#include "tst_core_stylesheet_link.moc"
