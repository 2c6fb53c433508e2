// The window's commands and sulvana-cli on one fixture: the same bytes in the memos, the
// saved result and XMLTree.log. Also the memo holding exactly the text the command line
// computes for it.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"

#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/uXMLMain.h"
#include "memo/text/MemoTextRule.h"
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

} // namespace

class TestWindowCli : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void memoKeepsEveryCharacter_data();
    void memoKeepsEveryCharacter();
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

void TestWindowCli::memoKeepsEveryCharacter_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::newRow("no-break space") << QByteArray("a\xc2\xa0"
                                                  "b\xc2\xa0");
    QTest::newRow("line and paragraph separators") << QByteArray("a\xe2\x80\xa8"
                                                                 "b\xe2\x80\xa9"
                                                                 "c");
    QTest::newRow("lines") << QByteArray("a\r\nb\rc\n\nd\r");
    QTest::newRow("ends at NUL") << QByteArray("a\nb\0c", 5);
    QTest::newRow("not UTF-8") << QByteArray("a\xff\r\n\xc3(\xe2\x80\r\xed\xa0\x80z\xe2");
}

// What the memo gives back is what memoTextUtf8 says it holds: the command line builds the
// window's texts on that.
void TestWindowCli::memoKeepsEveryCharacter()
{
    QFETCH(QByteArray, given);
    m_fx.win()->mXML->setUtf8Text(given);
    QCOMPARE(m_fx.win()->mXML->utf8Text(), memoTextUtf8(given));
    m_fx.win()->mXSL->setText(QString::fromUtf8(given));
    QCOMPARE(m_fx.win()->mXSL->text(), memoText(QString::fromUtf8(given)));
}

void TestWindowCli::commandsGiveTheSameBytes()
{
    const QString source = kData + QStringLiteral("/source.xml");
    const QString xsl = kData + QStringLiteral("/report.xsl");
    m_fx.answers = { source, xsl };
    m_fx.win()->bbtnLoadXMLClick();
    m_fx.win()->bbtnLoadXSLClick();
    m_fx.win()->pcLehed->setCurrentIndex(2);
    m_fx.win()->pcLehed->setCurrentIndex(4);
    QVERIFY2(m_fx.boxes.isEmpty(), qPrintable(m_fx.boxes.join(u'\n')));
    QVERIFY(m_fx.win()->mXML->text().contains(u'\u00a0'));

    const QString cliFolder = m_fx.path(QStringLiteral("cli"));
    const QByteArray shown = cliOutput({ QStringLiteral("show"), source }, cliFolder);
    QCOMPARE(shown, m_fx.win()->XMLDoc.xml());
    QCOMPARE(memoTextUtf8(shown), m_fx.win()->mXML->utf8Text());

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
