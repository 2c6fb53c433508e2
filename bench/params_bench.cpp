// "Parameetrid" on a large suite of modules: listing the params of the stylesheet and every module
// it reaches, then building and showing the dialog over them, beside standard tools reading the
// same modules: xmllint parsing each (one process, DTDs loaded) and xsltproc compiling the
// stylesheet (given a source that does not exist, it stops once compiled). Medians of RUNS.
//
//   params_bench [STYLESHEET [RUNS]]   (default: DocBook XSL's html/docbook.xsl, 15 runs;
//                                       offscreen unless QT_QPA_PLATFORM is set)

#include "BenchWindow.h"
#include "app/ParamsDialog.h"
#include "commands/StylesheetParamList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

using namespace sulvana;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Seconds of one run of program, or -1 when it could not start.
double runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    defaultToOffscreen();
    QApplication app(argc, argv);
    const QString stylesheet = argc > 1
        ? QString::fromLocal8Bit(argv[1])
        : QStringLiteral("/usr/share/xml/docbook/stylesheet/docbook-xsl/html/docbook.xsl");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    QFile file(stylesheet);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(stylesheet));
        return 1;
    }
    const QByteArray text = file.readAll();
    try {
        std::vector<double> listing, showing, both;
        StylesheetParamList list;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer clock;
            clock.start();
            list = listStylesheetParams(text, stylesheet);
            const double listed = clock.nsecsElapsed() / 1e9;
            ParamsPromptRequest request;
            request.list = list;
            clock.restart();
            {
                ParamsDialog dialog(request);
                dialog.show();
                QApplication::processEvents();
                dialog.repaint();
                showing.push_back(clock.nsecsElapsed() / 1e9);
            }
            QApplication::processEvents();
            listing.push_back(listed);
            both.push_back(listed + showing.back());
        }
        QStringList modules;
        int problems = 0;
        for (const StylesheetModule &module : list.modules) {
            if (module.problem.isEmpty())
                modules << module.location;
            else
                ++problems;
        }
        std::printf("%s: %lld modules (%d not read), %lld params\n", qPrintable(QFileInfo(stylesheet).fileName()),
            qlonglong(list.modules.size()), problems, qlonglong(list.params.size()));
        const double ours = median(both);
        std::printf("list params        %8.1f ms\n", median(listing) * 1e3);
        std::printf("build, show dialog %8.1f ms\n", median(showing) * 1e3);
        std::printf("both               %8.1f ms (each run's sum)\n", ours * 1e3);

        const auto tool = [&](const char *label, const QString &program, const QStringList &arguments) {
            if (QStandardPaths::findExecutable(program).isEmpty()) {
                std::printf("%-18s not installed\n", label);
                return;
            }
            std::vector<double> times;
            for (int i = 0; i < runs; ++i)
                times.push_back(runTool(program, arguments));
            const double theirs = median(times);
            std::printf(
                "%-18s %8.1f ms   ratio ours/theirs %.2f\n", label, theirs * 1e3, theirs > 0 ? ours / theirs : 0);
        };
        tool("xmllint modules", QStringLiteral("xmllint"),
            QStringList { QStringLiteral("--noout"), QStringLiteral("--loaddtd"), QStringLiteral("--nonet") }
                + modules);
        tool("xsltproc compile", QStringLiteral("xsltproc"),
            { QStringLiteral("--nonet"), stylesheet, QStringLiteral("/nonexistent/source.xml") });
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
