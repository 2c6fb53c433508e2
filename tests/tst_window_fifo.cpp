// A FIFO the window reaches, chosen with "Fail mille avad on pakitud" ticked, read by the
// stylesheet or named by the result page, is refused at once: nothing waits for a writer, so
// there is no long work for Esc to stop.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/uXMLMain.h"
#include "io/FileServices.h"
#include "memo/view/Memo.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImage>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace sulvana;

namespace {

const QString kNotRegular = QStringLiteral("Not a regular file");

// A writer waiting at a FIFO: it writes bytes to the first reader that opens it and closes.
// Whoever opens the FIFO to read, even without waiting, releases it; the destructor does so
// itself where nobody did.
class FifoWriter
{
public:
    FifoWriter(const QString &path, const QByteArray &bytes)
        : m_path(QFile::encodeName(path))
        , m_thread([this, bytes] {
            // A reader that closed at once must not end the test with SIGPIPE.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
            ::close(fd);
        })
    {
    }
    ~FifoWriter()
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread.join();
        if (fd >= 0)
            ::close(fd);
    }
    FifoWriter(const FifoWriter &) = delete;
    FifoWriter &operator=(const FifoWriter &) = delete;

private:
    QByteArray m_path;
    std::thread m_thread;
};

} // namespace

class TestWindowFifo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void packedFifoHangsTheCommand();
    void stylesheetFifoHangsTheRun_data();
    void stylesheetFifoHangsTheRun();
    void fifoInPageBlocksThePreview();

private:
    QString path(const QString &name) const { return m_fx.path(name); }

    WindowFixture m_fx;
};

void TestWindowFifo::init()
{
    QVERIFY(m_fx.start());
    QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600) == 0);
}

void TestWindowFifo::cleanup()
{
    m_fx.stop();
}

void TestWindowFifo::packedFifoHangsTheCommand()
{
    const QString pipe = path(QStringLiteral("pipe"));
    m_fx.win()->cbPacked->setChecked(true);
    m_fx.answers = { pipe };
    m_fx.win()->bbtnLoadXMLClick();
    QCOMPARE(m_fx.boxes, QStringList { errorBoxText(cannotOpenMessage(pipe, kNotRegular)) });
}

void TestWindowFifo::stylesheetFifoHangsTheRun_data()
{
    QTest::addColumn<QByteArray>("body"); // the main stylesheet's top level
    QTest::addColumn<QByteArray>("module"); // written as m.xsl beside the FIFO when not empty

    const QByteArray copyAll = "<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>";
    // Relative to the stylesheet's file, loaded with "Lae XLS fail" from the test's folder.
    const QByteArray pipe = "pipe";
    const QByteArray module = "m.xsl";
    QTest::newRow("document()") << "<xsl:template match='/'><xsl:copy-of select=\"document('" + pipe
            + "')\"/></xsl:template>"
                                << QByteArray();
    QTest::newRow("xsl:import") << "<xsl:import href='" + pipe + "'/>" + copyAll << QByteArray();
    QTest::newRow("xsl:include") << "<xsl:include href='" + pipe + "'/>" + copyAll << QByteArray();
    QTest::newRow("module's external entity") << "<xsl:import href='" + module + "'/>" + copyAll
                                              << "<!DOCTYPE xsl:stylesheet [<!ENTITY z SYSTEM 'pipe'>]>"
            + stylesheet("<xsl:template name='t'>&z;</xsl:template>");
}

void TestWindowFifo::stylesheetFifoHangsTheRun()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, module);
    if (!module.isEmpty())
        QVERIFY(writeFile(path(QStringLiteral("m.xsl")), module));
    m_fx.win()->mXML->setText(QStringLiteral("<r>one</r>"));
    QVERIFY(writeFile(path(QStringLiteral("s.xsl")), stylesheet(body)));
    m_fx.answers = { path(QStringLiteral("s.xsl")) };
    m_fx.win()->bbtnLoadXSLClick();
    QVERIFY(!m_fx.win()->mXSL->text().isEmpty());
    m_fx.turnTo(TfXMLMain::PageResult);
    const QString shown = m_fx.win()->mRes->text();
    QVERIFY2(shown.contains(cannotOpenMessage(path(QStringLiteral("pipe")), kNotRegular)), qPrintable(shown));
}

// A picture of the result page that is a FIFO beside the work file: the browser's file handler
// must not wait for a writer on the window's thread. A writer stands ready, so that a handler
// that opens the FIFO fails the test instead of hanging it.
void TestWindowFifo::fifoInPageBlocksThePreview()
{
    m_fx.programFolder = m_fx.folder();
    const FifoWriter writer(path(QStringLiteral("pipe")), pngPicture(2, Qt::green));
    m_fx.win()->mRes->setText(QStringLiteral("<html><body><p id=\"o\"></p><img src=\"pipe\""
                                             " onload=\"document.getElementById('o').textContent = 'pilt'\""
                                             " onerror=\"document.getElementById('o').textContent = 'pildita'\">"
                                             "</body></html>"));
    bool ok = false;
    QVERIFY(m_fx.showPreview(&ok));
    QVERIFY(ok);
    QCOMPARE(m_fx.boxes, QStringList());
    QCOMPARE(m_fx.win()->wbHTML->document().bodyText, QStringLiteral("pildita"));
}

SULVANA_WINDOW_TEST_MAIN(TestWindowFifo)
#include "tst_window_fifo.moc"
