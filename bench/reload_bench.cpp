// "Värskenda" and the files watched, on a window with its browser (run under Xvfb, so that the
// page is painted as on a screen: `xvfb-run -a build/bench/reload_bench`).
//
//   reload_bench [RUNS]        (RUNS defaults to 11)
//
// Writes a document of about 100 KB and a stylesheet that makes it a long HTML page into a
// temporary folder, loads both with "Lae XML fail" and "Lae XLS fail" and shows page "Vaata
// tulemust HTMLina". Then, RUNS times each:
//   f5     F5 pressed until the new page (the files read again, transformed) has been painted;
//   watch  the document rewritten in place by another process (sh, cat) until the page made
//          again by itself has been painted, counted from the start of that process.
//   turn   for comparison, page "XML lähtefail" then the preview again (the same page written and
//          loaded, nothing read or transformed).
// Painted: the page's second animation frame after its load, which follows the first paint.
// Prints each run's seconds and the median of each.

#include "BenchWindow.h"
#include "app/AppStart.h"
#include "app/BrowserView.h"
#include "app/SourceWatch.h"
#include "app/WindowServices.h"
#include "app/uXMLMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray document(int round)
{
    QByteArray xml = "<?xml version='1.0' encoding='UTF-8'?>\n<r><t>Versioon " + QByteArray::number(round) + "</t>\n";
    for (int i = 1; xml.size() < 100 * 1024; ++i)
        xml += "<p n='" + QByteArray::number(i) + "'>Rida " + QByteArray::number(i)
            + ": \xc3\xb5unad, p\xc3\xa4ike ja \xc3\xbc\x6c\x65jooksud</p>\n";
    return xml + "</r>\n";
}

const QByteArray kStylesheet = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                               "<xsl:output method='html' encoding='UTF-8'/>"
                               "<xsl:template match='/'><html><body><h1><xsl:value-of select='r/t'/></h1>"
                               "<table border='1'><xsl:for-each select='r/p'><tr><td><xsl:value-of select='@n'/></td>"
                               "<td><xsl:value-of select='.'/></td></tr></xsl:for-each></table></body></html>"
                               "</xsl:template></xsl:stylesheet>";

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Waits for the next load of the page and its painting; false past the bound.
class PaintWait
{
public:
    explicit PaintWait(TfXMLMain &window)
        : m_window(window)
        , m_marker(QStringLiteral("maalitud %1").arg(++s_waits))
    {
        m_loadConnection = QObject::connect(window.wbHTML, &BrowserView::loadFinished, [this](bool) {
            m_loaded = true;
            page()->runJavaScript(QStringLiteral("requestAnimationFrame(function () {"
                                                 "  requestAnimationFrame(function () { document.title = '%1'; });"
                                                 "})")
                                      .arg(m_marker),
                QWebEngineScript::ApplicationWorld);
        });
        m_titleConnection = QObject::connect(page(), &QWebEnginePage::titleChanged, [this](const QString &title) {
            if (title == m_marker)
                m_painted = true;
        });
    }
    ~PaintWait()
    {
        QObject::disconnect(m_loadConnection);
        QObject::disconnect(m_titleConnection);
    }
    bool wait()
    {
        return QTest::qWaitFor([this] { return m_painted; }, 60000);
    }
    bool loaded() const { return m_loaded; }

private:
    QWebEnginePage *page() const { return qobject_cast<QWebEngineView *>(m_window.wbHTML->view())->page(); }

    static inline int s_waits = 0;
    TfXMLMain &m_window;
    QString m_marker; // the title the page gets once painted, another each time
    bool m_loaded = false;
    bool m_painted = false;
    QMetaObject::Connection m_loadConnection;
    QMetaObject::Connection m_titleConnection;
};

} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 11;
    ApplicationStart start;
    start.run = [&](QApplication &) {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("dokument.xml"));
        const QString xsl = folder.filePath(QStringLiteral("laad.xsl"));
        if (!folder.isValid() || !writeAll(source, document(0)) || !writeAll(xsl, kStylesheet)) {
            std::fprintf(stderr, "cannot write the files\n");
            return 1;
        }
        QStringList answers { source, xsl };
        int failures = 0;
        sulvana::WindowServices services = scriptedServices(answers, failures, "error box: ");
        services.browserModule = QStringLiteral(SULVANA_BROWSER_MODULE);
        services.programFolder = [&folder] { return folder.path(); };
        TfXMLMain window(services);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "the window did not show\n");
            return 1;
        }
        window.bbtnLoadXMLClick();
        window.bbtnLoadXSLClick();
        window.pcLehed->setCurrentIndex(TfXMLMain::PageResult);
        QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
        {
            window.wbHTML->load();
            PaintWait first(window);
            window.pcLehed->setCurrentIndex(TfXMLMain::PageHtml);
            if (!first.wait()) {
                std::fprintf(stderr, "the first page did not show\n");
                return 1;
            }
        }

        // The page's view replaces the window's native window, and without a window manager the new
        // one is not active: F5 is the window's shortcut, given where the focus is, on the page.
        window.activateWindow();
        window.wbHTML->setFocus();
        if (!QTest::qWaitForWindowActive(&window)) {
            std::fprintf(stderr, "the window is not active\n");
            return 1;
        }
        std::vector<double> f5;
        std::vector<double> watch;
        int round = 0;
        for (int i = 0; i < runs; ++i) {
            PaintWait painted(window);
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_F5);
            if (!painted.wait()) {
                std::fprintf(stderr, "F5 made no page (loaded: %d)\n", int(painted.loaded()));
                return 1;
            }
            f5.push_back(clock.nsecsElapsed() / 1e9);
        }
        const QString staged = folder.filePath(QStringLiteral("uus.xml"));
        for (int i = 0; i < runs; ++i) {
            if (!writeAll(staged, document(++round)))
                return 1;
            PaintWait painted(window);
            QProcess writer;
            QElapsedTimer clock;
            clock.start();
            writer.start(
                QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("cat \"$0\" > \"$1\""), staged, source });
            if (!painted.wait()) {
                std::fprintf(stderr, "the file rewritten made no page\n");
                return 1;
            }
            watch.push_back(clock.nsecsElapsed() / 1e9);
            writer.waitForFinished();
            // Still again before the next run: the watch waits for the files to settle.
            QTest::qWait(3 * SourceWatch::kSettleMs);
        }
        // For comparison: the page turned to again, which writes and loads the same page.
        std::vector<double> turn;
        for (int i = 0; i < runs; ++i) {
            window.pcLehed->setCurrentIndex(TfXMLMain::PageSource);
            QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
            PaintWait painted(window);
            QElapsedTimer clock;
            clock.start();
            window.pcLehed->setCurrentIndex(TfXMLMain::PageHtml);
            if (!painted.wait()) {
                std::fprintf(stderr, "the page turned to made no page\n");
                return 1;
            }
            turn.push_back(clock.nsecsElapsed() / 1e9);
        }
        std::printf("turn median: %.3f s\n", median(turn));
        std::printf("f5:");
        for (double s : f5)
            std::printf(" %.3f", s);
        std::printf("\nf5 median: %.3f s\nwatch:", median(f5));
        for (double s : watch)
            std::printf(" %.3f", s);
        std::printf("\nwatch median: %.3f s\n", median(watch));
        return failures == 0 ? 0 : 1;
    };
    return startApplication(argc, argv, start);
}
