/*
 * Runs the unpacking of packed XML files through Qt Test, from single functions up to whole files
 * on disk. Data slots fill tables with input, expected bytes and expected errors, and the slot
 * named after each table checks one row. The lower tests take base64 text and zlib streams alone;
 * the later ones write a packed file, call unpackIfPacked and compare the work file "temp.zlb",
 * the output named after the input plus "t", and the component's state. Expected streams are built
 * here with zlib itself, so results are checked against an independent source. Rows share nothing
 * but the folder held in m_dir, which is renewed for each of them, and bare file names rely on it
 * being the current folder.
 */
#include "CaseFolders.h"
#include "TestFiles.h"
#include "WorkFolder.h"
#include "WriteFaults.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "packed/Base64.h"
#include "packed/Inflater.h"
#include "packed/PackedErrors.h"
#include "packed/PayloadUnpacker.h"
#include "packed/Unpack.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"
#include "xml/XmlNode.h"

#include "ZlibFixtures.h"

#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

#include <memory>
#include <unistd.h>

using namespace sulvana;
using testfixtures::base64Lines;
using testfixtures::deflateWith;
using testfixtures::packedDocument;
using testfixtures::sampleXml;

namespace {

// Deleter for a stream that inflateInit has accepted. inflateEnd has to come first, as it frees
// zlib's inner state through the struct that is then deleted. A stream whose initialisation failed
// must not be handed to it.
struct InflateEnd {
    void operator()(z_stream *z) const noexcept
    {
        inflateEnd(z);
        delete z;
    }
};

// Makes a complete zlib stream at level 9. Empty data gives a short but valid stream, not an empty
// array, and tests depend on that difference.
QByteArray compressed(const QByteArray &data)
{
    // Passed in as the room available and overwritten with the bytes really used. compressBound is
    // the worst case, so compress2 cannot run out of space, and truncate then cuts the unused tail
    // away.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
            uLong(data.size()), 9)
        != Z_OK)
        qFatal("compress2 failed");
    out.truncate(qsizetype(size));
    return out;
}

// The same size and seed give the same bytes, so a row may call this twice, once for the input and
// once for the expected result. Such bytes hardly compress, which keeps the streams made from them
// about as long as the data.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator gen(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// How a failed unpacking is set up beyond the packed file's own content.
enum class Setup {
    None,
    MissingFile,
    WorkFileIsFolder,
    WorkFileIsFull, // the disk is full when "temp.zlb" is written
    OutputIsFolder,
    OutputIsFull, // the disk fills up after "temp.zlb", under a.xmlt
    OutputFolderReadOnly, // the packed file lies in a folder we may not write to
    ChosenIsWorkFile, // the packed file itself is "temp.zlb" in the current folder
    WorkFileLinksToChosen,
};

// The error a failing row expects, one value for each exception type that kindOf can tell apart. A
// new type needs both a value here and a test there.
enum class Kind { Parse, Doc, Io, Create, Write, Inflate, Bound };

// Tries the types in turn and takes the first cast that succeeds. Should one of these types derive
// from another in the list, the derived one has to be tested first. An exception of none of them
// ends the whole run, not just the row.
Kind kindOf(const Error &e)
{
    if (dynamic_cast<const ParseError *>(&e))
        return Kind::Parse;
    if (dynamic_cast<const DocError *>(&e))
        return Kind::Doc;
    if (dynamic_cast<const IoError *>(&e))
        return Kind::Io;
    if (dynamic_cast<const FileCreateError *>(&e))
        return Kind::Create;
    if (dynamic_cast<const StreamWriteError *>(&e))
        return Kind::Write;
    if (dynamic_cast<const InflateError *>(&e))
        return Kind::Inflate;
    if (dynamic_cast<const UnpackBoundError *>(&e))
        return Kind::Bound;
    qFatal("unexpected exception type");
}

} // namespace

// Table cells are stored by meta type, and addColumn and QFETCH use these two enums as column
// types. The macros have to stand at global scope, after the enums are defined.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Kind)

class TestCorePacked : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each data row, not just once for each slot, so a
    // row finds no files from the one before.
    void init();
    void cleanup();

    // A slot ending in _data is run first to fill the table; the slot of the same name without the
    // ending then runs once for each row. Renaming one of a pair without the other breaks the link
    // silently.
    void decodeBase64_data();
    void decodeBase64();
    void inflate_data();
    void inflate();

    void markerTest_data();
    void markerTest();
    void unpack_data();
    void unpack();
    void unpackCase_data();
    void unpackCase();
    void unpackFailure_data();
    void unpackFailure();
    void zipBombStreamsToDisk();
    void payloadUnpacker_data();
    void payloadUnpacker();

private:
    // Gives a name inside the row's folder. "temp.zlb" is mostly used without it, because that
    // name has to resolve against the current folder, just as it does in the unpacking.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Optional, so that init can build a new folder and cleanup can destroy it while the test
    // object itself lives on through all the rows.
    std::optional<WorkFolder> m_dir;
};

// "temp.zlb" goes to the current folder: every case runs inside a folder of its own.
void TestCorePacked::init()
{
    QVERIFY(m_dir.emplace().isValid());
}

