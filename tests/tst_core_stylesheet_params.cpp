/*
 * Tests the listing of a stylesheet's top-level params, the choice between definitions of one name
 * across modules, the values then passed on, and the one-line form of a default. Most cases are
 * table rows: a data function supplies stylesheet text with the expected result, and the test of
 * the same name runs once per row. Small helpers build the stylesheet text and flatten the
 * returned list into strings, so a whole result is compared in one step, order included. The
 * module cases need real files, written to a temporary folder or saved as copies of web
 * stylesheets before the listing reads them.
 */
#include "TestFiles.h"
#include "commands/NetworkStylesheet.h"
#include "commands/StylesheetParamList.h"
#include "io/WriteCalls.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace sulvana;

using Files = QList<QPair<QByteArray, QByteArray>>; // file name in the folder, its text

// The top-level params the window lists for mXSL's text and the modules it reaches: the main
// stylesheet's own ("name | select | content | passed"), then which definition applies across
// modules by import precedence (fixtures written to a folder), and what a value passes.
class TestStylesheetParams : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each slot with the one of the same name plus _data and runs it once per row
    // added there. Renaming only one of a pair breaks that link, and QFETCH then finds no data. A
    // slot without a _data partner runs once.
    void listing_data();
    void listing();
    void notParsing_data();
    void notParsing();
    void precedence_data();
    void precedence();
    void passed_data();
    void passed();
    void webStylesheetReadsCopies();
    void oneLineDefault_data();
    void oneLineDefault();
};

namespace {

QByteArray sheet(const QByteArray &topLevel, const QByteArray &declarations = {})
{
    // The declarations follow the attribute directly, so a caller has to begin them with a space,
    // as in " xmlns:my='urn:my'".
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'" + declarations + ">\n"
        + topLevel + "\n<xsl:template match='/'/>\n</xsl:stylesheet>\n";
}

QStringList rows(const QList<StylesheetParam> &params)
{
    // Empty fields keep their separators, so a param with neither select nor content reads "b |  |
    // | b". The last name is the one a value is passed under, which differs from the first when
    // there is a prefix. A negative overriddenIn means that this definition applies.
    QStringList rows;
    for (const StylesheetParam &param : params)
        rows << param.name + QStringLiteral(" | ") + param.select + QStringLiteral(" | ")
                + (param.hasContent ? QStringLiteral("content") : QString()) + QStringLiteral(" | ")
                + QString::fromUtf8(param.passedName)
                + (param.overriddenIn >= 0 ? QStringLiteral(" | hidden") : QString());
    return rows;
}

// "module: name = default", and which module's definition applies when it is not this one.
QStringList moduleRows(const StylesheetParamList &list)
{
    QStringList rows;
    // Both module and overriddenIn are indexes into list.modules. A module that declares no param
    // leaves no row, so it shows up only where it hides another module's definition, or through a
    // variable.
    for (const StylesheetParam &param : list.params) {
        QString row = list.modules[param.module].name + QStringLiteral(": ") + param.name + QStringLiteral(" = ")
            + (param.hasContent ? oneLine(param.content) : param.select);
        // The word in brackets tells what won: muutuja for a variable, varjatud for another param.
        // For example, "a.xsl: p = 'a' (varjatud: main.xsl)" says that the p of main.xsl applies
        // instead of this one.
        if (param.overriddenIn >= 0)
            row += (param.overriddenByVariable ? QStringLiteral(" (muutuja: ") : QStringLiteral(" (varjatud: "))
                + list.modules[param.overriddenIn].name + u')';
        rows << row;
    }
    return rows;
}

} // namespace

