// "Lae XML fail" with "Fail mille avad on pakitud" ticked: packed files unpack beside themselves
// and the carried document is what the window shows; failures reach the error box and keep the
// memo.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/uXMLMain.h"
#include "commands/XmlDocComponent.h"
#include "memo/view/Memo.h"

#include "ZlibFixtures.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <memory>

using namespace sulvana;
using testfixtures::base64Lines;

namespace {

// A zlib stream (windowBits 15) or a gzip stream (31) of data.
QByteArray compressed(const QByteArray &data, int windowBits = 15)
{
    return testfixtures::deflateWith(data, windowBits);
}

QByteArray packed(const QByteArray &payload)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CompressedData>" + payload + "</CompressedData>\r\n";
}

const QByteArray kCarried
    = "<?xml version=\"1.0\"?>\n<arve nr=\"7\">\n\t<rida>\xc3\xb5un</rida>\n\t<rida>pirn</rida>\n</arve>\n";

} // namespace

class TestWindowPacked : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadXml_data();
    void loadXml();
    void outputCreateFailureThenRetry();
    void damagedPayloadPassedAsGood();

private:
    QString path(const QString &name) const { return m_fx.path(name); }

    WindowFixture m_fx;
};

void TestWindowPacked::init()
{
    QVERIFY(m_fx.start()); // "temp.zlb" goes to the current folder
}

void TestWindowPacked::cleanup()
{
    m_fx.stop();
}

enum class Shows { Carried, Itself, Unchanged };

void TestWindowPacked::loadXml_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no such file
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("box"); // empty: none; "Line": the parser's message
    QTest::addColumn<int>("shows"); // Shows
    QTest::addColumn<QString>("holds"); // the file XMLDoc holds afterwards; empty: none
    QTest::addColumn<bool>("workFile"); // "temp.zlb" written

    const QByteArray good = packed(base64Lines(compressed(kCarried)));
    const QString a = QStringLiteral("a.xml");
    const QString at = QStringLiteral("a.xmlt");
    const QString line = QStringLiteral("Line");
    const int carried = int(Shows::Carried);
    const int itself = int(Shows::Itself);
    const int unchanged = int(Shows::Unchanged);

    QTest::newRow("packed file unpacks") << good << true << QString() << carried << at << true;
    QTest::newRow("packed file, box clear: shown as it is") << good << false << QString() << itself << a << false;
    QTest::newRow("plain file passes through")
        << QByteArray("<?xml version=\"1.0\"?>\n<r><t>x</t></r>") << true << QString() << itself << a << false;
    // The root decides, not what comes before it: these were shown as base64.
    const QByteArray root = good.mid(good.indexOf("<CompressedData>"));
    QTest::newRow("packed without a declaration shown as base64") << root << true << QString() << carried << at << true;
    QTest::newRow("packed with a comment first shown as base64")
        << "<?xml version=\"1.0\"?>\n<!-- pakitud -->\n" + root << true << QString() << carried << at << true;
    QTest::newRow("other root passes through")
        << QByteArray("<Data>eJwDAAAAAAE=</Data>") << true << QString() << itself << a << false;
    QTest::newRow("missing name: parse error instead of silence")
        << QByteArray() << true << line << unchanged << QString() << false;

    // Failures after the load keep the packed document in XMLDoc and the old memo text.
    QTest::newRow("gzip payload") << packed(compressed(kCarried, 31).toBase64()) << true << QStringLiteral("Error.")
                                  << unchanged << a << true;
    QTest::newRow("url-safe payload") << packed(compressed(kCarried).toBase64(QByteArray::Base64UrlEncoding)) << true
                                      << QStringLiteral("Error.") << unchanged << a << true;
    QTest::newRow("text interrupted by a comment")
        << packed("eJyz<!-- x -->sQ==") << true << QStringLiteral("Element does not contain a single text node.")
        << unchanged << a << true;

    // No zlib stream at all is a damaged payload, like any other.
    QTest::newRow("empty payload") << packed({}) << true << QStringLiteral("Error.") << unchanged << a << true;

    // The unpacking works; the carried bytes do not parse.
    QTest::newRow("carried file not XML")
        << packed(compressed("just text").toBase64()) << true << line << unchanged << QString() << true;
}

