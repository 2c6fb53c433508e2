// "Värskenda" and the watched files, on a window with its browser (run under Xvfb, so that the
// page is painted as on a screen, with a screen of true colour and room for both windows:
// `xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/reload_bench`).
//
//   reload_bench [RUNS]        (RUNS defaults to 11)
//
// Writes a document of about 100 KB and a stylesheet that makes it a long HTML page into a
// temporary folder, loads both with "Lae XML fail" and "Lae XLS fail" and shows page "Vaata
// tulemust HTMLina". Then, RUNS times each:
//   f5     F5 pressed until the new page (the files read again, transformed) is painted;
//   watch  the document rewritten in place by another process (sh, cat) until the page made
//          again by itself is painted, counted from the start of that process;
//   turn   page "XML lähtefail" then the preview again (the same page written and loaded,
//          nothing read or transformed);
//   engine side by side, the engine alone: a bare view of the same result saved as an HTML
//          file, reloaded as a browser's F5 reloads it (nothing read or transformed either).
// Each is timed to two moments: the new document's first paint on the screen (the engine's own
// paint timing: what the user sees replace the old page) and its load finished and painted (the
// page's second animation frame after its load, which follows the paint of the whole layout).
// Prints the medians and the ratios of the window's F5 to the engine's reload.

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
#include <chrono>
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