void TestStylesheetParams::listing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("none") << sheet("<xsl:output method='text'/>") << QStringList();
    QTest::newRow("select, as written") << sheet("<xsl:param name='p' select=\"concat('a', &quot;b&quot;)\"/>")
                                        << QStringList { QStringLiteral("p | concat('a', \"b\") |  | p") };
    // Blank text alone or a comment alone does not count as content, so all three params read as
    // having no default.
    QTest::newRow("neither select nor content")
        << sheet("<xsl:param name='p'/><xsl:param name='q'> \n </xsl:param><xsl:param name='r'><!--c--></xsl:param>")
        << QStringList { QStringLiteral("p |  |  | p"), QStringLiteral("q |  |  | q"), QStringLiteral("r |  |  | r") };
    QTest::newRow("content") << sheet("<xsl:param name='t'>tekst</xsl:param>"
                                      "<xsl:param name='e'><b><xsl:value-of select='1'/></b></xsl:param>")
                             << QStringList { QStringLiteral("t |  | content | t"),
                                    QStringLiteral("e |  | content | e") };
    QTest::newRow("in document order, with other top-level elements")
        << sheet("<xsl:param name='b'/><xsl:output method='xml'/><xsl:param name='a' select='1'/>")
        << QStringList { QStringLiteral("b |  |  | b"), QStringLiteral("a | 1 |  | a") };
    // The listed name stays as written, while the passed name carries the namespace address in
    // braces, so it does not depend on which prefix the stylesheet picked.
    QTest::newRow("prefixed name") << sheet("<xsl:param name='my:p' select='2'/>", " xmlns:my='urn:my'")
                                   << QStringList { QStringLiteral("my:p | 2 |  | {urn:my}p") };
    QTest::newRow("another prefix for the XSLT namespace, xsl:transform") << QByteArray(
        "<t:transform version='1.0' xmlns:t='http://www.w3.org/1999/XSL/Transform'>"
        "<t:param name='p' select='3'/></t:transform>") << QStringList { QStringLiteral("p | 3 |  | p") };
    QTest::newRow("XSLT as the default namespace") << QByteArray(
        "<stylesheet version='1.0' xmlns='http://www.w3.org/1999/XSL/Transform'>"
        "<param name='p'/></stylesheet>") << QStringList { QStringLiteral("p |  |  | p") };
    // In XSLT an unprefixed name is in no namespace, even where a default one is declared. The
    // passed name is therefore plain p and not {urn:d}p.
    QTest::newRow("a default namespace does not apply to the name") << QByteArray(
        "<x:stylesheet version='1.0' xmlns:x='http://www.w3.org/1999/XSL/Transform' xmlns='urn:d'>"
        "<x:param name='p'/></x:stylesheet>") << QStringList { QStringLiteral("p |  |  | p") };
    // Elements are recognised by namespace and not by prefix: here xsl:param belongs to
    // urn:not-xslt and is skipped, while x:param is listed.
    QTest::newRow("prefix xsl bound elsewhere") << QByteArray(
        "<x:stylesheet version='1.0' xmlns:x='http://www.w3.org/1999/XSL/Transform' xmlns:xsl='urn:not-xslt'>"
        "<xsl:param name='no'/><x:param name='yes'/></x:stylesheet>")
                                                << QStringList { QStringLiteral("yes |  |  | yes") };
    QTest::newRow("inside templates, not top-level")
        << sheet("<xsl:template name='n'><xsl:param name='local'/></xsl:template><xsl:param name='top'/>")
        << QStringList { QStringLiteral("top |  |  | top") };
    QTest::newRow("variables left out") << sheet("<xsl:variable name='v' select='1'/><xsl:param name='p'/>")
                                        << QStringList { QStringLiteral("p |  |  | p") };
    // Both definitions stay in the list, and the second is marked hidden. Its overriddenIn then
    // names its own module, so the index may equal the param's module.
    QTest::newRow("a name twice: the first applies")
        << sheet("<xsl:param name='p' select='1'/><xsl:param name='p' select='2'/>")
        << QStringList { QStringLiteral("p | 1 |  | p"), QStringLiteral("p | 2 |  | p | hidden") };
    QTest::newRow("without a name") << sheet("<xsl:param select='1'/><xsl:param name=''/>") << QStringList();
    // A literal result element may serve as a whole stylesheet, but it has no top-level elements,
    // so the xsl:param inside it is not listed.
    QTest::newRow("not a stylesheet element") << QByteArray(
        "<html xsl:version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:param name='p'/></html>") << QStringList();
    QTest::newRow("stylesheet element of no namespace")
        << QByteArray("<stylesheet><param name='p'/></stylesheet>") << QStringList();
}

