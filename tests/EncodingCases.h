#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QTest>

// The encodings a file may come in, as "Lae XML fail" and "Lae XLS fail" read them: one list of
// cases for the core tests and the window tests, so that both levels check the same rows.
struct EncodingCase {
    const char *name;
    QByteArray bytes; // the file
    QString text; // what the memo gets
};

// XML files: the memo text of the loaded document, its serialized lines each followed by CR LF.
// Every document has r/@a = "ä" and r/t starting with "õ".
inline QList<EncodingCase> xmlFileEncodingCases()
{
    const QString body = QString::fromUtf8("<r a=\"\xc3\xa4\">\r\n  <t>\xc3\xb5\xc5\xa1</t>\r\n</r>\r\n"); // ä õš
    const QString utf8Declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringEncoder::Flag::WriteBom);
    return {
        { "no declaration, non-ASCII text", QByteArray("<r a='\xc3\xa4'>\n\t<t>\xc3\xb5\xc5\xa1</t>\n</r>"), body },
        { "declaration without encoding",
            QByteArray("<?xml version='1.0'?>\n<r a='\xc3\xa4'><t>\xc3\xb5\xc5\xa1</t></r>"),
            QStringLiteral("<?xml version=\"1.0\"?>\r\n") + body },
        { "ISO-8859-1 declared",
            QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>\r\n<r a='\xe4'><t>\xf5</t></r>"),
            utf8Declaration + QString::fromUtf8("<r a=\"\xc3\xa4\">\r\n  <t>\xc3\xb5</t>\r\n</r>\r\n") },
        { "windows-1257 declared, standalone kept",
            QByteArray(
                "<?xml version=\"1.0\" encoding=\"windows-1257\" standalone=\"yes\"?><r a='\xe4'><t>\xf5\xf0</t></r>"),
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") + body },
        { "UTF-16 with BOM",
            QByteArray(toUtf16(QString::fromUtf8(
                "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a='\xc3\xa4'><t>\xc3\xb5\xc5\xa1</t></r>"))),
            utf8Declaration + body },
    };
}

// Stylesheet files: the text they give mXSL, decoded by their BOM, their first bytes or their
// declaration, line ends and declaration as they were.
inline QList<EncodingCase> stylesheetFileEncodingCases()
{
    return {
        { "UTF-8 BOM is consumed", QByteArray("\xef\xbb\xbf<x>\xc3\xa4</x>"), QString::fromUtf8("<x>\xc3\xa4</x>") },
        { "LF lines stay", QByteArray("<x>\n<y/>\n</x>\n"), QStringLiteral("<x>\n<y/>\n</x>\n") },
        { "CR LF lines stay", QByteArray("<x>\r\n</x>\r\n"), QStringLiteral("<x>\r\n</x>\r\n") },
        { "windows-1257 declared, declaration kept",
            QByteArray("<?xml version='1.0' encoding='windows-1257'?><x>\xf5\xf0</x>"),
            QString::fromUtf8("<?xml version='1.0' encoding='windows-1257'?><x>\xc3\xb5\xc5\xa1</x>") },
        { "ISO-8859-1 declared", QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><x>\xe4</x>"),
            QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><x>\xc3\xa4</x>") },
        { "UTF-16LE with BOM", QByteArray("\xff\xfe<\0x\0/\0>\0", 10), QStringLiteral("<x/>") },
        { "UTF-16BE without BOM", QByteArray("\0<\0?\0x\0m\0l\0 ", 12), QStringLiteral("<?xml ") },
        { "invalid UTF-8 becomes U+FFFD", QByteArray("<x>\xff</x>"), QString::fromUtf8("<x>\xef\xbf\xbd</x>") },
        { "invalid in declared encoding", QByteArray("<?xml version='1.0' encoding='Shift_JIS'?><x>\x81</x>"),
            QString::fromUtf8("<?xml version='1.0' encoding='Shift_JIS'?><x>\xef\xbf\xbd</x>") },
        { "EBCDIC by its first bytes", QByteArray("\x4c\x6f\xa7\x94\x93\x40\x4c\xa7\x61\x6e"),
            QStringLiteral("<?xml <x/>") },
        { "UTF-32LE by its first bytes", QByteArray("<\0\0\0x\0\0\0/\0\0\0>\0\0\0", 16), QStringLiteral("<x/>") },
        { "unknown encoding read as UTF-8", QByteArray("<?xml version='1.0' encoding='x-nothing'?><x>\xc3\xa4</x>"),
            QString::fromUtf8("<?xml version='1.0' encoding='x-nothing'?><x>\xc3\xa4</x>") },
    };
}

// The cases as the rows of a _data function with the columns "bytes" and "text".
inline void addEncodingRows(const QList<EncodingCase> &cases)
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    for (const EncodingCase &c : cases)
        QTest::newRow(c.name) << c.bytes << c.text;
}
