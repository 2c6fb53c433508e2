// Runs a harness over files and folders of inputs (the kept crash inputs under
// tests/data/fuzz-regressions/<harness>/) once each, as an ordinary test program.
#include "fuzz/FuzzInput.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        QStringList files;
        if (QFileInfo(arg).isDir()) {
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            // QDirIterator promises no order, so sorting makes every run replay a folder the same
            // way.
            files.sort();
        } else {
            files << arg;
        }
        for (const QString &path : files) {
            // Notes and hidden files kept beside the inputs are skipped, even when named directly
            // as an argument.
            if (path.endsWith(QStringLiteral(".md")) || QFileInfo(path).fileName().startsWith(u'.'))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::printf("%s\n", qPrintable(path));
            // A broken invariant ends in abort, which need not write out buffered output; flushed
            // here, the last path printed names the input that failed.
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(
                reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs replayed\n", inputs);
    return 0;
}