void TestCorePacked::cleanup()
{
    // The read-only case takes the write permission from "ro", and a file in a folder without it
    // cannot be deleted. Restoring it before the reset lets the folder go even if the row stopped
    // halfway. In the other rows "ro" does not exist and the failed call has no effect.
    QFile::setPermissions(path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_dir.reset();
}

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
    // Both characters outside letters and digits: the values 62, 63, 62, 63 are the bits 111110
    // 111111 111110 111111, regrouped as 0xFB 0xFF 0xBF.
    QTest::newRow("high bits") << QByteArray("+/+/") << QByteArray("\xfb\xff\xbf");

    // A final incomplete group without its padding; leftover bits are dropped without a check.
    QTest::newRow("three left over") << QByteArray("Zm9vYmF") << QByteArray("fooba");
    // Two characters carry 12 bits: one full byte comes out and the last 4 bits are dropped.
    QTest::newRow("two left over") << QByteArray("Zm9vYg") << QByteArray("foob");
    // "Z" is 25 and "h" is 33, so the bits are 011001 100001. The first eight give 0x66, "f"; the
    // remaining 0001 is ignored, although a proper encoder would have written "Zg" with zeros
    // there.
    QTest::newRow("nonzero leftover bits") << QByteArray("Zh") << QByteArray("f");
    QTest::newRow("leftover 16 bits") << QByteArray("//8") << QByteArray("\xff\xff");

    // White space is skipped wherever it stands (what lies outside the alphabet otherwise is
    // in tst_core_packed_damage).
    QTest::newRow("blanks tabs and breaks") << QByteArray(" Zm\t9v\r\nYm Fy \n") << QByteArray("foobar");

    // Long texts run through the fast path; breaks land on and off group boundaries.
    const QByteArray data = randomBytes(3000, 1);
    QTest::newRow("long, one line") << data.toBase64() << data;
    QTest::newRow("76-character lines, crlf") << base64Lines(data) << data;
    QTest::newRow("76-character lines, lf") << base64Lines(data, "\n") << data;
    QTest::newRow("76-character lines, no padding")
        << base64Lines(randomBytes(3001, 2)).replace('=', "") << randomBytes(3001, 2);
    // 60 bytes encode to 80 characters without padding. Offsets 0 to 24 put the break at each of
    // the four positions within a group, over six groups, and at the boundary after them.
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

    // The test slot has the same name and hides the library function inside this class, so the
    // namespace has to be spelled out.
    QCOMPARE(sulvana::decodeBase64(text), bytes);

    // The decoder may use all of the bound as scratch space, but never a byte past it.
    const std::size_t bound = base64DecodedBound(std::size_t(text.size()));
    // Whole groups rounded up, three bytes for each. The 6 characters of "Zm9vYg" give (6 + 3) / 4
    // * 3 = 6, though only 4 bytes are decoded; empty text gives 0.
    QCOMPARE(bound, std::size_t((text.size() + 3) / 4 * 3));
    // The 32 extra bytes are a guard zone filled with a known value. A write past the bound
    // changes one of them and shows up when they are compared below.
    QByteArray out(qsizetype(bound) + 32, '\x5a');
    const std::size_t n = sulvana::decodeBase64(text.constData(), std::size_t(text.size()), out.data());
    QCOMPARE(out.left(qsizetype(n)), bytes);
    QCOMPARE(out.mid(qsizetype(bound)), QByteArray(32, '\x5a'));

    // In place, as the unpacking decodes its payload.
    QByteArray inPlace = text;
    // Holds only as long as the decoder does not write over characters it has yet to read. The
    // non-const data() detaches the copy first, so text keeps its characters for the checks that
    // follow.
    const std::size_t m = sulvana::decodeBase64(inPlace.data(), std::size_t(inPlace.size()), inPlace.data());
    QCOMPARE(inPlace.left(qsizetype(m)), bytes);

    // In pieces, as a parser hands the text over: a group may be cut anywhere.
    const auto inPieces = [&](qsizetype piece, bool reserve) {
        // A new stream for each call, since take() ends the decoding. The reserve call is
        // optional: with or without it the result has to be the same. The last piece is shortened
        // to what is left of the text.
        Base64Stream stream;
        if (reserve)
            stream.reserve(std::size_t(text.size()));
        for (qsizetype i = 0; i < text.size(); i += piece)
            stream.append(text.constData() + i, std::size_t(qMin(piece, text.size() - i)));
        return stream.take();
    };
    // The small and odd sizes cut groups at changing places, 16 keeps to group boundaries where
    // the text has no white space, and 4093 passes the 4000 characters of the long one-line row in
    // a single call.
    for (const qsizetype piece : { 1, 2, 3, 5, 7, 16, 17, 4093 }) {
        QCOMPARE(inPieces(piece, false), bytes);
        QCOMPARE(inPieces(piece, true), bytes);
    }
    // Exactly one cut, at each place in the first 40 characters. With the cut at 0, or at the end
    // of a short text, one of the two calls gets zero characters, which must change nothing.
    for (qsizetype cut = 0; cut <= qMin<qsizetype>(text.size(), 40); ++cut) {
        Base64Stream stream;
        stream.append(text.constData(), std::size_t(cut));
        stream.append(text.constData() + cut, std::size_t(text.size() - cut));
        QCOMPARE(stream.take(), bytes);
    }
}

