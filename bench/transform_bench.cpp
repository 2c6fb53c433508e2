// The transformation on the xml layer alone, with the quick paths of xml/fastpaths or, with
// --plain, without them (libxslt's own way): what they buy on a workload, and that they change
// no byte of it. Not a program users get; sulvana-cli has no such switch.
//
//   transform_bench [--plain] SOURCE STYLESHEET   (the result to standard output)

#include "io/Errors.h"
#include "xml/Transform.h"
#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <utility>

int main(int argc, char **argv)
{
    using namespace sulvana;
    const bool plain = argc > 1 && std::strcmp(argv[1], "--plain") == 0;
    const int first = plain ? 2 : 1;
    if (argc - first != 2) {
        std::fputs("usage: transform_bench [--plain] SOURCE STYLESHEET\n", stderr);
        return 2;
    }
    try {
        const XmlDocument source = XmlDocument::parseFile(QFile::decodeName(argv[first]));
        const QString stylePath = QFile::decodeName(argv[first + 1]);
        QFile styleFile(stylePath);
        if (!styleFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[first + 1]);
            return 1;
        }
        XmlDocument style = XmlDocument::parseStylesheetText(styleFile.readAll(), stylePath);
        const QByteArray output
            = transformDocument(source, std::move(style), {}, 0, nullptr, {}, TransformOptions { !plain });
        if (std::fwrite(output.constData(), 1, std::size_t(output.size()), stdout) != std::size_t(output.size()))
            return 1;
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
