// Soak: the window turned through its pages many times over one document, resident memory
// sampled, to show that repeated page work (transform, preview, tree) does not pile memory up.
// Run by bench/soak.sh; not part of ctest.
//
//   soak_window SOURCE XSL [CHANGES]        (CHANGES defaults to 1000)
//
// Loads SOURCE with "Lae XML fail" and XSL with "Lae XLS fail", then changes the page CHANGES
// times in the order a user clicking through the tabs would (1, 2, 3, 4, 0, 1, ...), each change
// running its page's work and, on the preview page, waiting for the browser's load. Every 10
// changes it prints a line "changes window_rss_kib renderer_rss_kib"; the renderer is the
// browser's page process.

#include "BenchWindow.h"
#include "app/AppStart.h"
#include "app/BrowserView.h"
#include "app/WindowServices.h"
#include "app/uXMLMain.h"

#include <QApplication>
#include <QEventLoop>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>

namespace {

// Resident memory of a process in KiB (pid 0: this one), 0 when it cannot be read.
long residentKib(qint64 pid)
{
    return std::max(0L, statusKib(pid, "VmRSS:"));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: soak_window SOURCE XSL [CHANGES]\n");
        return 2;
    }
    const int changes = argc > 3 ? QByteArray(argv[3]).toInt() : 1000;
    ApplicationStart start;
    start.run = [&](QApplication &) {
        QStringList answers { QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]) };
        int failures = 0;
        sulvana::WindowServices services = scriptedServices(answers, failures, "error box: ");
        services.browserModule = QStringLiteral(SULVANA_BROWSER_MODULE);
        TfXMLMain window(services);
        window.show();
        QApplication::processEvents();
        window.bbtnLoadXMLClick();
        window.bbtnLoadXSLClick();

        bool loaded = false;
        QObject::connect(window.wbHTML, &BrowserView::loadFinished, [&] { loaded = true; });
        std::printf("changes window_rss_kib renderer_rss_kib\n");
        std::printf("0 %ld 0\n", residentKib(0));
        for (int i = 1; i <= changes; ++i) {
            const int page = i % 5;
            loaded = false;
            window.pcLehed->setCurrentIndex(page);
            if (page == TfXMLMain::PageHtml) {
                QEventLoop wait;
                QTimer bound;
                QObject::connect(window.wbHTML, &BrowserView::loadFinished, &wait, &QEventLoop::quit);
                QObject::connect(&bound, &QTimer::timeout, &wait, &QEventLoop::quit);
                bound.start(60000);
                if (!loaded)
                    wait.exec();
                if (!loaded)
                    std::fprintf(stderr, "change %d: the preview did not load\n", i);
            }
            QApplication::processEvents();
            if (i % 10 == 0) {
                std::printf("%d %ld %ld\n", i, residentKib(0),
                    residentKib(qobject_cast<QWebEngineView *>(window.wbHTML->view())->page()->renderProcessPid()));
                std::fflush(stdout);
            }
        }
        return failures == 0 ? 0 : 1;
    };
    return startApplication(argc, argv, start);
}
