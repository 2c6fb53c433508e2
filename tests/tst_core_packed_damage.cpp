#include "FailureOf.h"
#include "TestFiles.h"
#include "WorkFolder.h"
#include "WriteFaults.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/Base64.h"
#include "packed/PackedErrors.h"
#include "packed/PayloadUnpacker.h"
#include "packed/Unpack.h"
#include "packed/UnpackedFile.h"
#include "xml/XmlNode.h"

#include "ZlibFixtures.h"

#include <QtTest>

#include <memory>
#include <optional>

using namespace sulvana;
using testfixtures::base64Lines;
using testfixtures::deflateWith;
using testfixtures::packedDocument;
using testfixtures::sampleXml;

// Damaged packed data and zlib bombs: what used to unpack quietly into a short, empty or huge
// copy is refused, and an older unpacked copy stays as it was.

namespace {

QByteArray zlibStream(const QByteArray &data)
{
    return deflateWith(data, 15);
}

const QByteArray kOlderCopy = "the unpacked copy of an earlier run";

// The new files an unpacking writes its copy to before putting it in place.
QStringList unpackLeftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".unpack-"));
}

} // namespace

class TestCorePackedDamage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void base64OutsideTheAlphabetPassedAsGood_data();
    void base64OutsideTheAlphabetPassedAsGood();
    void damagedPayloadPassedAsGood_data();
    void damagedPayloadPassedAsGood();
    void zlibBombFillsTheDisk_data();
    void zlibBombFillsTheDisk();
    void zlibBombBoundKeepsRepetitiveDocument();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::optional<WorkFolder> m_dir;
};

// "temp.zlb" goes to the current folder: every case runs inside a folder of its own.
void TestCorePackedDamage::init()
{
    QVERIFY(m_dir.emplace().isValid());
}

void TestCorePackedDamage::cleanup()
{
    m_dir.reset();
}

// White space between the groups is what packed files hold (76-character lines, CR LF or LF, an
// indented CDATA section); anything else outside the alphabet is damage, as is padding that RFC
// 4648 does not allow.
void TestCorePackedDamage::base64OutsideTheAlphabetPassedAsGood_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes"); // null: damage

    const QByteArray damage;
    QTest::newRow("padding, two characters") << QByteArray("Zg==") << QByteArray("f");
    QTest::newRow("padding, three characters") << QByteArray("Zm8=") << QByteArray("fo");
    QTest::newRow("padding split by a line break") << QByteArray("Zg=\r\n=\r\n") << QByteArray("f");
    QTest::newRow("blanks around the padding") << QByteArray(" Zm8 = \n") << QByteArray("fo");
    QTest::newRow("tabs and blank lines between groups") << QByteArray("\tZm9v\n\n\tYmFy\r\n") << QByteArray("foobar");
    QTest::newRow("lone CR between groups") << QByteArray("Zm9v\rYmFy\r") << QByteArray("foobar");
    QTest::newRow("only white space") << QByteArray(" \t\r\n") << QByteArray("");

    QTest::newRow("= in the middle") << QByteArray("Zm9v=YmFy") << damage;
    QTest::newRow("data after the padding") << QByteArray("Zg==Zm8=") << damage;
    QTest::newRow("one character after =") << QByteArray("AAA=A") << damage;
    QTest::newRow("only padding") << QByteArray("====") << damage;
    QTest::newRow("padding after one character") << QByteArray("Z===") << damage;
    QTest::newRow("padding after a whole group") << QByteArray("Zm9v=") << damage;
    QTest::newRow("padding that does not fill the group") << QByteArray("Zg=") << damage;
    QTest::newRow("more padding than the group takes") << QByteArray("Zg===") << damage;
    QTest::newRow("lone final character") << QByteArray("Zm9vY") << damage;
    QTest::newRow("single character") << QByteArray("Z") << damage;
    QTest::newRow("url-safe characters") << QByteArray("Zm9v-_YmFy") << damage;
    QTest::newRow("url-safe text") << QByteArray("-_8=") << damage;
    QTest::newRow("non-ASCII") << QByteArray("Zm\xc3\xa9"
                                             "9vYmFy")
                               << damage;
    QTest::newRow("nul") << QByteArray("Zm9v\0YmFy", 9) << damage;
    QTest::newRow("form feed is no XML white space") << QByteArray("Zm9v\fYmFy") << damage;
    QTest::newRow("what entities stand for") << QByteArray("Zm9v&<>\"'YmFy") << damage;

    // Long texts go through the fast path; damage far in, and in the last group.
    QByteArray data(6000, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 131 + i / 7);
    const QByteArray text = data.toBase64();
    QTest::newRow("long text") << text << data;
    QTest::newRow("long text, damage far in") << QByteArray(text).insert(5001, '-') << damage;
    QTest::newRow("long text, damage in the last group") << QByteArray(text).insert(text.size() - 2, '.') << damage;
    QTest::newRow("long text, padding far in") << QByteArray(text).insert(4000, "==") << damage;
}

