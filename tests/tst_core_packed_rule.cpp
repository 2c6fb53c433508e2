#include "TestFiles.h"
#include "WorkFolder.h"
#include "commands/DocumentProlog.h"
#include "commands/PackedRule.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"

#include <QDir>
#include <QTest>

using namespace sulvana;

// The two rules that call a file packed, side by side on the same files: the load's (does "Lae
// XML fail" with the box ticked unpack it?) and the command line's (does a file named there tick
// the box?). Both go by the root element; the rows where they still part say why.
class TestCorePackedRule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void bothRules_data();
    void bothRules();

private:
    std::optional<WorkFolder> m_dir;
};

void TestCorePackedRule::initTestCase()
{
    QVERIFY(m_dir.emplace().isValid()); // the load's work file lands here
}

void TestCorePackedRule::cleanupTestCase()
{
    m_dir.reset();
}

void TestCorePackedRule::bothRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("loadUnpacks");
    QTest::addColumn<bool>("commandLineTicks");

    // zlib of "<a>unpacked</a>", base64: what the load unpacks, whatever element holds it.
    const QByteArray p = "eJyzSbQrzStITM5OTbHRT7QDACraBTE=";
    const QByteArray decl = "<?xml version=\"1.0\"?>\n";
    const QByteArray root = "<CompressedData>" + p + "</CompressedData>\n";

    // Where they agree: both ask what the root element is.
    QTest::newRow("declaration, then the root") << decl + root << true << true;
    QTest::newRow("one processing instruction, then the root") << "<?style x?>\n" + root << true << true;
    QTest::newRow("one comment, then the root") << "<!-- x -->\n" + root << true << true;
    QTest::newRow("DOCTYPE before the root") << decl + "<!DOCTYPE CompressedData>\n" + root << true << true;
    // Each loaded as plain XML, its base64 shown, while the load read the second node.
    QTest::newRow("packed without a declaration shown as base64") << root << true << true;
    QTest::newRow("packed with a comment before the root shown as base64")
        << decl + "<!-- x -->" + root << true << true;
    QTest::newRow("packed behind two nodes shown as base64") << "<!-- x --><?style x?>" + root << true << true;
    QTest::newRow("prefixed root: another name to the load, a namespace to the command line")
        << decl + "<p:CompressedData xmlns:p=\"urn:p\">" + p + "</p:CompressedData>" << false << false;
    QTest::newRow("other case") << decl + "<compresseddata>" + p + "</compresseddata>" << false << false;
    // A node of that name that is no root element makes no packed file.
    QTest::newRow("DOCTYPE of that name before another root")
        << decl + "<!DOCTYPE CompressedData>\n<data>" + p + "</data>" << false << false;
    QTest::newRow("processing instruction of that name before another root")
        << decl + "<?CompressedData x?>\n<data>" + p + "</data>" << false << false;
    QTest::newRow("processing instruction of that name after another root") << "<data>" + p
            + "</data><?CompressedData x?>\n" << false << false;
    QTest::newRow("plain document") << decl + "<data>" + p + "</data>" << false << false;

    // Where they part: the load compares the name as written, and has always unpacked such a
    // file; the command line wants no namespace before it ticks the box.
    QTest::newRow("root in a default namespace")
        << decl + "<CompressedData xmlns=\"urn:p\">" + p + "</CompressedData>" << true << false;
}

void TestCorePackedRule::bothRules()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, loadUnpacks);
    QFETCH(bool, commandLineTicks);

    const QString chosen = m_dir->filePath(QStringLiteral("a.xml"));
    QVERIFY(writeFile(chosen, file));
    QFile::remove(chosen + u't');

    const std::optional<DocumentProlog> prolog = readDocumentProlog(chosen);
    QVERIFY(prolog);
    QCOMPARE(isPackedRoot(*prolog), commandLineTicks);

    // Through the load itself, so that the rule is the one it applies to the parsed file.
    XmlDocComponent doc;
    const QString next = unpackIfPacked(doc, chosen);
    QCOMPARE(next != chosen, loadUnpacks);
    if (loadUnpacks)
        QCOMPARE(readFile(next), QByteArray("<a>unpacked</a>"));
}

QTEST_GUILESS_MAIN(TestCorePackedRule)
#include "tst_core_packed_rule.moc"