void TestCorePacked::inflate_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArray>("expected"); // what the reads deliver before the end or the error
    QTest::addColumn<bool>("fails"); // "Error" at some read

    const QByteArray xml = sampleXml();
    const QByteArray good = compressed(xml);
    QTest::newRow("zlib stream") << good << xml << false;
    QTest::newRow("empty input") << QByteArray() << QByteArray() << true;
    // A stream that carries zero bytes is a success with empty output, while no input at all, in
    // the row above, is an error. The two must not be confused.
    QTest::newRow("empty carried file") << compressed({}) << QByteArray() << false;
    // The number follows zlib's window-bits convention: 9 is the smallest window, and further down
    // 31 stands for a gzip wrapper and -15 for deflate data without any wrapper.
    QTest::newRow("small window") << deflateWith(xml, 9) << xml << false;
    // A tiny input that fills many reads. With the 1024-byte buffer of the test it takes 292 full
    // reads and one of 992 bytes, so output has to keep coming after the input is used up.
    QTest::newRow("large output") << compressed(QByteArray(300000, 'x')) << QByteArray(300000, 'x') << false;
    QTest::newRow("bytes after the end ignored") << good + "trailing garbage" << xml << false;
    QTest::newRow("second stream after the end ignored") << good + compressed("more") << xml << false;

    // Cut short: everything inflatable is delivered, then "Error".
    const QByteArray cut = good.left(good.size() / 2);
    QByteArray prefix;
    {
        std::unique_ptr<z_stream, InflateEnd> z;
        {
            // Held by a plain pointer until inflateInit has succeeded, because QCOMPARE leaves the
            // function on failure and InflateEnd may only see an initialised stream.
            auto fresh = std::make_unique<z_stream>();
            QCOMPARE(inflateInit(fresh.get()), Z_OK);
            z.reset(fresh.release());
        }
        QByteArray out(xml.size(), Qt::Uninitialized);
        // zlib declares its input pointer without const but only reads from it, so the cast does
        // not endanger the shared bytes of cut.
        z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(cut.constData()));
        z->avail_in = uInt(cut.size());
        z->next_out = reinterpret_cast<Bytef *>(out.data());
        // There is room for the whole document, so one call can deliver all that the cut input
        // holds. Its return code is not needed: total_out tells how much came out.
        z->avail_out = uInt(out.size());
        ::inflate(z.get(), Z_SYNC_FLUSH);
        prefix = out.left(qsizetype(z->total_out));
    }
    // Makes sure that the cut row means something: half the stream has to yield some of the
    // document, correctly, but not all of it.
    QVERIFY(!prefix.isEmpty() && xml.startsWith(prefix) && prefix.size() < xml.size());
    QTest::newRow("cut short") << cut << prefix << true;
    // A zlib stream ends with a 4-byte Adler-32 checksum. Without it all the data can be inflated,
    // but the end of the stream is never reached, and that counts as a failure.
    QTest::newRow("checksum cut off") << good.chopped(4) << xml << true;
    QTest::newRow("header only") << good.left(2) << QByteArray() << true;

    QByteArray badSum = good;
    // Flips one bit in the last checksum byte. The deflate data stays valid, so the error can only
    // appear once everything has been inflated.
    badSum[badSum.size() - 1] = char(badSum.back() ^ 1);
    QTest::newRow("checksum mismatch") << badSum << QByteArray() << true;
    QByteArray damaged = good;
    damaged[damaged.size() / 3] = char(damaged[damaged.size() / 3] ^ 0x55);
    QTest::newRow("damaged deflate data") << damaged << QByteArray() << true;
    QTest::newRow("gzip") << deflateWith(xml, 31) << QByteArray() << true;
    QTest::newRow("raw deflate") << deflateWith(xml, -15) << QByteArray() << true;
    // The stream's header announces a dictionary that the reader would have to supply. Inflater
    // gets none, so it fails before any output.
    QTest::newRow("preset dictionary") << deflateWith(xml, 15, "<rida nr=") << QByteArray() << true;
    // CINFO 8 asks for a 64 KB window; the header check itself is right (0x881C % 31 == 0).
    QTest::newRow("window too large") << QByteArray("\x88\x1c", 2) + good.mid(2) << QByteArray() << true;
    // "<?" is read as the header 0x3C3F. Its low four bits in the first byte are 12 where deflate
    // is 8, and 15423 % 31 is 16 where it has to be 0.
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
        // Ends in one of three ways: a read of 0 bytes, a short read followed by one of 0 bytes,
        // or an InflateError. The first two are success.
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
    // The bytes are compared for streams that inflate to their end; for a failing row the error
    // and its persistence are what counts. The size goes first, so a wrong length is reported as
    // two plain numbers.
    if (!fails) {
        QCOMPARE(delivered.size(), expected.size());
        QCOMPARE(delivered, expected);
        // The end is lasting too: reading on after it gives 0 again and does not throw.
        QCOMPARE(inflater.read(buffer, sizeof buffer), std::size_t(0));
    }
}

