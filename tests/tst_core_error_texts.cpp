// The parser's and the processor's reports in the window's language: the Estonian text by
// libxml2's code with the English details kept, the English with its number where the table has
// no wording, and the English message (what sulvana-cli prints) left as it was.
#include "xml/LibraryMessages.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

using namespace sulvana;

// Three tables of rows check the wordings one by one, and the last test sweeps the fixtures for
// errors that the table does not cover. A message that the parser raises goes through ParseError;
// the other two tables call the translating functions directly.
class TestErrorTexts : public QObject
{
    Q_OBJECT

private slots:
    void estonianByCode_data();
    void estonianByCode();
    void unknownCodeStaysEnglish_data();
    void unknownCodeStaysEnglish();
    void stylesheetWordings_data();
    void stylesheetWordings();
    void fixturesParseErrorsAreTranslated();
};

void TestErrorTexts::estonianByCode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("english"); // the start of the English message, which stays
    QTest::addColumn<QString>("estonian");
    QTest::addColumn<bool>("empty");

    // The English message carries more than the reason: the line number and the source line
    // follow, parted by CR LF. The Estonian reason has neither.
    QTest::newRow("entity reference without a name")
        << QByteArray("<r>a & b</r>") << QStringLiteral("xmlParseEntityRef: no name\r\nLine: 1\r\n<r>a & b</r>")
        << QStringLiteral("Olemi viites puudub nimi") << false;
    QTest::newRow("tag mismatch: names and line kept")
        << QByteArray("<a>\n<b></a>") << QStringLiteral("Opening and ending tag mismatch: b line 2 and a")
        << QStringLiteral("Algus- ja lõpumärgend ei sobi: b (rida 2) ja a") << false;
    QTest::newRow("undeclared entity") << QByteArray("<r>&nowhere;</r>")
                                       << QStringLiteral("Entity 'nowhere' not defined")
                                       << QStringLiteral("Olem 'nowhere' on deklareerimata") << false;
    // The only row that expects the empty flag, which separates a text with nothing in it from one
    // that is merely malformed.
    QTest::newRow("empty text") << QByteArray() << QStringLiteral("Document is empty")
                                << QStringLiteral("Dokument on tühi") << true;
    // Apart from the undeclared prefix the text is well-formed, and parsing still has to end in a
    // ParseError.
    QTest::newRow("undeclared prefix") << QByteArray("<p:r/>") << QStringLiteral("Namespace prefix p on r")
                                       << QStringLiteral("Nimeruumi eesliide p (element r) on deklareerimata") << false;
    QTest::newRow("attribute twice") << QByteArray("<r a='1' a='2'/>") << QStringLiteral("Attribute a redefined")
                                     << QStringLiteral("Atribuut a on elemendil mitu korda") << false;
    // The English begins with a word of libxml2's own; the Estonian is what this row is for.
    QTest::newRow("attribute without a value: its name kept")
        << QByteArray("<r a></r>") << QString() << QStringLiteral("Atribuudil a peab olema väärtus") << false;
    QTest::newRow("second root") << QByteArray("<a/><b/>") << QStringLiteral("Extra content at the end")
                                 << QStringLiteral("Dokumendi lõpus on liigset sisu") << false;
    // XML 1.0 does not allow this character even as a reference. The number in the message is
    // carried over into the Estonian.
    QTest::newRow("character out of range")
        << QByteArray("<r>&#1;</r>") << QStringLiteral("xmlParseCharRef: invalid xmlChar value 1")
        << QStringLiteral("Märgiviide annab lubamatu märgi (kood 1)") << false;
    // A comment may stand before the root element but cannot replace it, and this does not count
    // as an empty document.
    QTest::newRow("no root element") << QByteArray("<!-- only a comment -->") << QStringLiteral("Start tag expected")
                                     << QStringLiteral("Oodati algusmärgendit, '<' puudub") << false;
}

void TestErrorTexts::estonianByCode()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, english);
    QFETCH(QString, estonian);
    QFETCH(bool, empty);
    try {
        // The result is not wanted: each row must throw, and reaching the next line is the
        // failure.
        XmlDocument::parseText(text);
        QFAIL("parsed");
    } catch (const ParseError &e) {
        // Only the start is compared, so a row with an empty English text accepts any message. The
        // Estonian reason below is compared whole.
        QVERIFY2(e.message().startsWith(english), qPrintable(e.message()));
        QCOMPARE(e.localReason(), estonian);
        QCOMPARE(e.emptyDocument(), empty);
    }
}