void TestCorePackedDamage::base64OutsideTheAlphabetPassedAsGood()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);

    const auto decoded = [&]() -> std::optional<QByteArray> {
        try {
            return sulvana::decodeBase64(QByteArrayView(text));
        } catch (const InflateError &e) {
            [&] { QCOMPARE(e.message(), QStringLiteral("Error")); }();
            return std::nullopt;
        }
    };
    const std::optional<QByteArray> expected = bytes.isNull() ? std::nullopt : std::optional<QByteArray>(bytes);
    QCOMPARE(decoded(), expected);

    QByteArray inPlace = text;
    QCOMPARE(failureOf([&] {
        sulvana::decodeBase64(inPlace.data(), std::size_t(inPlace.size()), inPlace.data());
    }).has_value(),
        bytes.isNull());

    // In pieces, as the parser hands the text over: the damage is kept to the end, whatever
    // piece it came in, and appending never raises.
    for (const qsizetype piece : { 1, 3, 17 }) {
        Base64Stream stream;
        for (qsizetype i = 0; i < text.size(); i += piece)
            stream.append(text.constData() + i, std::size_t(qMin(piece, text.size() - i)));
        if (bytes.isNull()) {
            QVERIFY_THROWS_EXCEPTION(InflateError, stream.take());
        } else {
            QCOMPARE(stream.take(), bytes);
        }
    }
}

// Each of these once unpacked with no message into a short or empty copy. Now the unpacking says
// "Error", as for any damaged stream; the packed document stays loaded, an older copy stays as
// it was, and "temp.zlb" holds what the payload decoded to (empty when it is no base64).
void TestCorePackedDamage::damagedPayloadPassedAsGood_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("workFile");

    const QByteArray stream = zlibStream(sampleXml());
    const QByteArray text = base64Lines(stream);
    const QByteArray oneLine = stream.toBase64();

    // Half of the base64: on a line's end, and inside a group (a lone last character is no
    // base64; two more decode to a stream cut short).
    const qsizetype halfLines = text.indexOf("\r\n", text.size() / 2) + 2;
    const qsizetype half = oneLine.size() / 2 / 4 * 4;
    QTest::newRow("half of the base64 lines")
        << packedDocument(text.left(halfLines)) << QByteArray::fromBase64(text.left(halfLines));
    QTest::newRow("half of the base64, a lone character after")
        << packedDocument(oneLine.left(half + 1)) << QByteArray();
    QTest::newRow("half of the base64, two characters after")
        << packedDocument(oneLine.left(half + 2)) << QByteArray::fromBase64(oneLine.left(half + 2));

    QTest::newRow("zlib stream cut before its checksum")
        << packedDocument(base64Lines(stream.chopped(4))) << stream.chopped(4);
    QTest::newRow("zlib stream cut inside its checksum")
        << packedDocument(base64Lines(stream.chopped(1))) << stream.chopped(1);
    QTest::newRow("zlib header only") << packedDocument(stream.left(2).toBase64()) << stream.left(2);

    QTest::newRow("empty payload") << packedDocument({}) << QByteArray();
    QTest::newRow("empty element") << QByteArray("<?xml version=\"1.0\"?><CompressedData/>") << QByteArray();
    QTest::newRow("white-space payload") << packedDocument("\r\n  \t\r\n") << QByteArray();

    QTest::newRow("url-safe base64") << packedDocument(stream.toBase64(QByteArray::Base64UrlEncoding)) << QByteArray();
    QTest::newRow("non-ASCII characters among the groups")
        << packedDocument(oneLine.left(41) + "\xc3\xb5\xc3\xa4" + oneLine.mid(41)) << QByteArray();
    QTest::newRow("predefined entities among the groups")
        << packedDocument(oneLine.left(40) + "&amp;&lt;&gt;&quot;&apos;" + oneLine.mid(40)) << QByteArray();
    QTest::newRow("non-ASCII character of an ISO-8859-1 document") << packedDocument(
        oneLine.left(41) + "\xf5" + oneLine.mid(41), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n")
                                                                   << QByteArray();
    QTest::newRow("padding in the middle") << packedDocument(oneLine.left(40) + "=" + oneLine.mid(40)) << QByteArray();
    QTest::newRow("base64 after the padding") << packedDocument("Zg==\r\n" + text) << QByteArray();
    QTest::newRow("CDATA with a character outside the alphabet")
        << packedDocument("<![CDATA[" + oneLine.left(40) + "." + oneLine.mid(40) + "]]>") << QByteArray();
}