void TestCorePacked::markerTest_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("packed");

    const QByteArray payload = base64Lines(compressed(sampleXml()));
    const QByteArray body = "<CompressedData>" + payload + "</CompressedData>\n";
    const QByteArray decl = "<?xml version=\"1.0\"?>\n";

    QTest::newRow("declaration then CompressedData") << decl + body << true;
    QTest::newRow("white space between makes no node") << decl + "\n  \n" + body << true;
    QTest::newRow("declaration naming an encoding") << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body << true;
    // The root element decides, whatever comes before or after it.
    QTest::newRow("root only") << body << true;
    QTest::newRow("comment between declaration and root") << decl + "<!-- x -->" + body << true;
    QTest::newRow("one comment before root, no declaration") << "<!-- x -->\n" + body << true;
    QTest::newRow("processing instruction before root") << "<?style x?>\n" + body << true;
    QTest::newRow("two nodes before root") << "<!-- x --><?style x?>" + body << true;
    // The name is compared as written, prefix included. This root is therefore not a packed file,
    // while a default namespace, as in the next row, leaves the written name alone and makes no
    // difference.
    QTest::newRow("prefixed name") << decl + "<p:CompressedData xmlns:p=\"urn:p\">" + payload + "</p:CompressedData>"
                                   << false;
    QTest::newRow("namespace without prefix")
        << decl + "<CompressedData xmlns=\"urn:p\">" + payload + "</CompressedData>" << true;
    // The comparison is case-sensitive.
    QTest::newRow("other case") << decl + "<compresseddata>" + payload + "</compresseddata>" << false;
    QTest::newRow("other root name") << decl + "<data>" + payload + "</data>" << false;
    QTest::newRow("comment reading CompressedData") << decl + "<!--CompressedData-->" + body << true;
    // A node of that name that is not the root makes no packed file.
    QTest::newRow("DOCTYPE named CompressedData before another root")
        << decl + "<!DOCTYPE CompressedData>\n<data>" + payload + "</data>" << false;
    QTest::newRow("processing instruction named CompressedData")
        << decl + "<?CompressedData x?>\n<data>" + payload + "</data>" << false;
    QTest::newRow("DOCTYPE of another name, no declaration") << "<!DOCTYPE other>\n" + body << true;
    QTest::newRow("root first, processing instruction named CompressedData after it") << body + "<?CompressedData x?>\n"
                                                                                      << true;
    QTest::newRow("root first, comment after it") << body + "<!-- x -->\n" << true;
}

void TestCorePacked::markerTest()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, packed);

    const QString chosen = path(QStringLiteral("a.xml"));
    saveBytesToFile(chosen, file);
    XmlDocComponent doc;
    // The result is the file to load next: the output "a.xmlt" for a packed "a.xml", or the given
    // name itself when nothing had to be unpacked.
    const QString next = unpackIfPacked(doc, chosen);

    QCOMPARE(doc.fileName(), chosen);
    if (packed) {
        QCOMPARE(next, chosen + u't');
        QCOMPARE(readFile(next), sampleXml());
        QVERIFY(fileExists(QStringLiteral("temp.zlb")));
    } else {
        // Not packed: the name passes through, the file is loaded and no work file is written.
        QVERIFY(doc.active());
        QCOMPARE(next, chosen);
        QVERIFY(!QFile::exists(QStringLiteral("temp.zlb")));
        QVERIFY(!QFile::exists(chosen + u't'));
    }
    QCOMPARE(readFile(chosen), file);
}

void TestCorePacked::unpack_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("workFile"); // the decoded bytes
    QTest::addColumn<QByteArray>("carried"); // what the output file holds

    const QString a = QStringLiteral("a.xml");
    const QByteArray xml = sampleXml();
    const QByteArray stream = compressed(xml);

    QTest::newRow("76-character lines without padding")
        << a << packedDocument(base64Lines(stream).replace('=', "")) << stream << xml;
    // The work file keeps all decoded bytes, including those after the end of the stream, while
    // the output holds only what the stream inflates to. Hence the different expected values.
    QTest::newRow("bytes after the stream")
        << a << packedDocument(QByteArray(stream + "tail").toBase64()) << stream + "tail" << xml;
    const QByteArray binary = randomBytes(5000, 9);
    // The unpacking does not look at what it carries. Whether the output is XML matters only when
    // it is loaded afterwards.
    QTest::newRow("carried file not XML")
        << a << packedDocument(compressed(binary).toBase64()) << compressed(binary) << binary;

    QTest::newRow("name with blanks and non-ASCII")
        << QStringLiteral("õun ja ä.xml") << packedDocument(stream.toBase64()) << stream << xml;

    // The payload reaches the decoder in the pieces the parser reads; groups are cut anywhere.
    const QByteArray big = randomBytes(300000, 5);
    const QByteArray bigStream = compressed(big);
    QTest::newRow("large payload, one line") << a << packedDocument(bigStream.toBase64()) << bigStream << big;
    QTest::newRow("large payload, 76-character lines")
        << a << packedDocument(base64Lines(bigStream)) << bigStream << big;
    QTest::newRow("large CDATA payload") << a << packedDocument("<![CDATA[" + base64Lines(bigStream, "\n") + "]]>")
                                         << bigStream << big;
    const QByteArray text = stream.toBase64();
    QTest::newRow("blanks around a CDATA payload")
        << a << packedDocument("\n  <![CDATA[" + text + "]]>\n") << stream << xml;
    // 41 characters are ten groups and one character more, so a base64 group is split between the
    // two sections and has to be joined again across the blanks.
    QTest::newRow("CDATA sections with blanks between merge")
        << a << packedDocument("<![CDATA[" + text.left(41) + "]]>\n  <![CDATA[" + text.mid(41) + "]]>") << stream
        << xml;
}