void TestErrorTexts::unknownCodeStaysEnglish_data()
{
    QTest::addColumn<int>("domain");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("shown");

    // The line break at the end of the message is dropped before the number is added, so the note
    // stays on the same line.
    QTest::newRow("a code not in the table") << 1 << 4242 << QByteArray("Something new happened\n")
                                             << QStringLiteral("Something new happened (libxml2 viga 4242)");
    // The table is looked up by domain and code together; code 76 from this domain must not borrow
    // the wording of the known one.
    QTest::newRow("a known code from another domain") << 12 << 76 << QByteArray("Tag mismatch elsewhere")
                                                      << QStringLiteral("Tag mismatch elsewhere (libxml2 viga 76)");
    // Neither %1 nor {1} may be filled in when the number is added, as a plain QString::arg chain
    // over the message would do.
    QTest::newRow("placeholders in the text stay")
        << 1 << 4243 << QByteArray("50%1 of {1}") << QStringLiteral("50%1 of {1} (libxml2 viga 4243)");
    // The name is taken out of the message and put into the wording, and must not be searched for
    // placeholders again once it is there.
    QTest::newRow("a detail that looks like a placeholder")
        << 1 << 26 << QByteArray("Entity '{2}%1' not defined") << QStringLiteral("Olem '{2}%1' on deklareerimata");
}

void TestErrorTexts::unknownCodeStaysEnglish()
{
    QFETCH(int, domain);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    QFETCH(QString, shown);
    QCOMPARE(estonianLibraryMessage({ domain, code, message }), shown);
}

void TestErrorTexts::stylesheetWordings_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("estonian");

    // A message of two lines is translated line by line, each with its own wording, and the break
    // between them stays.
    QTest::newRow("unknown function") << QStringLiteral(
        "xmlXPathCompOpEval: function none not found\nUnregistered function")
                                      << QStringLiteral("XPath: funktsiooni none ei leitud\nTundmatu funktsioon");
    QTest::newRow("undeclared variable") << QStringLiteral("Variable 'nowhere' has not been declared.")
                                         << QStringLiteral("Muutuja 'nowhere' on deklareerimata");
    QTest::newRow("not a stylesheet") << QStringLiteral("xsltParseStylesheetProcess : document is not a stylesheet")
                                      << QStringLiteral("Dokument ei ole stiileht (juurelement pole xsl:stylesheet)");
    // Both the instruction's name and the expression are details that move over unchanged, here
    // "xsl:value-of" and "f:(".
    QTest::newRow("select that does not compile")
        << QStringLiteral("xsl:value-of : could not compile select expression 'f:('")
        << QStringLiteral("xsl:value-of: valiku avaldist 'f:(' ei õnnestunud kompileerida");
    // Unlike a parser message, an unknown line gets no number added; it comes back exactly as it
    // went in.
    QTest::newRow("a line not known stays")
        << QStringLiteral("Something else entirely") << QStringLiteral("Something else entirely");
}

void TestErrorTexts::stylesheetWordings()
{
    QFETCH(QString, english);
    QFETCH(QString, estonian);
    QCOMPARE(estonianStylesheetMessage(english), estonian);
}

// Every parse error that a fixture of the project gives has its wording in the table.
void TestErrorTexts::fixturesParseErrorsAreTranslated()
{
    // Matches the note that an error without a wording gets at its end, such as "(libxml2 viga
    // 4242)". If that note is reworded, this pattern has to follow, or the test below would find
    // nothing to object to.
    static const QRegularExpression untranslated(QStringLiteral("\\(libxml2 viga \\d+\\)$"));
    int failing = 0;
    // Takes all files in all subdirectories, whatever their type. A file that parses is simply
    // passed over, so a new fixture is covered without being listed.
    QDirIterator files(QStringLiteral(SULVANA_TEST_DATA), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        try {
            XmlDocument::parseFile(path);
        } catch (const ParseError &e) {
            ++failing;
            // The path is put into the report because the loop stops at the first error without a
            // wording.
            QVERIFY2(!untranslated.match(e.localReason()).hasMatch(),
                qPrintable(path + QStringLiteral(": ") + e.localReason()));
        } catch (const std::exception &) {
            // not a parse of the document (a packed file's rule, an unreadable file)
        }
    }
    // With no failing fixture, or an empty directory, the loop would have checked nothing and
    // still passed.
    QVERIFY(failing > 0);
}

QTEST_GUILESS_MAIN(TestErrorTexts)
#include "tst_core_error_texts.moc"
