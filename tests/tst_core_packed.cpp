#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/Base64.h"
#include "packed/Inflater.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <memory>

using namespace sulvana;

namespace {

struct DeflateEnd {
    void operator()(z_stream *z) const noexcept
    {
        deflateEnd(z);
        delete z;
    }
};

// A deflate stream of data in any wrapper zlib knows (15: zlib, 31: gzip, -15: raw), with an
// optional preset dictionary.
QByteArray deflateWith(const QByteArray &data, int windowBits, const QByteArray &dictionary = {})
{
    std::unique_ptr<z_stream, DeflateEnd> z;
    {
        auto fresh = std::make_unique<z_stream>();
        if (deflateInit2(fresh.get(), 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            qFatal("deflateInit2 failed");
        z.reset(fresh.release());
    }
    if (!dictionary.isEmpty())
        deflateSetDictionary(z.get(), reinterpret_cast<const Bytef *>(dictionary.constData()),
                             uInt(dictionary.size()));
    QByteArray out(qsizetype(deflateBound(z.get(), uLong(data.size()))) + 64, Qt::Uninitialized);
    z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z->avail_in = uInt(data.size());
    z->next_out = reinterpret_cast<Bytef *>(out.data());
    z->avail_out = uInt(out.size());
    if (deflate(z.get(), Z_FINISH) != Z_STREAM_END)
        qFatal("deflate did not finish");
    out.truncate(qsizetype(z->total_out));
    return out;
}

QByteArray compressed(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9)
        != Z_OK)
        qFatal("compress2 failed");
    out.truncate(qsizetype(size));
    return out;
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// Base64 with a line break after every 76 characters.
QByteArray base64Lines(const QByteArray &data, const QByteArray &lineBreak = "\r\n")
{
    const QByteArray text = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); i += 76)
        out += text.mid(i, 76) + lineBreak;
    return out;
}

QByteArray sampleXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raamat>\n";
    for (int i = 0; i < 400; ++i)
        xml += "  <rida nr=\"" + QByteArray::number(i) + "\">Tere, \xc3\xb5un ja \xc3\xa4ike " + QByteArray::number(i * 7919) + "</rida>\n";
    xml += "</raamat>\n";
    return xml;
}

} // namespace

class TestCorePacked : public QObject
{
    Q_OBJECT

private slots:
    void decodeBase64_data();
    void decodeBase64();
    void inflate_data();
    void inflate();
};

void TestCorePacked::decodeBase64_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes");

    // RFC 4648 test vectors.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("Zg==") << QByteArray("f");
    QTest::newRow("fo") << QByteArray("Zm8=") << QByteArray("fo");
    QTest::newRow("foo") << QByteArray("Zm9v") << QByteArray("foo");
    QTest::newRow("foob") << QByteArray("Zm9vYg==") << QByteArray("foob");
    QTest::newRow("fooba") << QByteArray("Zm9vYmE=") << QByteArray("fooba");
    QTest::newRow("foobar") << QByteArray("Zm9vYmFy") << QByteArray("foobar");
    QTest::newRow("high bits") << QByteArray("+/+/") << QByteArray("\xfb\xff\xbf");

    // A final incomplete group; leftover bits are dropped without a check.
    QTest::newRow("three left over") << QByteArray("Zm9vYmF") << QByteArray("fooba");
    QTest::newRow("two left over") << QByteArray("Zm9vYg") << QByteArray("foob");
    QTest::newRow("one left over gives nothing") << QByteArray("Zm9vY") << QByteArray("foo");
    QTest::newRow("single character") << QByteArray("Z") << QByteArray();
    QTest::newRow("nonzero leftover bits") << QByteArray("Zh") << QByteArray("f");
    QTest::newRow("leftover 16 bits") << QByteArray("//8") << QByteArray("\xff\xff");

    // Everything outside the alphabet is skipped, "=" included, and decoding goes on.
    QTest::newRow("= in the middle") << QByteArray("Zm9v=YmFy") << QByteArray("foobar");
    QTest::newRow("= does not stop") << QByteArray("AAA=A") << QByteArray(3, '\0');
    QTest::newRow("padded groups run together") << QByteArray("Zg==Zm8=") << QByteArray("f\x06" "f");
    QTest::newRow("only padding") << QByteArray("====") << QByteArray();
    QTest::newRow("url-safe characters skipped") << QByteArray("Zm9v-_YmFy") << QByteArray("foobar");
    QTest::newRow("url-safe text does not decode") << QByteArray("-_8=") << QByteArray();
    QTest::newRow("blanks tabs and breaks") << QByteArray(" Zm\t9v\r\nYm Fy \n") << QByteArray("foobar");
    QTest::newRow("non-ascii and nul skipped")
        << QByteArray("Zm\xc3\xa9" "9v\x00Ym\xff" "Fy", 14) << QByteArray("foobar");

    // Long texts run through the fast path; breaks land on and off group boundaries.
    const QByteArray data = randomBytes(3000, 1);
    QTest::newRow("long, one line") << data.toBase64() << data;
    QTest::newRow("76-character lines, crlf") << base64Lines(data) << data;
    QTest::newRow("76-character lines, lf") << base64Lines(data, "\n") << data;
    QTest::newRow("76-character lines, no padding")
        << base64Lines(randomBytes(3001, 2)).replace('=', "") << randomBytes(3001, 2);
    const QByteArray plain = randomBytes(60, 3);
    for (int offset = 0; offset <= 24; ++offset) {
        QByteArray text = plain.toBase64();
        text.insert(offset, '\n');
        QTest::addRow("break at offset %d", offset) << text << plain;
    }
}