void TestStylesheetParams::listing()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    // Given text alone, without an address, the listing covers just the stylesheet's own params;
    // these rows hold no import or include.
    QCOMPARE(rows(listStylesheetParams(text).params), expected);
}

void TestStylesheetParams::notParsing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("line");

    QTest::newRow("unclosed") << sheet("<xsl:param name='p'>") << qint64(4);
    QTest::newRow("empty") << QByteArray() << qint64(0);
    QTest::newRow("undeclared prefix") << QByteArray("<xsl:stylesheet/>") << qint64(1);
}

void TestStylesheetParams::notParsing()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, line);
    try {
        listStylesheetParams(text);
        // Reached only if the call above did not throw. QFAIL records the failure and leaves the
        // function.
        QFAIL("no failure");
    } catch (const MemoParseError &e) {
        QCOMPARE(e.memo(), MemoParseError::Memo::Stylesheet);
        QVERIFY(!e.message().isEmpty());
        if (line > 0)
            QCOMPARE(e.line(), line);
    }
}

// Each case a folder: main.xsl (given as mXSL's text, under its file) and the modules it reaches.
void TestStylesheetParams::precedence_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("notes"); // DIR: the folder

    // The value is wrapped in quotes inside select, which makes it an XPath string: p("p", "main")
    // gives select="'main'", and the expected row reads p = 'main' with the quotes kept.
    const auto p = [](const QByteArray &name, const QByteArray &value) -> QByteArray {
        return "<xsl:param name='" + name + "' select=\"'" + value + "'\"/>";
    };
    QTest::newRow("the importing stylesheet wins")
        << Files { { "main.xsl", sheet("<xsl:import href='a.xsl'/>" + p("p", "main")) },
               { "a.xsl", sheet(p("p", "a") + p("q", "a")) } }
        << QStringList { QStringLiteral("main.xsl: p = 'main'"), QStringLiteral("a.xsl: p = 'a' (varjatud: main.xsl)"),
               QStringLiteral("a.xsl: q = 'a'") }
        << QStringList();
    QTest::newRow("a later import wins over an earlier one")
        << Files { { "main.xsl", sheet("<xsl:import href='a.xsl'/><xsl:import href='b.xsl'/>") },
               { "a.xsl", sheet(p("p", "a")) }, { "b.xsl", sheet(p("p", "b")) } }
        << QStringList { QStringLiteral("a.xsl: p = 'a' (varjatud: b.xsl)"), QStringLiteral("b.xsl: p = 'b'") }
        << QStringList();
    QTest::newRow("an import's import is below it")
        << Files { { "main.xsl", sheet("<xsl:import href='a.xsl'/>") },
               { "a.xsl", sheet("<xsl:import href='b.xsl'/>" + p("p", "a")) }, { "b.xsl", sheet(p("p", "b")) } }
        << QStringList { QStringLiteral("a.xsl: p = 'a'"), QStringLiteral("b.xsl: p = 'b' (varjatud: a.xsl)") }
        << QStringList();
    // An include acts as if its elements stood in the including stylesheet, so a.xsl ranks with
    // main.xsl and beats the imported b.xsl, although the listing puts b.xsl first.
    QTest::newRow("an include has the includer's precedence")
        << Files { { "main.xsl", sheet("<xsl:import href='b.xsl'/><xsl:include href='a.xsl'/>") },
               { "a.xsl", sheet(p("p", "a")) }, { "b.xsl", sheet(p("p", "b")) } }
        << QStringList { QStringLiteral("b.xsl: p = 'b' (varjatud: a.xsl)"), QStringLiteral("a.xsl: p = 'a'") }
        << QStringList();
    // The import of c.xsl moves up into main.xsl along with the include, behind the import of
    // b.xsl. From lowest to highest the order is b, c, main, so the p of c.xsl wins.
    QTest::newRow("an included module's imports come after the includer's")
        << Files { { "main.xsl", sheet("<xsl:import href='b.xsl'/><xsl:include href='a.xsl'/>") },
               { "a.xsl", sheet("<xsl:import href='c.xsl'/>") }, { "b.xsl", sheet(p("p", "b")) },
               { "c.xsl", sheet(p("p", "c")) } }
        << QStringList { QStringLiteral("b.xsl: p = 'b' (varjatud: c.xsl)"), QStringLiteral("c.xsl: p = 'c'") }
        << QStringList();
    // Reading c.xsl at both places gives the order c, a, c, b from lowest to highest. The second
    // place puts c.xsl above a.xsl, so its p wins, and it is still listed only once.
    QTest::newRow("a module imported twice counts where it comes last")
        << Files { { "main.xsl", sheet("<xsl:import href='a.xsl'/><xsl:import href='b.xsl'/>") },
               { "a.xsl", sheet("<xsl:import href='c.xsl'/>" + p("p", "a")) },
               { "b.xsl", sheet("<xsl:import href='c.xsl'/>") }, { "c.xsl", sheet(p("p", "c")) } }
        << QStringList { QStringLiteral("a.xsl: p = 'a' (varjatud: c.xsl)"), QStringLiteral("c.xsl: p = 'c'") }
        << QStringList();
    QTest::newRow("a variable of higher precedence hides the param")
        << Files { { "main.xsl", sheet("<xsl:import href='a.xsl'/><xsl:variable name='p' select='1'/>") },
               { "a.xsl", sheet(p("p", "a")) } }
        << QStringList { QStringLiteral("a.xsl: p = 'a' (muutuja: main.xsl)") } << QStringList();
    // The b.xsl that sub/a.xsl names is found in sub, and ../c.xsl beside main.xsl. File names
    // that occur once are shown without their folder.
    QTest::newRow("hrefs resolve against their own module")
        << Files { { "main.xsl", sheet("<xsl:import href='sub/a.xsl'/>") },
               { "sub/a.xsl", sheet("<xsl:import href='b.xsl'/><xsl:import href='../c.xsl'/>" + p("a", "1")) },
               { "sub/b.xsl", sheet(p("b", "2")) }, { "c.xsl", sheet(p("c", "3")) } }
        << QStringList { QStringLiteral("a.xsl: a = '1'"), QStringLiteral("b.xsl: b = '2'"),
               QStringLiteral("c.xsl: c = '3'") }
        << QStringList();
    QTest::newRow("modules of one file name told apart by their path")
        << Files { { "main.xsl", sheet("<xsl:import href='x/m.xsl'/><xsl:import href='y/m.xsl'/>") },
               { "x/m.xsl", sheet(p("p", "x")) }, { "y/m.xsl", sheet(p("q", "y")) } }
        << QStringList { QStringLiteral("x/m.xsl: p = 'x'"), QStringLiteral("y/m.xsl: q = 'y'") } << QStringList();
    // The parameter entity pulls in ents.ent, which defines letters as 'abc' with its quotes. The
    // entity is expanded within the attribute, so the listed select is the finished 'abc' and not
    // the reference.
    QTest::newRow("a module's entities from the file beside it")
        << Files { { "main.xsl", sheet("<xsl:include href='a.xsl'/>") },
               { "a.xsl",
                   "<!DOCTYPE xsl:stylesheet [<!ENTITY % ents SYSTEM 'ents.ent'> %ents;]>\n"
                       + sheet("<xsl:param name='p' select='&letters;'/>") },
               { "ents.ent", "<!ENTITY letters \"'abc'\">" } }
        << QStringList { QStringLiteral("a.xsl: p = 'abc'") } << QStringList();
    // Two links lead back here: a.xsl to main.xsl and b.xsl to a.xsl. Each gives a note and is not
    // followed, and the m of b.xsl is still hidden by the one in main.xsl. The notes are compared
    // in order, with that of b.xsl first.
    QTest::newRow("an import cycle is read once")
        << Files { { "main.xsl", sheet("<xsl:import href='a.xsl'/>" + p("m", "1")) },
               { "a.xsl", sheet("<xsl:import href='main.xsl'/><xsl:import href='b.xsl'/>" + p("a", "2")) },
               { "b.xsl", sheet("<xsl:import href='a.xsl'/>" + p("m", "b")) } }
        << QStringList { QStringLiteral("main.xsl: m = '1'"), QStringLiteral("a.xsl: a = '2'"),
               QStringLiteral("b.xsl: m = 'b' (varjatud: main.xsl)") }
        << QStringList { QStringLiteral("b.xsl viitab tagasi moodulile a.xsl (tsükkel); seda ei loeta teist korda."),
               QStringLiteral("a.xsl viitab tagasi moodulile main.xsl (tsükkel); seda ei loeta teist korda.") };
    QTest::newRow("an include cycle is read once")
        << Files { { "main.xsl", sheet("<xsl:include href='a.xsl'/>") },
               { "a.xsl", sheet("<xsl:include href='a.xsl'/>" + p("a", "1")) } }
        << QStringList { QStringLiteral("a.xsl: a = '1'") }
        << QStringList { QStringLiteral("a.xsl viitab tagasi moodulile a.xsl (tsükkel); seda ei loeta teist korda.") };
    QTest::newRow("a missing module is a note, the rest listed")
        << Files { { "main.xsl", sheet("<xsl:import href='gone.xsl'/><xsl:include href='a.xsl'/>") },
               { "a.xsl", sheet(p("a", "1")) } }
        << QStringList { QStringLiteral("a.xsl: a = '1'") }
        << QStringList { QStringLiteral("Moodulit DIR/gone.xsl ei leitud.") };
    QTest::newRow("a module that does not parse is a note")
        << Files { { "main.xsl", sheet("<xsl:import href='bad.xsl'/>" + p("m", "1")) },
               { "bad.xsl", "<xsl:stylesheet" } }
        << QStringList { QStringLiteral("main.xsl: m = '1'") }
        << QStringList { QStringLiteral("Moodulit DIR/bad.xsl ei saanud lugeda: ") };
    QTest::newRow("a local stylesheet reads nothing from the network")
        << Files { { "main.xsl", sheet("<xsl:import href='http://example.org/a.xsl'/>" + p("m", "1")) } }
        << QStringList { QStringLiteral("main.xsl: m = '1'") }
        << QStringList { QStringLiteral(
               "Moodulit http://example.org/a.xsl ei loeta: laaditabel ei loe midagi võrgust.") };
}