void TestCorePacked::unpack()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, workFile);
    QFETCH(QByteArray, carried);

    const QString chosen = path(name);
    const QString output = chosen + u't';
    saveBytesToFile(chosen, file);
    // Leftovers of an earlier run, longer than anything written now.
    saveBytesToFile(QStringLiteral("temp.zlb"), QByteArray(200000, 's'));
    // If an existing file were overwritten without being cut to length, the rest of this filler
    // would remain after shorter content and the comparison would fail.
    saveBytesToFile(output, QByteArray(200000, 'o'));

    XmlDocComponent doc;
    QCOMPARE(unpackIfPacked(doc, chosen), output);

    QCOMPARE(readFile(output), carried);
    QCOMPARE(readFile(QStringLiteral("temp.zlb")), workFile);
    // The packed document was never built whole; the caller loads the output next.
    QCOMPARE(doc.fileName(), chosen);
    QCOMPARE(readFile(chosen), file);

    // Loaded as the window loads it, the carried file ends up in the component.
    if (carried == sampleXml()) {
        // Starts again from the packed file, not from the output. That the loaded name is the
        // output shows that loading does the unpacking itself.
        LoadedXml load = loadXml(chosen, true);
        QCOMPARE(load.name, output);
        // The load is moved from here and must not be used afterwards; its name is checked before
        // for that reason.
        QVERIFY(swapIn(doc, std::move(load)));
        QCOMPARE(doc.fileName(), output);
        QCOMPARE(doc.documentElement().name(), QStringLiteral("raamat"));
    }
}

// One folder of tests/data/packed per case: the packed file as a user gets it, the document it
// carries and the decoded bytes the work file holds.
void TestCorePacked::unpackCase_data()
{
    QTest::addColumn<QString>("folder");
    // The folder name serves as both row name and value, so a new case is added by adding a
    // folder, without a change here.
    for (const QString &folder : caseFolders(QStringLiteral("packed")))
        QTest::newRow(qPrintable(folder)) << folder;
}

void TestCorePacked::unpackCase()
{
    QFETCH(QString, folder);
    const QString kind = QStringLiteral("packed");
    const QByteArray file = caseBytes(kind, folder, QStringLiteral("packed.xml"));
    const QByteArray carried = caseBytes(kind, folder, QStringLiteral("expected.xml"));
    // The unpacking writes beside the packed file: a copy in the case's own folder.
    const QString chosen = path(QStringLiteral("a.xml"));
    const QString output = chosen + u't';
    saveBytesToFile(chosen, file);
    // Leftovers of an earlier run, longer than anything written now.
    saveBytesToFile(QStringLiteral("temp.zlb"), QByteArray(200000, 's'));
    saveBytesToFile(output, QByteArray(200000, 'o'));

    XmlDocComponent doc;
    QCOMPARE(unpackIfPacked(doc, chosen), output);
    QCOMPARE(readFile(output), carried);
    QCOMPARE(readFile(QStringLiteral("temp.zlb")), caseBytes(kind, folder, QStringLiteral("expected.zlb")));
    QCOMPARE(doc.fileName(), chosen);
    QCOMPARE(readFile(chosen), file);

    // Loaded as the window loads it, the carried document ends up in the component.
    if (!carried.isEmpty()) {
        // Skipped for an empty carried document, which has no root element and cannot be loaded as
        // XML.
        LoadedXml load = loadXml(chosen, true);
        QCOMPARE(load.name, output);
        QVERIFY(swapIn(doc, std::move(load)));
        QCOMPARE(doc.fileName(), output);
        // The expected root name comes from parsing the expected document, so the test needs no
        // knowledge of the single cases.
        QCOMPARE(doc.documentElement().name(), XmlDocument::parseText(carried).documentElement().name());
    }
}