void TestCorePackedDamage::damagedPayloadPassedAsGood()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, workFile);

    const QString chosen = path(QStringLiteral("a.xml"));
    const QString output = chosen + u't';
    QVERIFY(writeFile(chosen, file));

    // The payload decoded as the parser reads it, then the payload of the document parsed whole
    // (the way a payload through entities goes): the same message and files.
    for (const bool whole : { false, true }) {
        QVERIFY(writeFile(output, kOlderCopy));
        QVERIFY(writeFile(QStringLiteral("temp.zlb"), "stale"));
        XmlDocComponent doc;
        std::optional<QString> failure;
        if (whole) {
            doc.setFileName(chosen);
            doc.setActive(true);
            failure = failureOf([&] { unpackPayload(chosen, [&] { return doc.documentElement().elementText(); }); });
        } else {
            failure = failureOf([&] { unpackIfPacked(doc, chosen); });
            QVERIFY(doc.active());
            QCOMPARE(doc.fileName(), chosen);
        }
        QCOMPARE(failure, std::optional<QString>(QStringLiteral("Error")));
        QCOMPARE(readFile(output), kOlderCopy);
        QCOMPARE(unpackLeftovers(m_dir->path()), QStringList());
        QCOMPARE(readFile(QStringLiteral("temp.zlb")), workFile);
        QCOMPARE(readFile(chosen), file);
    }

    // Without an older copy, none is made.
    QVERIFY(QFile::remove(output));
    XmlDocComponent doc;
    QVERIFY(failureOf([&] { swapIn(doc, loadXml(chosen, true)); }).has_value());
    QVERIFY(!QFileInfo::exists(output));
    QCOMPARE(unpackLeftovers(m_dir->path()), QStringList());
}

// A small packed file that unpacks to a great deal: the copy is refused past its bound (the
// larger of ratio times the zlib stream and the floor) or where the disk would keep less than
// its reserve, and a partial copy never stays. Small bounds stand in for the program's.
void TestCorePackedDamage::zlibBombFillsTheDisk_data()
{
    QTest::addColumn<QByteArray>("carried");
    QTest::addColumn<quint64>("ratio");
    QTest::addColumn<quint64>("floor");
    QTest::addColumn<quint64>("reserveMost"); // with reservePercent 100
    QTest::addColumn<qint64>("diskRoom"); // -1: the real disk
    QTest::addColumn<QString>("message"); // %1: the output's full path; empty: unpacked

    const QString cannot = QStringLiteral("Cannot create file \"%1\". ");
    const QByteArray zeros(8 << 20, '\0');
    const quint64 bombStream = quint64(zlibStream(zeros).size());
    const quint64 kMiB = 1 << 20;

    QTest::newRow("deflate's ratio over the ratio")
        << zeros << quint64(1000) << kMiB << quint64(0) << qint64(-1)
        << cannot + QStringLiteral("The unpacked data would exceed %1 MiB").arg(bombStream * 1000 / kMiB);
    QTest::newRow("below the floor any ratio passes")
        << zeros << quint64(1000) << quint64(16) * kMiB << quint64(0) << qint64(-1) << QString();
    QTest::newRow("over the floor at a ratio of 1")
        << sampleXml() << quint64(1) << quint64(4096) << quint64(0) << qint64(-1)
        << cannot + QStringLiteral("The unpacked data would exceed 4096 bytes");
    QTest::newRow("just within the floor")
        << sampleXml() << quint64(1) << quint64(sampleXml().size()) << quint64(0) << qint64(-1) << QString();

    // The disk double says how much room is left; "temp.zlb" takes its share first.
    const QByteArray text = sampleXml(40000); // about 2 MB
    QTest::newRow("the disk's reserve") << text << quint64(1000) << quint64(64) * kMiB << kMiB << qint64(2 * kMiB)
                                        << cannot
            + QStringLiteral("Unpacking would leave less than 1 MiB free on its disk");
    QTest::newRow("room beyond the reserve")
        << text << quint64(1000) << quint64(64) * kMiB << kMiB << qint64(4 * kMiB) << QString();
    QTest::newRow("no reserve: the disk fills") << text << quint64(1000) << quint64(64) * kMiB << quint64(0)
                                                << qint64(kMiB) << QStringLiteral("Stream write error");
}