void TestStylesheetParams::precedence()
{
    QFETCH(Files, files);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, notes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const auto &[name, text] : files) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        // Names such as sub/a.xsl need their folder before the file can be created. mkpath also
        // succeeds when the folder is already there.
        QVERIFY(QDir(dir.path()).mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, text));
    }
    const QString main = dir.filePath(QStringLiteral("main.xsl"));
    const StylesheetParamList list = listStylesheetParams(readFile(main), main);
    QCOMPARE(moduleRows(list), expected);
    // The starting stylesheet is the first module even when it declares no params and so has no
    // row of its own.
    QCOMPARE(list.modules.constFirst().name, QStringLiteral("main.xsl"));
    QStringList shown = list.notes;
    // The temporary folder has a different path on each run, so it is replaced by DIR before the
    // comparison.
    for (QString &note : shown) {
        note.replace(dir.path(), QStringLiteral("DIR"));
        if (note.contains(QStringLiteral("ei saanud lugeda: "))) // the parser's own words follow
            note = note.left(note.indexOf(QStringLiteral(": ")) + 2);
    }
    QCOMPARE(shown, notes);
}

void TestStylesheetParams::passed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<StylesheetParams>("values");
    QTest::addColumn<StylesheetParams>("expected");

    // The same two values go into the first three rows; only what the stylesheet declares decides
    // which of them remain.
    const StylesheetParams pq { { "p", "1" }, { "q", "2" } };
    QTest::newRow("declared") << sheet("<xsl:param name='p'/><xsl:param name='q'/>") << pq << pq;
    QTest::newRow("declared nowhere: added by name, passed") << sheet("<xsl:param name='p'/>") << pq << pq;
    QTest::newRow("a variable's name is not passed")
        << sheet("<xsl:param name='p'/><xsl:variable name='q' select='0'/>") << pq << StylesheetParams { { "p", "1" } };
    // Names are matched with their namespace. The variable my:q takes out {urn:my}q, while the
    // plain q is another name, declared nowhere, and stays.
    QTest::newRow("prefixed") << sheet("<xsl:variable name='my:q' select='0'/>", " xmlns:my='urn:my'")
                              << StylesheetParams { { "q", "1" }, { "{urn:my}q", "2" } }
                              << StylesheetParams { { "q", "1" } };
}

