// Writes the seed corpora of the fuzz harnesses: small well-formed documents in the forms the
// program meets (declarations, encodings, DTDs, namespaces, packed files), for the transform
// harness each document once per stylesheet.
//
//   fuzz_make_seeds OUTDIR   -> OUTDIR/<harness>/<n>
#include "tree/DumpXMLNode.h"
#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <cstdio>
#include <vector>
#include <zlib.h>

namespace {

// Each literal holds the exact bytes of one seed, so characters outside ASCII are written as
// escapes in the encoding the document declares: 0xF5 alone in the ISO-8859-1 one, 0xC3 0xB5 in
// the UTF-8 one. Saving them as ordinary text would change what the parser is given.
std::vector<QByteArray> documents()
{
    std::vector<QByteArray> docs = {
        "<r/>",
        "<?xml version=\"1.0\"?>\n<r a=\"1\" b='2'>text</r>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<r>\r\n  <i n=\"1\">\xc3\xb5\xc3\xa4</i>\r\n "
        " <i n=\"2\"/>\r\n</r>\r\n",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a='\xe4'>\xf5</r>",
        "<?xml version=\"1.0\" encoding=\"windows-1257\"?><r>\xf5\xf0\xde</r>",
        "<!-- c --><?pi data?><r><![CDATA[ <x> & ]]><!--in--><?p q?></r><!--after-->",
        "<!DOCTYPE r [<!ENTITY e 'v&#38;'><!ENTITY f '&e;&e;'><!ATTLIST r a CDATA 'd' id ID "
        "#IMPLIED>]><r>&f;&#x41;&lt;</r>",
        "<!DOCTYPE r [<!ELEMENT r (a|b)*><!ELEMENT a EMPTY><!ELEMENT b (#PCDATA)><!NOTATION n SYSTEM 'x'>"
        "<!ENTITY % p 'x'><!ENTITY u SYSTEM 'u.bin' NDATA n>]><r><a/><b>t</b></r>",
        "<r xmlns='urn:d' xmlns:p='urn:p'><p:a p:x='1'/><b xmlns=''/></r>",
        "<r xml:space='preserve'> <a> </a><b xml:space='default'> </b></r>",
        "<r xml:lang='et'><a id='a1'>one two, three</a><b>3</b><b>4.5</b><c ref='a1'/></r>",
        "<CompressedData>eJyzKbKzybQrSEzOTk2x0c+0s9EvsgMARPgGZQ==</CompressedData>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CompressedData>\n "
        "eJyzKbKzybQrSEzOTk2x0c+0s9EvsgMARPgGZQ==\n</CompressedData>",
        "<a><b><c><d><e><f><g><h>deep</h></g></f></e></d></c></b></a>",
        "<r>a<b>b</b>c<b/>d</r>",
        "<r a='&quot;&apos;&amp;&lt;&gt;' b='\t\n'/>",
    };
    // The two UTF-16 forms differ on purpose: this one starts with a byte order mark, while the
    // big-endian one below has none, so only its zero-first byte pairs show the byte order.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    docs.push_back(utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>\u00e4</r>")));
    QStringEncoder utf16be(QStringConverter::Utf16BE);
    docs.push_back(utf16be(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>")));
    return docs;
}

std::vector<QByteArray> treeTexts()
{
    return {
        "root\r\n\t[a = 1]\r\n\tchild = text\r\n\t*mixed\r\n\t\tleaf\r\n",
        "a\nb\n\tc\n\t\td\n\te\nf",
        "a\r\tb\r\t\tc\r\r\t\t\td",
        "  blank indented\n    deeper\n  back\n",
        "\t\tstarts deep\n\t\t\tdeeper\nlevel0",
        "a\n\t\tinvalid level\n",
        "a\n\tb\0hidden\n\tc",
        "\xc3\xb5\xc3\xa4\r\n\t\xe2\x82\xac = \xf0\x9f\x98\x80\r\n",
        "",
        "\n\n\t\n",
    };
}

// compressBound gives the worst-case length, so the buffer suffices for any level. compress2 then
// overwrites size with the length really used, and the resize drops the unused tail, which would
// otherwise follow the stream as zero bytes.
QByteArray zlibStream(const QByteArray &bytes, int level)
{
    uLongf size = compressBound(uLong(bytes.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(bytes.constData()),
        uLong(bytes.size()), level);
    out.resize(qsizetype(size));
    return out;
}

std::vector<QByteArray> base64Texts()
{
    // Besides full, padded and unpadded groups, there is a lone character, whose 6 bits are too
    // few for a byte, padding in the middle of a group, padding alone, and characters outside the
    // alphabet.
    return { "TWFu", "TWE=", "TQ==", "TQ", "T", "TW Fu\r\nTWE=\n", "TW=Fu", "====", "!@#$TWFu%^&*", "+/+/", "",
        "eJyzKbKzybQrSEzOTk2x0c+0s9EvsgMARPgGZQ==", "\n eJyzKbKzybQr\n SEzOTk2x0c+0s9EvsgMARPgGZQ==\n" };
}

// Numbers are padded to three digits, so 7 gives "seed-007". A second run overwrites files of the
// same number but removes no others. The folder must exist already.
bool write(const QString &dir, int n, const QByteArray &bytes)
{
    QFile file(dir + QStringLiteral("/seed-%1").arg(n, 3, 10, QLatin1Char('0')));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds OUTDIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const auto docs = documents();
    bool ok = true;
    const QString parseDir = out + QStringLiteral("/fuzz_parse");
    const QString transformDir = out + QStringLiteral("/fuzz_transform");
    const QString dumpDir = out + QStringLiteral("/fuzz_tree_dump");
    const QString loadDir = out + QStringLiteral("/fuzz_tree_load");
    // The first folder that cannot be made stops the chain, but the run goes on and reports the
    // failure at the end.
    ok = QDir().mkpath(parseDir) && QDir().mkpath(transformDir) && QDir().mkpath(dumpDir) && QDir().mkpath(loadDir);
    int n = 0, t = 0, l = 0;
    for (const QByteArray &doc : docs) {
        // The write stands before "&& ok" so that it still runs after an earlier failure; the
        // other way round, one failure would skip every later seed.
        ok = write(parseDir, n, doc) && ok;
        ok = write(dumpDir, n++, doc) && ok;
        // One byte from 0 to 5 goes ahead of the document. The files number six to a document: the
        // third document with sheet 4 becomes 2 * 6 + 4 = seed-016.
        for (char sheet = 0; sheet < 6; ++sheet)
            ok = write(transformDir, t++, QByteArray(1, sheet) + doc) && ok;
        // A document that does not parse is passed over without counting as a failure. The counter
        // has not moved by then, and the hand-written tree texts continue from it.
        try { // the tree text of every document that parses
            const sulvana::XmlDocument parsed = sulvana::XmlDocument::parseText(doc);
            ok = write(loadDir, l++, sulvana::DumpXMLNode(parsed.documentElement(), 0)) && ok;
        } catch (const std::exception &) {
        }
    }
    for (const QByteArray &text : treeTexts())
        ok = write(loadDir, l++, text) && ok;

    const QString base64Dir = out + QStringLiteral("/fuzz_base64");
    const QString unpackDir = out + QStringLiteral("/fuzz_unpack");
    ok = QDir().mkpath(base64Dir) && QDir().mkpath(unpackDir) && ok;
    int b = 0, u = 0;
    for (const QByteArray &text : base64Texts())
        ok = write(base64Dir, b++, text) && ok;
    // Packed files as they are (mode 0), streams of documents (mode 1), documents to pack
    // (mode 2), and damaged streams (mode 3).
    for (const QByteArray &doc : docs) {
        const QByteArray stream = zlibStream(doc, 6);
        // The mode byte is built by count and value because a "\0" literal would be taken as an
        // empty string.
        ok = write(unpackDir, u++,
                 QByteArray(1, 0) + "<?xml version=\"1.0\"?><CompressedData>" + stream.toBase64() + "</CompressedData>")
            && ok;
        // Level 0 stores the document uncompressed inside the zlib stream, so its text stays
        // readable there.
        ok = write(unpackDir, u++, "\1" + zlibStream(doc, 0)) && ok;
        ok = write(unpackDir, u++, "\2" + doc) && ok;
        // Both 3 and 7 give mode 3, as 7 % 4 = 3; the bit of value 4 decides the damage. With 3
        // one byte is XORed with 3, with 7 the stream is cut. The place is the document's last
        // byte modulo the stream's length: a final '>' (62) in a 100-byte stream gives offset 62.
        ok = write(unpackDir, u++, "\3" + doc) && ok;
        ok = write(unpackDir, u++, "\7" + doc) && ok;
        ok = write(base64Dir, b++, stream.toBase64(QByteArray::Base64Encoding)) && ok;
    }
    // The memo model: a starting text, then steps (kind, two offsets, an argument).
    const QString memoDir = out + QStringLiteral("/fuzz_memo");
    ok = QDir().mkpath(memoDir) && ok;
    int m = 0;
    // Eight steps of six bytes, hence the explicit 48: without it the array would end at the first
    // zero byte, which is the very first one.
    const QByteArray steps("\0\0\2\0\3\2"
                           "\1\0\1\0\1\1"
                           "\3\0\0\0\0\0"
                           "\4\0\0\0\0\0"
                           "\2\0\1\0\2\7"
                           "\5\0\0\0\0\3"
                           "\6\0\0\0\0\0"
                           "\0\0\4\0\x09\4",
        48);
    for (const QByteArray &doc : docs) {
        // The length goes in front as a single byte, so the text is cut to 255 bytes; a longer one
        // would wrap, 300 being stored as 44. The cut counts bytes and may split a character.
        const QByteArray text = doc.left(255);
        ok = write(memoDir, m++, char(text.size()) + text + steps) && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "could not write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
