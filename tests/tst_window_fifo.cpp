// A FIFO the window reaches, chosen with "Fail mille avad on pakitud" ticked or read by the
// stylesheet, is refused at once with the program's message: nothing waits for a writer, so
// there is no long work for Esc to stop.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "app/ErrorReport.h"
#include "app/uXMLMain.h"
#include "io/FileServices.h"
#include "memo/view/Memo.h"

#include <QCheckBox>
#include <QFile>

#include <sys/stat.h>

using namespace sulvana;

namespace {

const QString kNotRegular = QStringLiteral("Not a regular file");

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

SULVANA_WINDOW_TEST_MAIN(TestWindowFifo)
#include "tst_window_fifo.moc"