void TestStylesheetParams::passed()
{
    QFETCH(QByteArray, text);
    QFETCH(StylesheetParams, values);
    QFETCH(StylesheetParams, expected);
    // The same filtering is checked by two routes: from a list already made, and from the
    // stylesheet text.
    QCOMPARE(passedParams(values, listStylesheetParams(text)), expected);
    QCOMPARE(usableParams(values, text, {}, {}), expected);
    // A text that does not parse keeps them all: the page tells of it in its own order.
    QCOMPARE(usableParams(values, "<xsl:stylesheet", {}, {}), values);
}

// A stylesheet fetched from the network: its modules from the copies kept with it, nothing else.
void TestStylesheetParams::webStylesheetReadsCopies()
{
    QTemporaryDir cache;
    QVERIFY(cache.isValid());
    const QString address = QStringLiteral("https://example.org/xsl/main.xsl");
    const QByteArray main = sheet("<xsl:import href='lib/a.xsl'/><xsl:import href='gone.xsl'/>"
                                  "<xsl:import href='file:///etc/passwd'/><xsl:param name='m'/>");
    // Only main.xsl and lib/a.xsl are saved. The import of gone.xsl therefore has no copy to read
    // and must end as a note.
    saveWebStylesheet(cache.path(),
        { { address, main },
            { QStringLiteral("https://example.org/xsl/lib/a.xsl"),
                sheet("<xsl:param name='a' select='1'/><xsl:param name='m' select='2'/>") } },
        systemWriteCalls());
    const StylesheetParamList list = listStylesheetParams(main, address, cache.path());
    // The param m of main.xsl has no default, so its row ends right after the equals sign. It
    // still hides the m of a.xsl, whose default is 2: a definition without a default takes
    // precedence too.
    QCOMPARE(moduleRows(list),
        (QStringList { QStringLiteral("main.xsl: m = "), QStringLiteral("a.xsl: a = 1"),
            QStringLiteral("a.xsl: m = 2 (varjatud: main.xsl)") }));
    QCOMPARE(list.notes,
        (QStringList { QStringLiteral("Moodulit https://example.org/xsl/gone.xsl ei leitud."),
            QStringLiteral(
                "Moodulit file:///etc/passwd ei loeta: võrgust tulnud laaditabel ei loe kohalikke faile.") }));
}

void TestStylesheetParams::oneLineDefault_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Runs of spaces, tabs and line breaks become one space, and those at the ends disappear.
    QTest::newRow("lines made one") << QStringLiteral("\n  a\n\tb  c\n") << QStringLiteral("a b c");
    // Of 130 characters the first 120 are kept and the ellipsis is added after them, so the result
    // is 121 characters long.
    QTest::newRow("long cut") << QString(130, u'x') << QString(120, u'x') + u'\u2026';
}

void TestStylesheetParams::oneLineDefault()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(oneLine(text), expected);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc include has to
// follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStylesheetParams)
#include "tst_core_stylesheet_params.moc"