void TestCorePacked::decodeBase64()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);

    QCOMPARE(sulvana::decodeBase64(text), bytes);

    // The decoder may use all of the bound as scratch space, but never a byte past it.
    const std::size_t bound = base64DecodedBound(std::size_t(text.size()));
    QCOMPARE(bound, std::size_t((text.size() + 3) / 4 * 3));
    QByteArray out(qsizetype(bound) + 32, '\x5a');
    const std::size_t n = sulvana::decodeBase64(text.constData(), std::size_t(text.size()), out.data());
    QCOMPARE(out.left(qsizetype(n)), bytes);
    QCOMPARE(out.mid(qsizetype(bound)), QByteArray(32, '\x5a'));
}

void TestCorePacked::inflate_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("expected"); // what the reads deliver before the end or the error
    QTest::addColumn<bool>("fails");          // "Error" at some read

    const QByteArray xml = sampleXml();
    const QByteArray good = compressed(xml);
    QTest::newRow("zlib stream") << good << xml << false;
    QTest::newRow("empty input") << QByteArray() << QByteArray() << false;
    QTest::newRow("empty carried file") << compressed({}) << QByteArray() << false;
    QTest::newRow("small window") << deflateWith(xml, 9) << xml << false;
    QTest::newRow("large output") << compressed(QByteArray(300000, 'x')) << QByteArray(300000, 'x') << false;
    QTest::newRow("bytes after the end ignored") << good + "trailing garbage" << xml << false;
    QTest::newRow("second stream after the end ignored") << good + compressed("more") << xml << false;

    // Cut short: everything inflatable is delivered, then the reads end quietly.
    const QByteArray cut = good.left(good.size() / 2);
    QByteArray prefix;
    {
        z_stream z{};
        inflateInit(&z);
        QByteArray out(xml.size(), Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(cut.constData()));
        z.avail_in = uInt(cut.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        ::inflate(&z, Z_SYNC_FLUSH);
        prefix = out.left(qsizetype(z.total_out));
        inflateEnd(&z);
    }
    QVERIFY(!prefix.isEmpty() && xml.startsWith(prefix) && prefix.size() < xml.size());
    QTest::newRow("cut short") << cut << prefix << false;
    QTest::newRow("checksum cut off") << good.chopped(4) << xml << false;
    QTest::newRow("header only") << good.left(2) << QByteArray() << false;

    QByteArray badSum = good;
    badSum[badSum.size() - 1] = char(badSum.back() ^ 1);
    QTest::newRow("checksum mismatch") << badSum << QByteArray() << true;
    QByteArray damaged = good;
    damaged[damaged.size() / 3] = char(damaged[damaged.size() / 3] ^ 0x55);
    QTest::newRow("damaged deflate data") << damaged << QByteArray() << true;
    QTest::newRow("gzip") << deflateWith(xml, 31) << QByteArray() << true;
    QTest::newRow("raw deflate") << deflateWith(xml, -15) << QByteArray() << true;
    QTest::newRow("preset dictionary") << deflateWith(xml, 15, "<rida nr=") << QByteArray() << true;
    // CINFO 8 asks for a 64 KB window; the header check itself is right (0x881C % 31 == 0).
    QTest::newRow("window too large") << QByteArray("\x88\x1c", 2) + good.mid(2) << QByteArray() << true;
    QTest::newRow("not compressed at all") << QByteArray("<?xml version=\"1.0\"?><a/>") << QByteArray() << true;
}

void TestCorePacked::inflate()
{
    QFETCH(QByteArray, stream);
    QFETCH(QByteArray, expected);
    QFETCH(bool, fails);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("temp.zlb"));
    saveBytesToFile(path, stream);
    FileStream source = FileStream::openRead(path);
    Inflater inflater(source);

    QByteArray delivered;
    char buffer[1024];
    bool failed = false;
    try {
        for (;;) {
            const std::size_t n = inflater.read(buffer, sizeof buffer);
            if (n == 0)
                break;
            delivered.append(buffer, qsizetype(n));
            // A short read only when the input is used up: the next one ends the reads.
            if (n < sizeof buffer) {
                QCOMPARE(inflater.read(buffer, sizeof buffer), std::size_t(0));
                break;
            }
        }
    } catch (const InflateError &e) {
        QCOMPARE(e.message(), QStringLiteral("Error"));
        failed = true;
        // The failure stays: a later read does not go on with bad data.
        QVERIFY_THROWS_EXCEPTION(InflateError, inflater.read(buffer, sizeof buffer));
    }
    QCOMPARE(failed, fails);
    if (!fails) {
        QCOMPARE(delivered.size(), expected.size());
        QCOMPARE(delivered, expected);
        QCOMPARE(inflater.read(buffer, sizeof buffer), std::size_t(0));
    }
}

QTEST_GUILESS_MAIN(TestCorePacked)
#include "tst_core_packed.moc"