void TestCorePackedDamage::zlibBombFillsTheDisk()
{
    QFETCH(QByteArray, carried);
    QFETCH(quint64, ratio);
    QFETCH(quint64, floor);
    QFETCH(quint64, reserveMost);
    QFETCH(qint64, diskRoom);
    QFETCH(QString, message);

    UnpackBound bound;
    bound.ratio = ratio;
    bound.floor = floor;
    bound.reservePercent = 100;
    bound.reserveMost = reserveMost;
    const QString chosen = path(QStringLiteral("a.xml"));
    const QString output = chosen + u't';
    const QByteArray stream = zlibStream(carried);
    const QByteArray text = base64Lines(stream);
    QVERIFY(writeFile(chosen, packedDocument(text)));

    // Decoded in pieces as the parser hands them over, and decoded from the whole payload.
    for (const bool whole : { false, true }) {
        QVERIFY(writeFile(output, kOlderCopy));
        std::unique_ptr<WriteCalls> calls = std::make_unique<WriteCalls>();
        if (diskRoom >= 0)
            calls = std::make_unique<FullDisk>(std::size_t(diskRoom));
        const std::optional<QString> failure = failureOf([&] {
            if (whole) {
                unpackPayload(
                    chosen, [&] { return text; }, *calls, bound);
            } else {
                PayloadUnpacker unpacker(std::size_t(text.size()));
                for (qsizetype i = 0; i < text.size(); i += 4000)
                    unpacker.append(text.constData() + i, std::size_t(qMin<qsizetype>(4000, text.size() - i)));
                unpacker.unpack(chosen, *calls, bound);
            }
        });
        QCOMPARE(unpackLeftovers(m_dir->path()), QStringList());
        QCOMPARE(readFile(QStringLiteral("temp.zlb")), stream);
        if (message.isEmpty()) {
            QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
            QCOMPARE(readFile(output), carried);
        } else {
            QCOMPARE(failure, std::optional<QString>(message.arg(fullPath(output))));
            QCOMPARE(readFile(output), kOlderCopy);
        }
    }
}

// Text that compresses as well as XML ever does (the same record over and over, about 400 times)
// passes the program's bound, and passes the ratio alone too, without the floor's help.
void TestCorePackedDamage::zlibBombBoundKeepsRepetitiveDocument()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raamat>\n";
    xml += QByteArray("  <rida nr=\"1\">Tere, \xc3\xb5un ja \xc3\xa4ike</rida>\n").repeated(120000);
    xml += "</raamat>\n";
    const QByteArray stream = zlibStream(xml);
    QVERIFY2(xml.size() > 4 * 1000 * 1000 && xml.size() / stream.size() > 300,
        qPrintable(QStringLiteral("%1 bytes at a ratio of %2").arg(xml.size()).arg(xml.size() / stream.size())));

    const QString chosen = path(QStringLiteral("kordub.xml"));
    QVERIFY(writeFile(chosen, packedDocument(base64Lines(stream))));
    XmlDocComponent doc;
    QVERIFY(swapIn(doc, loadXml(chosen, true)));
    QCOMPARE(readFile(chosen + u't'), xml);

    UnpackBound ratioAlone;
    ratioAlone.floor = 0;
    QCOMPARE(unpackPayload(
                 chosen, [&] { return base64Lines(stream); }, systemWriteCalls(), ratioAlone),
        chosen + u't');
    QCOMPARE(readFile(chosen + u't'), xml);
}

QTEST_GUILESS_MAIN(TestCorePackedDamage)
#include "tst_core_packed_damage.moc"
