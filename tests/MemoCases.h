#pragma once

// What the memo's text model tests and the widget's tests share: how a place prints, texts of
// many lines, and the table of whole texts in and out.
#include "memo/text/MemoText.h"

#include <QByteArray>
#include <QList>
#include <QtTest>

namespace QTest {
template <> inline char *toString(const MemoPos &pos)
{
    return qstrdup(QByteArray("(" + QByteArray::number(pos.line) + ", " + QByteArray::number(pos.column) + ")"));
}
} // namespace QTest

// The lines of a model read one by one with their breaks, without asking for the joined text
// (which would rebase the model and hide how its edited blocks read).
inline QByteArray linesJoined(const MemoText &text)
{
    static const char *const breaks[] = { "", "\n", "\r\n", "\r" };
    QByteArray out;
    for (qsizetype i = 0; i < text.lineCount(); ++i)
        out += text.line(i).toByteArray() + breaks[int(text.lineBreak(i))];
    return out;
}

// The lines of bytes as a reader splits them: at CR LF, lone CR and LF.
inline QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines { QByteArray() };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.append(QByteArray());
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

inline QByteArray numberedLines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "line " + QByteArray::number(i) + (i % 7 == 0 ? " \xc3\xa4\xf0\x9f\x98\x80" : "") + "\r\n";
    return out;
}

// Whole texts given to a memo: the bytes given, the text the memo holds, its line count.
inline void addRoundTripRows()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lines");

    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n") << 3;
    QTest::newRow("lone CR") << QByteArray("a\rb\r\rc") << QByteArray("a\rb\r\rc") << 4;
    QTest::newRow("lone LF") << QByteArray("a\nb") << QByteArray("a\nb") << 2;
    QTest::newRow("mixed, LF after a lone CR")
        << QByteArray("a\r\n\r\nb\n\rc\r") << QByteArray("a\r\n\r\nb\n\rc\r") << 6;
    QTest::newRow("NUL ends the text") << QByteArray("ab\0cd\r\nef", 9) << QByteArray("ab") << 1;
    QTest::newRow("NUL first") << QByteArray("\0abc", 4) << QByteArray() << 1;
    QTest::newRow("NUL after a CR") << QByteArray("ab\r\0\ncd", 8) << QByteArray("ab\r") << 2;
    QTest::newRow("empty") << QByteArray() << QByteArray() << 1;
    QTest::newRow("no line break added") << QByteArray("abc") << QByteArray("abc") << 1;
    QTest::newRow("only a line break") << QByteArray("\r\n") << QByteArray("\r\n") << 2;
    QTest::newRow("non-ASCII") << QByteArray("\xc3\xb5\xc3\xa4\r\n\xc5\xa1\xc5\xbe")
                               << QByteArray("\xc3\xb5\xc3\xa4\r\n\xc5\xa1\xc5\xbe") << 2;
    QTest::newRow("non-BMP") << QByteArray("\xf0\x9f\x98\x80\r\xf0\x9d\x84\x9e")
                             << QByteArray("\xf0\x9f\x98\x80\r\xf0\x9d\x84\x9e") << 2;
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("a\xff\xc3") << QByteArray("a\xef\xbf\xbd\xef\xbf\xbd") << 1;
    QTest::newRow("many blocks of lines") << numberedLines(1000) << numberedLines(1000) << 1001;
}

// Searches of the find bar: the text, what is looked for with which toggles, how many matches
// the text holds and the first one from the start (line and bytes; line -1: none).
// One row of addFindRows, fetched in a test that uses them.
struct FindCase {
    QByteArray text;
    QString pattern;
    bool caseSensitive;
    bool wholeWord;
    bool regex;
    int count; // matches in text
    int line; // the first match's line, -1: none; from and to its columns
    int from;
    int to;
};

inline FindCase fetchFindCase()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, pattern);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, wholeWord);
    QFETCH(bool, regex);
    QFETCH(int, count);
    QFETCH(int, line);
    QFETCH(int, from);
    QFETCH(int, to);
    return { text, pattern, caseSensitive, wholeWord, regex, count, line, from, to };
}

inline void addFindRows()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("wholeWord");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    const QByteArray apples("\xc3\x95un \xc3\xb5un\r\n\xc3\x95UN");
    const QString apple = QString::fromUtf8("\xc3\xb5un");
    QTest::newRow("case, non-ASCII") << apples << apple << true << false << false << 1 << 0 << 5 << 9;
    QTest::newRow("any case, non-ASCII") << apples << apple << false << false << false << 3 << 0 << 0 << 4;
    QTest::newRow("whole word, underscore is a letter")
        << QByteArray("kassid kass_ kass.\nkass") << QStringLiteral("kass") << true << true << false << 2 << 0 << 13
        << 17;
    QTest::newRow("whole word, any case")
        << QByteArray("Kass kassid\nKASS") << QStringLiteral("kass") << false << true << false << 2 << 0 << 0 << 4;
    QTest::newRow("whole word, non-ASCII letter next")
        << QByteArray("t\xc3\xa4na tana") << QStringLiteral("tana") << true << true << false << 1 << 0 << 6 << 10;
    QTest::newRow("plain text is not an expression")
        << QByteArray("a.c abc") << QStringLiteral("a.c") << false << false << false << 1 << 0 << 0 << 3;
    QTest::newRow("regex") << QByteArray("a1 b22\nc333") << QStringLiteral("[0-9]+") << true << false << true << 3 << 0
                           << 1 << 2;
    QTest::newRow("regex, anchors per line, any case")
        << QByteArray("xtere\r\nTERE x\rtere") << QStringLiteral("^tere") << false << false << true << 2 << 1 << 0 << 4;
    QTest::newRow("regex, whole word") << QByteArray("abc ab ac") << QStringLiteral("a.") << true << true << true << 2
                                       << 0 << 4 << 6;
    QTest::newRow("regex, after wide characters")
        << QByteArray("\xf0\x9f\x98\x80\xc3\xa4 x1 x2") << QStringLiteral("x\\d") << true << false << true << 2 << 0
        << 7 << 9;
    QTest::newRow("regex, empty matches are none")
        << QByteArray("aaa b") << QStringLiteral("x*") << true << false << true << 0 << -1 << 0 << 0;
    QTest::newRow("none") << QByteArray("abc") << QStringLiteral("d") << false << false << false << 0 << -1 << 0 << 0;
}