void TestCorePacked::unpackFailure_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("message"); // %1: the test folder; empty: the parser's own text, or any
    // True for the rows where the payload's structure is refused: the work file has been emptied
    // by then but nothing decoded is kept in it. Parse errors come earlier and leave its old
    // content, inflate errors come later and leave the decoded bytes.
    QTest::addColumn<bool>("workFileEmptied");

    const QByteArray xml = sampleXml();
    const QByteArray good = packedDocument(base64Lines(compressed(xml)));
    const QString error = QStringLiteral("Error");
    const QString notSingle = QStringLiteral("Element does not contain a single text node");

    QTest::newRow("missing file") << QByteArray() << Setup::MissingFile << Kind::Parse << QString() << false;
    QTest::newRow("malformed file") << QByteArray("<?xml version=\"1.0\"?><CompressedData>") << Setup::None
                                    << Kind::Parse << QString() << false;

    QTest::newRow("text interrupted by a comment")
        << packedDocument("eJwr<!-- x -->SS0u") << Setup::None << Kind::Doc << notSingle << true;
    QTest::newRow("element inside") << packedDocument("<b>eJwr</b>") << Setup::None << Kind::Doc << notSingle << true;
    QTest::newRow("comment only") << packedDocument("<!-- x -->") << Setup::None << Kind::Doc << notSingle << true;
    QTest::newRow("text then CDATA") << packedDocument("eJwr<![CDATA[SS0u]]>") << Setup::None << Kind::Doc << notSingle
                                     << true;
    QTest::newRow("CDATA then text") << packedDocument("<![CDATA[eJwr]]>SS0u") << Setup::None << Kind::Doc << notSingle
                                     << true;
    QTest::newRow("processing instruction after the text")
        << packedDocument("eJwrSS0u<?pi x?>") << Setup::None << Kind::Doc << notSingle << true;
    QTest::newRow("blanks kept around CDATA under xml:space")
        << QByteArray("<?xml version=\"1.0\"?>\n<CompressedData xml:space=\"preserve\">\n<![CDATA[eJwr]]>\n"
                      "</CompressedData>")
        << Setup::None << Kind::Doc << notSingle << true;
    QTest::newRow("entity holding an element")
        << packedDocument("eJwr&e;", "<?xml version=\"1.0\"?>\n<!DOCTYPE CompressedData [<!ENTITY e \"<b/>\">]>\n")
        << Setup::None << Kind::Doc << notSingle << true;
    // Not well-formed after the payload: nothing is written.
    QTest::newRow("malformed after the payload")
        << good + "<extra/>" << Setup::None << Kind::Parse << QString() << false;
    QTest::newRow("undefined entity in the payload")
        << packedDocument("eJwr&nix;SS0u") << Setup::None << Kind::Parse << QString() << false;
    // The parser notices this error only after the long payload has gone by. Even so the old work
    // file has to be intact, so payload seen during parsing must not reach the disk before the
    // document has proved well-formed.
    QTest::newRow("end tag missing after a long payload")
        << packedDocument(base64Lines(compressed(randomBytes(100000, 3)))).chopped(19) << Setup::None << Kind::Parse
        << QString() << false;

    QTest::newRow("gzip") << packedDocument(deflateWith(xml, 31).toBase64()) << Setup::None << Kind::Inflate << error
                          << false;
    QTest::newRow("raw deflate") << packedDocument(deflateWith(xml, -15).toBase64()) << Setup::None << Kind::Inflate
                                 << error << false;
    QTest::newRow("preset dictionary") << packedDocument(deflateWith(xml, 15, "<rida").toBase64()) << Setup::None
                                       << Kind::Inflate << error << false;
    QByteArray badSum = compressed(xml);
    badSum[badSum.size() - 2] = char(badSum[badSum.size() - 2] ^ 0x10);
    QTest::newRow("checksum mismatch") << packedDocument(badSum.toBase64()) << Setup::None << Kind::Inflate << error
                                       << false;
    // This alphabet has "-" and "_" in place of "+" and "/". The decoder reports no error of its
    // own for them; the wrong bytes are noticed when they are inflated.
    QTest::newRow("url-safe base64") << packedDocument(compressed(xml).toBase64(QByteArray::Base64UrlEncoding))
                                     << Setup::None << Kind::Inflate << error << false;
    // These letters are legal base64. "Te" starts with the byte 0x4D, whose low four bits are 13
    // and not the 8 of deflate, so the failure again comes from inflating.
    QTest::newRow("plain text payload") << packedDocument("Tere maailm") << Setup::None << Kind::Inflate << error
                                        << false;

    QTest::newRow("work file is a folder")
        << good << Setup::WorkFileIsFolder << Kind::Io << QStringLiteral("File access denied") << false;
    QTest::newRow("disk full under the work file")
        << good << Setup::WorkFileIsFull << Kind::Io << QStringLiteral("Disk full") << false;
    QTest::newRow("output is a folder") << good << Setup::OutputIsFolder << Kind::Create
                                        << QStringLiteral("Cannot create file \"%1/a.xmlt\". Is a directory") << false;
    QTest::newRow("output folder read-only")
        << good << Setup::OutputFolderReadOnly << Kind::Create
        << QStringLiteral("Cannot create file \"%1/ro/a.xmlt\". Permission denied") << false;
    // The disk says it has no room left: refused before the first write, for its reserve.
    QTest::newRow("disk full under the output") << good << Setup::OutputIsFull << Kind::Bound << QString() << false;

    // Emptying "temp.zlb" must not destroy a packed file that is that very file.
    QTest::newRow("packed_file_named_temp_zlb_is_not_overwritten")
        << good << Setup::ChosenIsWorkFile << Kind::Io << QStringLiteral("File access denied") << false;
    QTest::newRow("packed_file_linked_as_temp_zlb_is_not_overwritten")
        << good << Setup::WorkFileLinksToChosen << Kind::Io << QStringLiteral("File access denied") << false;
}

