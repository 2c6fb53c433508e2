/*
 * Runs loadXml against one prepared disk state per data row, then hands its outcome to swapIn on
 * an XMLDoc that already holds an active old.xml. The outcome is checked first, because swapIn
 * consumes it, and XMLDoc must still be unchanged at that point. A failure travels inside the
 * outcome and surfaces as an Error from swapIn, which must still leave XMLDoc in the state the row
 * names. The rows share one folder and the same file names, so each begins by clearing what the
 * previous one left.
 */
#include "TestFiles.h"
#include "WorkFolder.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "io/Errors.h"

#include <QDir>
#include <QTest>

using namespace sulvana;

// What "Lae XML fail" hands back, and what swapIn makes of it in an XMLDoc that holds another
// document: the outcome alone must say whether XMLDoc is replaced, by what, and with what failure.
class TestCoreXmlLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void outcome_data();
    void outcome();

private:
    std::optional<WorkFolder> m_dir;
};

void TestCoreXmlLoad::initTestCase()
{
    QVERIFY(m_dir.emplace().isValid()); // the unpacking's work file lands here
}

void TestCoreXmlLoad::cleanupTestCase()
{
    m_dir.reset();
}

// What stands at a.xml when the load starts. OutputIsFolder writes a.xml as a file and also puts a
// folder at a.xmlt, so the unpacked copy has nowhere to go.
enum class Chosen { File, Missing, Folder, OutputIsFolder };
Q_DECLARE_METATYPE(Chosen)

void TestCoreXmlLoad::outcome_data()
{
    QTest::addColumn<Chosen>("chosen");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("packed");
    QTest::addColumn<QString>("holds"); // the file XMLDoc is named after then ("old": left alone)
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("fails");

    const QByteArray plain = "<?xml version=\"1.0\"?>\n<r/>";
    // zlib of "<a>unpacked</a>", base64.
    const QByteArray packedFile = "<?xml version=\"1.0\"?>\n<CompressedData>eJyzSbQrzStITM5OTbHRT7QDACraBTE="
                                  "</CompressedData>";
    const QByteArray damaged = "<?xml version=\"1.0\"?>\n<CompressedData>aGVsbG8=</CompressedData>";
    const QString old = QStringLiteral("old");
    const QString a = QStringLiteral("a.xml");
    const QString at = QStringLiteral("a.xmlt");

    QTest::newRow("not ticked, loaded") << Chosen::File << plain << false << a << true << true << false;
    QTest::newRow("not ticked, no file: XMLDoc left alone")
        << Chosen::Missing << QByteArray() << false << old << true << false << false;
    QTest::newRow("not ticked, a folder: XMLDoc left alone")
        << Chosen::Folder << QByteArray() << false << old << true << false << false;
    // A failure and a replacement together: XMLDoc takes the name a.xml but ends inactive, and
    // swapIn throws.
    QTest::newRow("not ticked, malformed: XMLDoc emptied")
        << Chosen::File << QByteArray("<r>") << false << a << false << false << true;
    QTest::newRow("ticked, not packed: loaded as it is") << Chosen::File << plain << true << a << true << true << false;
    QTest::newRow("ticked, packed: the unpacked copy loaded")
        << Chosen::File << packedFile << true << at << true << true << false;
    QTest::newRow("ticked, no file: XMLDoc emptied")
        << Chosen::Missing << QByteArray() << true << a << false << false << true;
    // Here active and loaded differ: XMLDoc ends active on a.xml, yet the load counts as failed
    // because the unpacking did not succeed.
    QTest::newRow("ticked, unpacked copy cannot be made: the packed document stays")
        << Chosen::OutputIsFolder << packedFile << true << a << true << false << true;
    QTest::newRow("ticked, damaged payload: the packed document stays")
        << Chosen::File << damaged << true << a << true << false << true;
}

void TestCoreXmlLoad::outcome()
{
    QFETCH(Chosen, chosen);
    QFETCH(QByteArray, file);
    QFETCH(bool, packed);
    QFETCH(QString, holds);
    QFETCH(bool, active);
    QFETCH(bool, loaded);
    QFETCH(bool, fails);

    const QString name = m_dir->filePath(QStringLiteral("a.xml"));
    // A file needs remove and a folder needs rmdir, so both are tried and their results ignored.
    // Without this, the folder left by the "a folder" row would block writing a.xml in the next
    // one.
    QFile::remove(name);
    QDir().rmdir(name);
    QFile::remove(name + u't');
    QDir().rmdir(name + u't');
    if (chosen == Chosen::Folder)
        QVERIFY(QDir().mkdir(name));
    if (chosen == Chosen::File || chosen == Chosen::OutputIsFolder)
        QVERIFY(writeFile(name, file));
    if (chosen == Chosen::OutputIsFolder)
        QVERIFY(QDir().mkdir(name + u't'));

    const QString oldName = m_dir->filePath(QStringLiteral("old.xml"));
    QVERIFY(writeFile(oldName, "<old/>"));
    XmlDocComponent xmlDoc(oldName);
    xmlDoc.setActive(true);

    LoadedXml load = loadXml(name, packed, systemWriteCalls(), nullptr, XmlMemoText::WithLoad);
    QCOMPARE(load.loaded, loaded);
    QCOMPARE(bool(load.failure), fails);
    // A document is present exactly when XMLDoc is to be replaced, even if the load failed; the
    // two "left alone" rows carry none.
    QCOMPARE(load.document.has_value(), holds != u"old");
    // Nothing reached XMLDoc before the swap.
    QCOMPARE(xmlDoc.fileName(), oldName);
    QVERIFY(xmlDoc.active());

    bool raised = false;
    // Stays false when swapIn throws, which matches the rows: each one that fails also expects
    // loaded to be false.
    bool swappedLoaded = false;
    try {
        swappedLoaded = swapIn(xmlDoc, std::move(load));
    } catch (const Error &e) {
        raised = true;
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(raised, fails);
    QCOMPARE(swappedLoaded, loaded);
    QCOMPARE(xmlDoc.fileName(), holds == u"old" ? oldName : m_dir->filePath(holds));
    QCOMPARE(xmlDoc.active(), active);
    if (loaded)
        QVERIFY(!xmlMemoText(xmlDoc).isEmpty());
}

QTEST_GUILESS_MAIN(TestCoreXmlLoad)
#include "tst_core_xml_load.moc"