void TestWindowPacked::loadXml()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, ticked);
    QFETCH(QString, box);
    QFETCH(int, shows);
    QFETCH(QString, holds);
    QFETCH(bool, workFile);

    const QString chosen = path(QStringLiteral("a.xml"));
    if (!file.isNull())
        QVERIFY(writeFile(chosen, file));
    QVERIFY(
        writeFile(path(QStringLiteral("a.xmlt")), "stale output of an earlier run, longer than the new one will be"));

    m_fx.win()->mXML->setText(QStringLiteral("keep"));
    m_fx.win()->cbPacked->setChecked(ticked);
    m_fx.answers = { chosen };
    m_fx.win()->bbtnLoadXMLClick();

    if (box.isEmpty()) {
        QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'|')));
    } else {
        QCOMPARE(m_fx.boxes.size(), 1);
        if (box == u"Line")
            QVERIFY2(m_fx.boxes[0].contains(QStringLiteral("\r\nLine")), qPrintable(m_fx.boxes[0]));
        else
            QCOMPARE(m_fx.boxes[0], box);
    }

    switch (Shows(shows)) {
    case Shows::Carried:
        QCOMPARE(readFile(path(QStringLiteral("a.xmlt"))), kCarried);
        QCOMPARE(m_fx.win()->mXML->text(), shownText(path(QStringLiteral("a.xmlt"))));
        QVERIFY(m_fx.win()->mXML->text().contains(QString::fromUtf8("<rida>\xc3\xb5un</rida>")));
        break;
    case Shows::Itself:
        QCOMPARE(m_fx.win()->mXML->text(), shownText(chosen));
        break;
    case Shows::Unchanged:
        QCOMPARE(m_fx.win()->mXML->text(), QStringLiteral("keep"));
        break;
    }

    QCOMPARE(m_fx.win()->XMLDoc.active(), !holds.isEmpty());
    if (!holds.isEmpty())
        QCOMPARE(m_fx.win()->XMLDoc.fileName(), path(holds));
    QCOMPARE(QFile::exists(QStringLiteral("temp.zlb")), workFile);
    if (!file.isNull())
        QCOMPARE(readFile(chosen), file); // the packed file is only read
}

// After the output file could not be created, the next load works once the cause is gone.
void TestWindowPacked::outputCreateFailureThenRetry()
{
    const QString chosen = path(QStringLiteral("a.xml"));
    QVERIFY(writeFile(chosen, packed(base64Lines(compressed(kCarried)))));
    QVERIFY(QDir().mkdir(chosen + u't'));
    m_fx.win()->cbPacked->setChecked(true);
    m_fx.win()->mXML->setText(QStringLiteral("keep"));

    m_fx.answers = { chosen, chosen };
    m_fx.win()->bbtnLoadXMLClick();
    QCOMPARE(
        m_fx.boxes, QStringList { QStringLiteral("Cannot create file \"%1\". Is a directory.").arg(chosen + u't') });
    QCOMPARE(m_fx.win()->mXML->text(), QStringLiteral("keep"));
    QCOMPARE(m_fx.win()->XMLDoc.fileName(), chosen);

    QVERIFY(QDir().rmdir(chosen + u't'));
    m_fx.win()->bbtnLoadXMLClick();
    QCOMPARE(m_fx.boxes.size(), 1);
    QCOMPARE(m_fx.win()->XMLDoc.fileName(), chosen + u't');
    QCOMPARE(m_fx.win()->mXML->text(), shownText(chosen + u't'));
}

// Half of the base64 once unpacked without a word into a short copy over the older one, which the
// window then tried to load. Now the box says "Error.", the memo and the packed document stay,
// and the older copy is as it was; the whole file unpacks over it afterwards.
void TestWindowPacked::damagedPayloadPassedAsGood()
{
    const QString chosen = path(QStringLiteral("a.xml"));
    const QByteArray text = base64Lines(compressed(kCarried.repeated(50)));
    QVERIFY(writeFile(chosen, packed(text.left(text.size() / 2))));
    const QByteArray older = "<?xml version=\"1.0\"?>\n<arve nr=\"6\"/>\n";
    QVERIFY(writeFile(chosen + u't', older));
    m_fx.win()->cbPacked->setChecked(true);
    m_fx.win()->mXML->setText(QStringLiteral("keep"));

    m_fx.answers = { chosen };
    m_fx.win()->bbtnLoadXMLClick();
    QCOMPARE(m_fx.boxes, QStringList { QStringLiteral("Error.") });
    QCOMPARE(m_fx.win()->mXML->text(), QStringLiteral("keep"));
    QCOMPARE(m_fx.win()->XMLDoc.fileName(), chosen);
    QCOMPARE(readFile(chosen + u't'), older);

    const QByteArray whole = packed(base64Lines(compressed(kCarried)));
    QVERIFY(writeFile(chosen, whole));
    m_fx.answers = { chosen };
    m_fx.win()->bbtnLoadXMLClick();
    QCOMPARE(m_fx.boxes.size(), 1);
    QCOMPARE(readFile(chosen + u't'), kCarried);
    QCOMPARE(m_fx.win()->mXML->text(), shownText(chosen + u't'));
}

SULVANA_WINDOW_TEST_MAIN(TestWindowPacked)
#include "tst_window_packed.moc"