// Every failure leaves the packed document loaded, the packed file untouched and no descriptor
// open, and the next unpacking works as soon as the cause is gone.
void TestCorePacked::unpackFailure()
{
    QFETCH(QByteArray, file);
    QFETCH(Setup, setup);
    QFETCH(Kind, kind);
    QFETCH(QString, message);
    QFETCH(bool, workFileEmptied);

    const QString workFile = QStringLiteral("temp.zlb");
    QString chosen = path(QStringLiteral("a.xml"));
    // Known old content shows later whether the work file was touched. It is left out where a
    // folder has to take the name and where the disk is full from the start.
    if (setup != Setup::WorkFileIsFolder && setup != Setup::WorkFileIsFull)
        saveBytesToFile(workFile, "stale");

    switch (setup) {
    case Setup::None:
    case Setup::MissingFile:
        break;
    case Setup::WorkFileIsFolder:
        QVERIFY(QDir().mkdir(workFile));
        break;
    case Setup::WorkFileIsFull:
        break;
    case Setup::OutputIsFolder:
        QVERIFY(QDir().mkdir(chosen + u't'));
        break;
    case Setup::OutputIsFull:
        break;
    case Setup::OutputFolderReadOnly:
        // Permission bits do not stop root, so the expected error could not occur.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QVERIFY(QDir().mkdir(path(QStringLiteral("ro"))));
        chosen = path(QStringLiteral("ro/a.xml"));
        break;
    case Setup::ChosenIsWorkFile:
        QFile::remove(workFile);
        // The same file as the bare "temp.zlb", reached through the folder's path. The old content
        // is removed first, as the packed file is written under this name below.
        chosen = path(workFile);
        break;
    case Setup::WorkFileLinksToChosen:
        QFile::remove(workFile);
        // The link points to a file that does not exist yet; it is written after the switch. From
        // then on opening "temp.zlb" would open the packed file.
        QVERIFY(QFile::link(chosen, workFile));
        break;
    }
    // Has to follow the switch, which may have changed the name, and precede the loss of write
    // permission below, after which no file could be created in "ro".
    if (setup != Setup::MissingFile)
        saveBytesToFile(chosen, file);
    if (setup == Setup::OutputFolderReadOnly)
        QVERIFY(QFile::setPermissions(path(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner));

    XmlDocComponent doc;
    const int descriptors = openDescriptors();
    try {
        // The plain object stands for the ordinary system calls. The full disk starts either with
        // no room, so the work file fails, or with just the size of the decoded stream, so the
        // work file fits and the output finds nothing left.
        std::unique_ptr<WriteCalls> calls = std::make_unique<WriteCalls>();
        if (setup == Setup::WorkFileIsFull)
            calls = std::make_unique<FullDisk>(0);
        else if (setup == Setup::OutputIsFull)
            calls = std::make_unique<FullDisk>(std::size_t(compressed(sampleXml()).size()));
        unpackIfPacked(doc, chosen, *calls);
        QFAIL("the unpacking did not fail");
    } catch (const Error &e) {
        QCOMPARE(kindOf(e), kind);
        if (message.isEmpty())
            QVERIFY(!e.message().isEmpty());
        else
            QCOMPARE(e.message(), message.contains(u"%1") ? message.arg(m_dir->path()) : message);
    }
    // Compared after the try block, when the unwinding has destroyed all that the failed call
    // held. A higher number means that an error path leaks an open file.
    QCOMPARE(openDescriptors(), descriptors);

    // With a parse error there is no document to keep: the component stays inactive and the work
    // file still has its old content. For the other kinds the packed document stays loaded under
    // its own name.
    if (kind == Kind::Parse) {
        QVERIFY(!doc.active());
        QCOMPARE(readFile(workFile), QByteArray("stale"));
    } else {
        QVERIFY(doc.active());
        QCOMPARE(doc.fileName(), chosen);
        QCOMPARE(readFile(chosen), file);
    }
    if (workFileEmptied)
        QCOMPARE(readFile(workFile), QByteArray());
    // No partial copy is left, nor the new file it was written to.
    if (setup != Setup::OutputIsFolder)
        QVERIFY(!QFileInfo::exists(chosen + u't'));
    // The search covers the output's folder. Hidden files have to be asked for, because a name
    // starting with a dot is otherwise not listed.
    QCOMPARE(QDir(QFileInfo(chosen).path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".unpack-")),
        QStringList());

    // Remove the cause; the next unpacking in the same run works.
    switch (setup) {
    case Setup::WorkFileIsFolder:
        QVERIFY(QDir().rmdir(workFile));
        break;
    case Setup::WorkFileIsFull:
    case Setup::WorkFileLinksToChosen:
        // For the linked case this removes the link alone; the packed file it points to remains.
        QVERIFY(QFile::remove(workFile));
        break;
    case Setup::OutputIsFolder:
        QVERIFY(QDir().rmdir(chosen + u't'));
        break;
    case Setup::OutputIsFull:
        break; // the disk's own room comes back with the system's calls
    case Setup::OutputFolderReadOnly:
        QVERIFY(
            QFile::setPermissions(path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        break;
    case Setup::ChosenIsWorkFile:
        // The packed file moves to another name, since "temp.zlb" is now needed as the work file
        // and may be overwritten.
        chosen = path(QStringLiteral("a.xml"));
        break;
    case Setup::None:
    case Setup::MissingFile:
        break;
    }
    const QByteArray good = packedDocument(base64Lines(compressed(sampleXml())));
    saveBytesToFile(chosen, good);
    // Uses the component left by the failure, not a new one, so state remaining from the failed
    // call would show here.
    QCOMPARE(unpackIfPacked(doc, chosen), chosen + u't');
    QCOMPARE(readFile(chosen + u't'), sampleXml());
    QCOMPARE(readFile(workFile), compressed(sampleXml()));
}

// A small packed file that inflates to far more: streamed to disk piece by piece.
void TestCorePacked::zipBombStreamsToDisk()
{
    const qsizetype size = 50 * 1024 * 1024;
    QByteArray stream;
    {
        // The inner block frees the 50 MB of zeros before the unpacking begins.
        const QByteArray zeros(size, '\0');
        stream = compressed(zeros);
    }
    // Deflate shrinks by about 1032 to 1 at best, so 52428800 zeros become some 51 KB. The check
    // makes sure that the packed file really is small.
    QVERIFY(stream.size() < 100 * 1024);
    const QString chosen = path(QStringLiteral("bomb.xml"));
    saveBytesToFile(chosen, packedDocument(base64Lines(stream)));

    XmlDocComponent doc;
    QCOMPARE(unpackIfPacked(doc, chosen), chosen + u't');

    QCOMPARE(QFileInfo(chosen + u't').size(), size);
    FileStream in = FileStream::openRead(chosen + u't');
    std::vector<char> chunk(1 << 20);
    const std::vector<char> zeros(chunk.size(), '\0');
    qsizetype seen = 0;
    // Reads up to 1 MB at a time until a read gives 0. Only the n bytes just read are compared,
    // because a short read leaves older content behind them in the buffer.
    while (const std::size_t n = in.read(chunk.data(), chunk.size())) {
        QVERIFY(std::equal(chunk.begin(), chunk.begin() + qsizetype(n), zeros.begin()));
        seen += qsizetype(n);
    }
    QCOMPARE(seen, size);
}

void TestCorePacked::payloadUnpacker_data()
{
    QTest::addColumn<qint64>("sizeHint"); // what the file's size promised
    QTest::addColumn<int>("piece"); // characters handed on at a time
    QTest::addColumn<QByteArray>("stream");

    const QByteArray big = compressed(randomBytes(2000000, 11) + sampleXml().repeated(200));
    // Base64 takes 4 characters for 3 bytes plus the line breaks, about 1.4 times the stream, so
    // twice its size is more than enough for the text.
    QTest::newRow("size known") << qint64(big.size() * 2) << 4000 << big;
    QTest::newRow("size unknown") << qint64(0) << 4000 << big;
    // A third of the stream is less than either the text or the decoded bytes, so the buffer has
    // to grow beyond the hint. Pieces of 3001 characters are 750 groups and one character, which
    // moves the cut within the groups.
    QTest::newRow("size too small") << qint64(big.size() / 3) << 3001 << big;
    QTest::newRow("one character at a time") << qint64(0) << 1 << compressed(sampleXml());
    QByteArray badSum = big;
    badSum[badSum.size() - 2] = char(badSum[badSum.size() - 2] ^ 0x10);
    QTest::newRow("checksum mismatch") << qint64(0) << 4000 << badSum;
    QByteArray damaged = big;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    QTest::newRow("damaged in the middle") << qint64(big.size() * 2) << 4000 << damaged;
    QTest::newRow("cut short") << qint64(big.size() * 2) << 4000 << big.left(big.size() / 2);
    QTest::newRow("gzip") << qint64(0) << 4000 << deflateWith(sampleXml(), 31);
    QTest::newRow("nothing") << qint64(0) << 4000 << QByteArray();
}

// Inflating the decoded bytes from memory gives the output file and the message of inflating
// "temp.zlb" read back, byte for byte.
void TestCorePacked::payloadUnpacker()
{
    QFETCH(qint64, sizeHint);
    QFETCH(int, piece);
    QFETCH(QByteArray, stream);

    // The reference: the work file inflated as the steps after a whole parse do it.
    QVERIFY(QDir().mkdir(QStringLiteral("ref")));
    // inflateWorkFile is given only the output's name and takes "temp.zlb" from the current
    // folder. A folder of its own keeps the reference files apart from those the unpacker writes.
    QVERIFY(QDir::setCurrent(path(QStringLiteral("ref"))));
    saveBytesToFile(QStringLiteral("temp.zlb"), stream);
    // Stays empty on success, so the one comparison of messages below also covers whether both
    // ways succeed or fail.
    QString expectedError;
    try {
        inflateWorkFile(QStringLiteral("out"));
    } catch (const Error &e) {
        expectedError = e.message();
    }
    const QByteArray expected = readFile(QStringLiteral("out"));
    // Back to the row's folder before the unpacker runs, as its work file is looked for there.
    QVERIFY(QDir::setCurrent(m_dir->path()));

    const QString chosen = path(QStringLiteral("a.xml"));
    const QByteArray text = base64Lines(stream);
    QString error;
    {
        // Lives in a block of its own, so its destructor has run before the files are read and
        // compared.
        PayloadUnpacker unpacker { std::size_t(sizeHint) };
        // The pieces are cut from the text with its line breaks. For the empty stream the loop
        // does not run if the text is empty, and unpack has to cope without any append.
        for (qsizetype i = 0; i < text.size(); i += piece)
            unpacker.append(text.constData() + i, std::size_t(qMin<qsizetype>(piece, text.size() - i)));
        try {
            QCOMPARE(unpacker.unpack(chosen), chosen + u't');
        } catch (const Error &e) {
            error = e.message();
        }
    }
    QCOMPARE(error, expectedError);
    // Holds for the failing rows as well: the work file gets the complete decoded stream even if
    // inflating it stops early.
    QCOMPARE(readFile(QStringLiteral("temp.zlb")), stream);
    QCOMPARE(readFile(chosen + u't'), expected);
    // The packed file's name serves only to derive the output's name. The payload came through
    // append alone, and nothing may be created under that name.
    QVERIFY(!QFile::exists(chosen));
}

// Runs with a core application only, so no display is needed. The generated .moc has to be
// included after the class, because a Q_OBJECT class defined in a .cpp file has no header from
// which its meta code could be built.
QTEST_GUILESS_MAIN(TestCorePacked)
#include "tst_core_packed.moc"
