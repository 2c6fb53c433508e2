// The window's commands and sulvana-cli on one fixture: the same bytes in the memos, the
// saved result and XMLTree.log; and stylesheets that only give the same result when the
// command line reads them exactly as the window's XSL memo holds them.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

using namespace sulvana;

namespace {

const QString kData = QStringLiteral(SULVANA_TEST_DATA "/cli");

// Standard output of a successful run in folder; empty after a failure.
QByteArray cliOutput(const QStringList &args, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(SULVANA_CLI), args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// A text stylesheet: head (the declaration), then the template's body.
QByteArray stylesheetWith(const QByteArray &head, const QByteArray &body)
{
    return head
        + "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
          "<xsl:output method='text'/><xsl:template match='/'>"
        + body + "</xsl:template></xsl:stylesheet>";
}

} // namespace

class TestWindowCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stylesheetReadAsTheMemoHoldsIt_data();
    void stylesheetReadAsTheMemoHoldsIt();
    void commandsGiveTheSameBytes();

private:
    WindowFixture m_fx;
};

void TestWindowCli::init()
{
    QVERIFY(m_fx.start(QStringLiteral("window")));
    QVERIFY(QDir(m_fx.folder()).mkpath(QStringLiteral("cli")));
}

void TestWindowCli::cleanup()
{
    m_fx.stop();
}

void TestWindowCli::stylesheetReadAsTheMemoHoldsIt_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("result");
    const QByteArray utf8("<?xml version='1.0' encoding='UTF-8'?>");
    const QByteArray separators("a\xc2\xa0"
                                "b\xe2\x80\xa8"
                                "c\xe2\x80\xa9"
                                "d\xc2\x85");
    QTest::newRow("separators and no-break space are no line breaks") << stylesheetWith(utf8, separators) << separators;
    QTest::newRow("lone CR and CR LF in the result")
        << stylesheetWith(utf8, "a&#13;b&#13;&#10;c&#10;") << QByteArray("a\rb\r\nc\n");
    QTest::newRow("a stylesheet in Latin-1")
        << stylesheetWith("<?xml version='1.0' encoding='ISO-8859-1'?>", "P\xf5hi") << QByteArray("P\xc3\xb5hi");
}

// "Lae XSL fail" puts the file's text in mXSL, and page "Tulemus" transforms what mXSL holds;
// sulvana-cli transform must read the file into exactly those bytes.
void TestWindowCli::stylesheetReadAsTheMemoHoldsIt()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, result);
    const QString source = kData + QStringLiteral("/source.xml");
    const QString xsl = m_fx.path(QStringLiteral("rule.xsl"));
    QVERIFY(writeFile(xsl, file));
    m_fx.answers = { source, xsl };
    m_fx.win()->bbtnLoadXMLClick();
    m_fx.win()->bbtnLoadXSLClick();
    turnPage(m_fx.win(), TfXMLMain::PageResult);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'\n')));
    QCOMPARE(m_fx.win()->mRes->utf8Text(), result);
    QCOMPARE(cliOutput({ QStringLiteral("transform"), source, xsl }, m_fx.path(QStringLiteral("cli"))), result);
}

void TestWindowCli::commandsGiveTheSameBytes()
{
    const QString source = kData + QStringLiteral("/source.xml");
    const QString xsl = kData + QStringLiteral("/report.xsl");
    m_fx.answers = { source, xsl };
    m_fx.win()->bbtnLoadXMLClick();
    m_fx.win()->bbtnLoadXSLClick();
    turnPage(m_fx.win(), TfXMLMain::PageResult);
    turnPage(m_fx.win(), TfXMLMain::PageTree);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'\n')));
    QVERIFY(m_fx.win()->mXML->text().contains(u'\u00a0'));

    const QString cliFolder = m_fx.path(QStringLiteral("cli"));
    const QByteArray shown = cliOutput({ QStringLiteral("show"), source }, cliFolder);
    QCOMPARE(shown, m_fx.win()->XMLDoc.xml());
    QCOMPARE(shown, m_fx.win()->mXML->utf8Text());

    // "Salvesta tulemus faili" saves the UTF-8 of the result memo.
    const QByteArray result = cliOutput({ QStringLiteral("transform"), source, xsl }, cliFolder);
    QVERIFY(result.contains("P\xc3\xb5hi"));
    QCOMPARE(result, m_fx.win()->mRes->utf8Text());

    QVERIFY(cliOutput({ QStringLiteral("tree"), source }, cliFolder).isEmpty());
    const QByteArray log = readFile(m_fx.path(QStringLiteral("window/XMLTree.log")));
    QVERIFY(log.startsWith("*orders\r\n"));
    QCOMPARE(readFile(m_fx.path(QStringLiteral("cli/XMLTree.log"))), log);
}

SULVANA_WINDOW_TEST_MAIN(TestWindowCli)
#include "tst_window_cli.moc"
