#pragma once

// zlib streams and packed documents made by the tests themselves, for the packed-file tests.
#include <QByteArray>
#include <QtGlobal>

#include <zlib.h>

#include <memory>

namespace testfixtures {

struct DeflateEnd {
    void operator()(z_stream *z) const noexcept
    {
        deflateEnd(z);
        delete z;
    }
};

// A deflate stream of data in any wrapper zlib knows (15: zlib, 31: gzip, -15: raw), with an
// optional preset dictionary.
inline QByteArray deflateWith(const QByteArray &data, int windowBits, const QByteArray &dictionary = {})
{
    std::unique_ptr<z_stream, DeflateEnd> z;
    {
        auto fresh = std::make_unique<z_stream>();
        if (deflateInit2(fresh.get(), 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            qFatal("deflateInit2 failed");
        z.reset(fresh.release());
    }
    if (!dictionary.isEmpty())
        deflateSetDictionary(z.get(), reinterpret_cast<const Bytef *>(dictionary.constData()), uInt(dictionary.size()));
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

// Base64 with a line break after every 76 characters, as packed files hold it.
inline QByteArray base64Lines(const QByteArray &data, const QByteArray &lineBreak = "\r\n")
{
    const QByteArray text = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); i += 76)
        out += text.mid(i, 76) + lineBreak;
    return out;
}

// A packed document whose CompressedData holds payload as it is.
inline QByteArray packedDocument(const QByteArray &payload, const QByteArray &prolog = "<?xml version=\"1.0\"?>\n")
{
    return prolog + "<CompressedData>" + payload + "</CompressedData>\n";
}

// A document of rows lines with text outside ASCII, to be packed.
inline QByteArray sampleXml(int rows = 400)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<raamat>\n";
    for (int i = 0; i < rows; ++i)
        xml += "  <rida nr=\"" + QByteArray::number(i) + "\">Tere, \xc3\xb5un ja \xc3\xa4ike "
            + QByteArray::number(i * 7919) + "</rida>\n";
    xml += "</raamat>\n";
    return xml;
}

} // namespace testfixtures