// Milliseconds of the wall clock, the clock the engine's paint timing is told in.
double wallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Waits in an event loop of its own until done() holds or the bound passes. Not QTest::qWaitFor:
// that sleeps 10 ms between its rounds of events, and the engine's browser side runs its tasks on
// this thread, so every message of a load would wait out a sleep (a page took 1.1 s longer).
template <typename Done> bool waitFor(Done done, int boundMs = 60000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

// The engine's wall clock less ours, in ms: the page's own clock read in a round trip, the
// middle of the shortest of several taken as the moment it was read.
double engineClockOffset(QWebEnginePage *page)
{
    double best = 0;
    double bestTrip = 1e9;
    for (int i = 0; i < 9; ++i) {
        const double sent = wallMs();
        double answered = -1;
        double engine = 0;
        page->runJavaScript(QStringLiteral("performance.timeOrigin + performance.now()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant &value) {
                engine = value.toDouble();
                answered = wallMs();
            });
        if (!waitFor([&] { return answered >= 0; }, 5000))
            break;
        if (answered - sent < bestTrip) {
            bestTrip = answered - sent;
            best = engine - (sent + answered) / 2;
        }
    }
    return best;
}

// Waits for the next document of page to be loaded and painted; false past the bound.
class PaintWait
{
public:
    explicit PaintWait(QWebEnginePage *page)
        : m_page(page)
        , m_marker(QStringLiteral("maalitud-%1").arg(++s_waits))
        , m_startMs(wallMs())
    {
        m_clock.start();
        m_startedConnection = QObject::connect(page, &QWebEnginePage::loadStarted, [this] {
            if (m_startedS < 0)
                m_startedS = m_clock.nsecsElapsed() / 1e9;
        });
        m_loadConnection = QObject::connect(page, &QWebEnginePage::loadFinished, [this](bool) {
            m_loaded = true;
            // Two frames after the load, the whole layout has been painted; the first paint's
            // entry may come only after that.
            m_page->runJavaScript(
                QStringLiteral("requestAnimationFrame(function () {"
                               "  requestAnimationFrame(function () { document.title = '%1 painted'; });"
                               "});"
                               "new PerformanceObserver(function (list, observer) {"
                               "  var e = list.getEntriesByName('first-contentful-paint')[0];"
                               "  if (e) {"
                               "    observer.disconnect();"
                               "    document.title = '%1 first ' + (performance.timeOrigin + e.startTime);"
                               "  }"
                               "}).observe({ type: 'paint', buffered: true });")
                    .arg(m_marker),
                QWebEngineScript::ApplicationWorld);
        });
        m_titleConnection = QObject::connect(page, &QWebEnginePage::titleChanged, [this](const QString &title) {
            if (title == m_marker + QStringLiteral(" painted"))
                m_doneS = m_clock.nsecsElapsed() / 1e9;
            else if (title.startsWith(m_marker + QStringLiteral(" first ")))
                m_firstPaintWallMs = title.mid(m_marker.size() + 7).toDouble();
        });
    }
    ~PaintWait()
    {
        QObject::disconnect(m_startedConnection);
        QObject::disconnect(m_loadConnection);
        QObject::disconnect(m_titleConnection);
    }
    bool wait()
    {
        return waitFor([this] { return m_doneS >= 0 && m_firstPaintWallMs >= 0; });
    }
    bool loaded() const { return m_loaded; }
    // Seconds from the wait's start: to the load's start, to the first paint of the new document
    // (engineOffsetMs: engineClockOffset), to the load finished and painted.
    double startedS() const { return m_startedS; }
    double firstPaintS(double engineOffsetMs) const { return (m_firstPaintWallMs - engineOffsetMs - m_startMs) / 1000; }
    double doneS() const { return m_doneS; }

private:
    static inline int s_waits = 0;
    QWebEnginePage *m_page;
    QString m_marker; // the start of the titles the page is given, another each time
    double m_startMs;
    QElapsedTimer m_clock;
    double m_startedS = -1;
    double m_firstPaintWallMs = -1;
    double m_doneS = -1;
    bool m_loaded = false;
    QMetaObject::Connection m_startedConnection;
    QMetaObject::Connection m_loadConnection;
    QMetaObject::Connection m_titleConnection;
};

// The runs of one way to a new page.
struct Series {
    const char *name;
    std::vector<double> started;
    std::vector<double> firstPaint;
    std::vector<double> done;

    // Waits for painted, started at the wait's start; false (and a message) when it never came.
    bool add(PaintWait &painted, double engineOffsetMs)
    {
        if (!painted.wait()) {
            std::fprintf(stderr, "%s: no new page (loaded: %d)\n", name, int(painted.loaded()));
            return false;
        }
        started.push_back(painted.startedS());
        firstPaint.push_back(painted.firstPaintS(engineOffsetMs));
        done.push_back(painted.doneS());
        return true;
    }
    void print() const
    {
        std::printf("%-7s first paint %.3f s   loaded and painted %.3f s   (load started after %.3f s)\n", name,
            median(firstPaint), median(done), median(started));
    }
};

QWebEnginePage *pageOf(TfXMLMain &window)
{
    return qobject_cast<QWebEngineView *>(window.wbHTML->view())->page();
}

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
        window.wbHTML->load();
        {
            PaintWait first(pageOf(window));
            window.pcLehed->setCurrentIndex(TfXMLMain::PageHtml);
            if (!first.wait()) {
                std::fprintf(stderr, "the first page did not show\n");
                return 1;
            }
        }
        const double offset = engineClockOffset(pageOf(window));

        // The page's view replaces the window's native window, and without a window manager the new
        // one is not active: F5 is the window's shortcut, given where the focus is, on the page.
        window.activateWindow();
        window.wbHTML->setFocus();
        if (!QTest::qWaitForWindowActive(&window)) {
            std::fprintf(stderr, "the window is not active\n");
            return 1;
        }
        Series f5 { "f5", {}, {}, {} };
        for (int i = 0; i < runs; ++i) {
            PaintWait painted(pageOf(window));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_F5);
            if (!f5.add(painted, offset))
                return 1;
        }
        Series watch { "watch", {}, {}, {} };
        const QString staged = folder.filePath(QStringLiteral("uus.xml"));
        for (int round = 1; round <= runs; ++round) {
            if (!writeAll(staged, document(round)))
                return 1;
            PaintWait painted(pageOf(window));
            QProcess writer;
            writer.start(
                QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("cat \"$0\" > \"$1\""), staged, source });
            if (!watch.add(painted, offset))
                return 1;
            writer.waitForFinished();
            // Still again before the next run: the watch waits for the files to settle.
            QTest::qWait(3 * SourceWatch::kSettleMs);
        }
        Series turn { "turn", {}, {}, {} };
        for (int i = 0; i < runs; ++i) {
            window.pcLehed->setCurrentIndex(TfXMLMain::PageSource);
            QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
            PaintWait painted(pageOf(window));
            window.pcLehed->setCurrentIndex(TfXMLMain::PageHtml);
            if (!turn.add(painted, offset))
                return 1;
        }

        // The engine alone, beside the window: the same result as a file, the view the size of
        // the window's page, reloaded as a browser reloads it.
        const QString html = folder.filePath(QStringLiteral("tulemus.html"));
        if (!QFile::copy(folder.filePath(QStringLiteral("temp.res")), html)) {
            std::fprintf(stderr, "cannot copy the result\n");
            return 1;
        }
        QWebEngineView bare;
        bare.resize(window.wbHTML->view()->size());
        bare.move(window.frameGeometry().right() + 20, 0);
        bare.show();
        {
            PaintWait first(bare.page());
            bare.load(QUrl::fromLocalFile(html));
            if (!first.wait()) {
                std::fprintf(stderr, "the engine alone showed no page\n");
                return 1;
            }
        }
        const double bareOffset = engineClockOffset(bare.page());
        Series engine { "engine", {}, {}, {} };
        for (int i = 0; i < runs; ++i) {
            PaintWait painted(bare.page());
            bare.reload();
            if (!engine.add(painted, bareOffset))
                return 1;
        }

        std::printf("%d runs each, medians (the load's start and the first paint counted from the key, "
                    "the write or the page turn):\n",
            runs);
        for (const Series *series : { &f5, &watch, &turn, &engine })
            series->print();
        std::printf("F5 to the engine's own reload: first paint %.2fx, loaded and painted %.2fx\n",
            median(f5.firstPaint) / median(engine.firstPaint), median(f5.done) / median(engine.done));
        return failures == 0 ? 0 : 1;
    };
    return startApplication(argc, argv, start);
}
