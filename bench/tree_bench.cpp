// Tree page workload: generates documents and times, in separate runs, the parse, the dump
// of the root element, the write of "XMLTree.log" and the loading of that file into the
// tree data. tree_bench.sh runs it per size beside xmllint.
//
//   tree_bench generate N FILE.xml   a document of exactly N elements
//   tree_bench dump FILE.xml LOG     parse, dump, write; prints times and peak memory
//   tree_bench load LOG              loads the tree text; prints time, nodes, peak memory

#include "io/FileServices.h"
#include "tree/DumpXMLNode.h"
#include "tree/TreeData.h"
#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/resource.h>

using namespace sulvana;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A catalogue of items, six elements and two attributes each, indented as an editor would
// write it; <pad/> elements make up the exact count.
int generate(long elements, const QString &path)
{
    QByteArray xml;
    xml.reserve(elements * 40);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog xmlns:x=\"urn:bench\">\n";
    long left = elements - 1;
    for (long i = 0; left >= 6; ++i, left -= 6) {
        const QByteArray n = QByteArray::number(qlonglong(i));
        xml += "  <item id=\"" + n + "\" x:kind=\"k" + QByteArray::number(qlonglong(i % 7))
            + "\">\n"
              "    <name>Item "
            + n
            + "</name>\n"
              "    <price>"
            + QByteArray::number(qlonglong(i % 1000))
            + ".50</price>\n"
              "    <tags>\n      <tag>a</tag>\n      <tag>b</tag>\n    </tags>\n"
              "  </item>\n";
    }
    for (; left > 0; --left)
        xml += "  <pad/>\n";
    xml += "</catalog>\n";
    writeTextFile(path, xml);
    return 0;
}

int dump(const QString &xmlPath, const QString &logPath)
{
    auto start = Clock::now();
    const XmlDocument doc = XmlDocument::parseFile(xmlPath);
    const double parse = secondsSince(start);
    const long parsePeak = peakKiB();

    start = Clock::now();
    const QByteArray text = DumpXMLNode(doc.documentElement(), 0);
    const double dumpTime = secondsSince(start);
    const long dumpPeak = peakKiB();

    start = Clock::now();
    TextFileWriter file(logPath);
    file.write(text);
    file.flush();
    file.close();
    const double write = secondsSince(start);

    std::printf("parse_s=%.4f dump_s=%.4f write_s=%.4f text_bytes=%lld parse_peak_kib=%ld dump_peak_kib=%ld "
                "write_peak_kib=%ld\n",
        parse, dumpTime, write, qlonglong(text.size()), parsePeak, dumpPeak, peakKiB());
    return 0;
}

int load(const QString &logPath)
{
    const long before = peakKiB();
    const auto start = Clock::now();
    TreeData tree;
    tree.loadFromFile(logPath);
    const double seconds = secondsSince(start);
    std::printf("load_s=%.4f nodes=%d top_level=%d start_peak_kib=%ld load_peak_kib=%ld\n", seconds, tree.nodeCount(),
        tree.childCount(TreeData::kRoot), before, peakKiB());
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: tree_bench generate N FILE.xml | dump FILE.xml LOG | load LOG\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
        if (command == "generate" && argc == 4)
            return generate(std::atol(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (command == "dump" && argc == 4)
            return dump(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (command == "load" && argc == 3)
            return load(QString::fromLocal8Bit(argv[2]));
        return usage();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tree_bench: %s\n", e.what());
        return 1;
    }
}
