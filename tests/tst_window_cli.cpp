// The window's commands and sulvana-cli on one fixture: the same bytes in the memos, the
// saved result and XMLTree.log. Also the memo holding exactly the text the command line
// computes for it.
#include "WindowTestMain.h"

#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/Memo.h"
#include "app/uXMLMain.h"
#include "xml/MemoText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

using namespace sulvana;

namespace {

const QString kData = QStringLiteral(SULVANA_TEST_DATA "/cli");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    std::unique_ptr<TfXMLMain> m_win;
    QStringList m_boxes;
    QStringList m_answers;
};

void TestWindowCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("window")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("cli")));
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir->filePath(QStringLiteral("window")));
    m_boxes.clear();
    setErrorBoxSeam([this](QWidget *, const QString &text) { m_boxes << text; });
    setFilePromptSeam([this](QWidget *, const FilePromptRequest &) {
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    });
    m_win = std::make_unique<TfXMLMain>();
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
}

void TestWindowCli::cleanup()
{
    m_win.reset();
    setErrorBoxSeam(nullptr);
    setFilePromptSeam(nullptr);
    QDir::setCurrent(m_oldCwd);
    m_dir.reset();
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
    m_win->mXML->setUtf8Text(given);
    QCOMPARE(m_win->mXML->utf8Text(), memoTextUtf8(given));
    m_win->mXSL->setText(QString::fromUtf8(given));
    QCOMPARE(m_win->mXSL->text(), memoText(QString::fromUtf8(given)));
}

void TestWindowCli::commandsGiveTheSameBytes()
{
    const QString source = kData + QStringLiteral("/source.xml");
    const QString xsl = kData + QStringLiteral("/report.xsl");
    m_answers = { source, xsl };
    m_win->bbtnLoadXMLClick();
    m_win->bbtnLoadXSLClick();
    m_win->pcLehed->setCurrentIndex(2);
    m_win->pcLehed->setCurrentIndex(4);
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(u'\n')));
    QVERIFY(m_win->mXML->text().contains(u'\u00a0'));

    const QString cliFolder = m_dir->filePath(QStringLiteral("cli"));
    const QByteArray shown = cliOutput({ QStringLiteral("show"), source }, cliFolder);
    QCOMPARE(shown, m_win->XMLDoc.xml());
    QCOMPARE(memoTextUtf8(shown), m_win->mXML->utf8Text());

    // "Salvesta tulemus faili" saves the UTF-8 of the result memo.
    const QByteArray result = cliOutput({ QStringLiteral("transform"), source, xsl }, cliFolder);
    QVERIFY(result.contains("P\xc3\xb5hi"));
    QCOMPARE(result, m_win->mRes->utf8Text());

    QVERIFY(cliOutput({ QStringLiteral("tree"), source }, cliFolder).isEmpty());
    const QByteArray log = readFile(m_dir->filePath(QStringLiteral("window/XMLTree.log")));
    QVERIFY(log.startsWith("*orders\r\n"));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("cli/XMLTree.log"))), log);
}

SULVANA_WINDOW_TEST_MAIN(TestWindowCli)
#include "tst_window_cli.moc"
