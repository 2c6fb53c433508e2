// Times the unpacking of a packed XML file against standard tools, side by side in one run.
//
//   unpack_bench WORKDIR [RUNS] [MEGABYTES]
//
// Builds (reproducibly) an XML file of about MEGABYTES MB, packs it (zlib, base64 in lines of
// 76) into WORKDIR/packed.xml, then reports medians of RUNS runs of:
//   - our whole unpack step as "Lae XML fail" takes it: one parse of the packed file with the
//     payload decoded as it is read, temp.zlb, inflate, output write; beside it the inflating of
//     temp.zlb alone and a whole-tree load of the packed file, which the step no longer makes;
//   - the same with standard tools: base64 -di | zlib-flate -uncompress;
//   - a bare in-process zlib loop from temp.zlb to a file with 64 KB buffers;
//   - base64 decoding alone: ours, Qt's, and base64 -di.
// Peak memory of a whole unpacking (load included) is taken from a child process.

#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "io/FileServices.h"
#include "packed/Base64.h"
#include "packed/Unpack.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace sulvana;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Method {
    const char *name;
    std::function<void()> work;
};

std::vector<double> interleavedMedians(int runs, const std::vector<Method> &methods)
{
    std::vector<std::vector<double>> times(methods.size());
    for (int round = 0; round < runs; ++round) {
        for (std::size_t k = 0; k < methods.size(); ++k) {
            const std::size_t i = (k + std::size_t(round)) % methods.size();
            times[i].push_back(seconds(methods[i].work));
        }
    }
    std::vector<double> medians;
    for (const auto &t : times)
        medians.push_back(median(t));
    return medians;
}

struct ChildResult {
    double seconds = 0;
};

// Runs argv as a child process and waits for it.
ChildResult runChild(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args.back().c_str());
        std::exit(2);
    }
    return { std::chrono::duration<double>(Clock::now() - start).count() };
}

// A reproducible invoice-like XML document of at least `size` bytes.
QByteArray generateXml(qsizetype size)
{
    static const char *const words[] = { "arve", "klient", "kaup", "teenus", "tasumine", "tähtaeg", "summa",
        "käibemaks", "hind", "kogus", "ühik", "tükk", "kilogramm", "liiter", "Tallinn", "Tartu", "Pärnu", "Narva",
        "õun", "pirn", "leib", "piim", "juust", "kohv", "tee", "suhkur", "jahu", "sool", "või", "märkus", "tarnija",
        "ladu", "pakend", "saadetis", "allahindlus", "kokku", "konto" };
    constexpr int wordCount = int(sizeof words / sizeof *words);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state](std::uint64_t bound) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state % bound;
    };

    QByteArray xml;
    xml.reserve(size + 4096);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<arved>\n";
    for (int invoice = 1; xml.size() < size; ++invoice) {
        xml += "  <arve nr=\"" + QByteArray::number(invoice) + "\" kuupaev=\"2005-" + QByteArray::number(1 + next(12))
            + "-" + QByteArray::number(1 + next(28)) + "\">\n";
        xml += "    <klient kood=\"" + QByteArray::number(next(100000)) + "\">" + words[next(wordCount)] + " "
            + words[next(wordCount)] + "</klient>\n";
        const int rows = 1 + int(next(12));
        for (int r = 0; r < rows; ++r) {
            xml += "    <rida kood=\"K" + QByteArray::number(next(1000000)) + "\" kogus=\""
                + QByteArray::number(1 + next(500)) + "\" hind=\"" + QByteArray::number(next(100000) / 100.0, 'f', 2)
                + "\">";
            const int n = 2 + int(next(8));
            for (int w = 0; w < n; ++w) {
                if (w)
                    xml += ' ';
                xml += words[next(wordCount)];
            }
            xml += "</rida>\n";
        }
        xml += "  </arve>\n";
    }
    xml += "</arved>\n";
    return xml;
}

QByteArray zlibCompress(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
            uLong(data.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK) {
        std::fprintf(stderr, "compress2 failed\n");
        std::exit(2);
    }
    out.truncate(qsizetype(size));
    return out;
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray text = data.toBase64();
    QByteArray out;
    out.reserve(text.size() + text.size() / 38 + 2);
    for (qsizetype i = 0; i < text.size(); i += 76) {
        out.append(text.constData() + i, std::min<qsizetype>(76, text.size() - i));
        out += "\r\n";
    }
    return out;
}

struct DeflateEnd {
    void operator()(z_stream *z) const noexcept
    {
        deflateEnd(z);
        delete z;
    }
};

// A zlib stream of size zero bytes, made without holding them.
QByteArray zerosCompressed(qsizetype size)
{
    std::unique_ptr<z_stream, DeflateEnd> z;
    {
        auto fresh = std::make_unique<z_stream>();
        if (deflateInit(fresh.get(), 9) != Z_OK)
            std::exit(2);
        z.reset(fresh.release());
    }
    const std::vector<char> zeros(1 << 20, '\0');
    std::vector<char> chunk(1 << 16);
    QByteArray out;
    qsizetype left = size;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t n = std::size_t(std::min<qsizetype>(left, qsizetype(zeros.size())));
        left -= qsizetype(n);
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        z->avail_in = uInt(n);
        do {
            z->next_out = reinterpret_cast<Bytef *>(chunk.data());
            z->avail_out = uInt(chunk.size());
            deflate(z.get(), flush);
            out.append(chunk.data(), qsizetype(chunk.size() - z->avail_out));
        } while (z->avail_out == 0);
    } while (flush != Z_FINISH);
    return out;
}

struct InflateEnd {
    void operator()(z_stream *z) const noexcept
    {
        inflateEnd(z);
        delete z;
    }
};

// The floor: zlib straight from file to file with 64 KB buffers.
void bareZlib(const QString &from, const QString &to)
{
    FileStream in = FileStream::openRead(from);
    deleteFile(to); // as the unpack step does, so both pay the same for the old file
    FileStream out = FileStream::create(to);
    std::unique_ptr<z_stream, InflateEnd> z;
    {
        auto fresh = std::make_unique<z_stream>();
        if (inflateInit(fresh.get()) != Z_OK)
            std::exit(2);
        z.reset(fresh.release());
    }
    std::vector<char> input(65536);
    std::vector<char> output(65536);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const std::size_t n = in.read(input.data(), input.size());
        if (n == 0)
            break;
        z->next_in = reinterpret_cast<Bytef *>(input.data());
        z->avail_in = uInt(n);
        do {
            z->next_out = reinterpret_cast<Bytef *>(output.data());
            z->avail_out = uInt(output.size());
            rc = inflate(z.get(), Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                std::exit(3);
            out.writeAll(output.data(), output.size() - z->avail_out);
        } while (z->avail_out == 0 && rc != Z_STREAM_END);
    }
}

// Child modes, for peak memory: one whole unpacking of a packed file (load included), or the
// load alone.
// The peak is the process's own high-water mark (VmHWM), written to peakFile in kB: the
// resource usage a parent gets back would start from the parent's own size.
int unpackOnce(const QString &packed, bool loadOnly, const QString &peakFile)
{
    {
        XmlDocComponent doc;
        if (loadOnly) {
            doc.setFileName(packed);
            doc.setActive(true);
        } else {
            unpackIfPacked(doc, packed);
        }
    }
    for (const QByteArray &line : readWholeFile(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith("VmHWM:"))
            writeTextFile(peakFile, line.mid(6).trimmed().split(' ').value(0));
    }
    return 0;
}

long peakOf(const std::vector<std::string> &args, const QString &peakFile, double *elapsed = nullptr)
{
    const ChildResult r = runChild(args);
    if (elapsed)
        *elapsed = r.seconds;
    return readWholeFile(peakFile).toLong();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && (args[1] == u"--unpack-once" || args[1] == u"--load-once"))
        return unpackOnce(args[2], args[1] == u"--load-once", args[3]);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: unpack_bench WORKDIR [RUNS] [MEGABYTES]\n");
        return 1;
    }
    const QString work = QDir(args[1]).absolutePath();
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    const qsizetype megabytes = args.size() > 3 ? args[3].toLongLong() : 100;
    QDir().mkpath(work);
    if (!QDir::setCurrent(work))
        return 1;

    // Workload.
    const QString packed = work + u"/packed.xml";
    const QString b64File = work + u"/payload.b64";
    QByteArray payload;
    QByteArray oneLine; // the same payload without line breaks
    qsizetype xmlSize = 0;
    qsizetype compressedSize = 0;
    {
        const QByteArray xml = generateXml(megabytes * 1000 * 1000);
        xmlSize = xml.size();
        writeTextFile(work + u"/carried.xml", xml);
        const QByteArray compressed = zlibCompress(xml);
        compressedSize = compressed.size();
        payload = base64Lines(compressed);
        oneLine = compressed.toBase64();
    }
    writeTextFile(packed, "<?xml version=\"1.0\"?>\r\n<CompressedData>\r\n" + payload + "</CompressedData>\r\n");
    writeTextFile(b64File, payload);
    const double mb = double(xmlSize) / 1e6;
    const double payloadMb = double(payload.size()) / 1e6;
    std::printf("workload: carried XML %.1f MB, zlib %.1f MB (%.1fx), base64 payload %.1f MB; median of %d runs\n\n",
        mb, double(compressedSize) / 1e6, double(xmlSize) / double(compressedSize), payloadMb, runs);

    const QString output = packed + u't';
    const QString toolOut = work + u"/tool.xml";
    const QString bareOut = work + u"/bare.xml";
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string pipeline
        = QString(u"base64 -di < '" + b64File + u"' | zlib-flate -uncompress > '" + toolOut + u"'").toStdString();
    const std::string decodeOnly = QString(u"base64 -di < '" + b64File + u"' > /dev/null").toStdString();

    // The methods run interleaved, round after round with the order rotated, so that a busy
    // neighbour on the machine slows them alike; each gets the median of its rounds.
    const std::vector<Method> unpackMethods = {
        { "ours: whole step, parse to output",
            [&] {
                XmlDocComponent doc;
                unpackIfPacked(doc, packed);
            } },
        { "ours: inflate temp.zlb + write only", [&] { inflateWorkFile(output); } },
        { "base64 -di | zlib-flate -uncompress",
            [&] {
                runChild({ "sh", "-c", pipeline });
            } },
        { "bare zlib loop, 64 KB buffers", [&] { bareZlib(unpackWorkFileName(), bareOut); } },
        { "packed file loaded as a tree (not in ours)",
            [&] {
                XmlDocComponent doc;
                doc.setFileName(packed);
                doc.setActive(true);
            } },
    };
    const std::vector<double> t = interleavedMedians(runs, unpackMethods);
    for (const QString &file : { output, toolOut, bareOut }) {
        if (QFileInfo(file).size() != xmlSize) {
            std::fprintf(stderr, "%s has the wrong size\n", qPrintable(file));
            return 2;
        }
    }
    const double bare = t[3];
    std::printf("unpack step                                   time s  carried MB/s  vs bare zlib\n");
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        std::printf("  %-44s %7.3f %9.0f %10.2fx\n", unpackMethods[i].name, t[i], mb / t[i], t[i] / bare);
    std::printf("  %-44s %7.3f\n", unpackMethods.back().name, t.back());
    std::printf("  ours takes %.2fx the time of base64 -di | zlib-flate (which runs its two processes on\n"
                "  two cores at once), %.2fx that of the bare zlib loop\n\n",
        t[0] / t[2], t[0] / bare);

    // Peak memory of whole unpackings in child processes (XML load included).
    const QString bomb = work + u"/bomb.xml";
    const qsizetype bombSize = 10 * megabytes * 1000 * 1000;
    writeTextFile(
        bomb, "<?xml version=\"1.0\"?><CompressedData>" + base64Lines(zerosCompressed(bombSize)) + "</CompressedData>");
    const QString peakFile = work + u"/peak";
    const std::string peak = peakFile.toStdString();
    const long loadRss = peakOf({ self, "--load-once", packed.toStdString(), peak }, peakFile);
    const long wholeRss = peakOf({ self, "--unpack-once", packed.toStdString(), peak }, peakFile);
    double bombSeconds = 0;
    const long bombRss = peakOf({ self, "--unpack-once", bomb.toStdString(), peak }, peakFile, &bombSeconds);
    if (QFileInfo(bomb + u't').size() != bombSize) {
        std::fprintf(stderr, "the zip bomb's output has the wrong size\n");
        return 2;
    }
    std::printf("peak RSS (VmHWM of child processes)\n");
    std::printf("  load of the packed file alone                %7.1f MB\n", double(loadRss) / 1024.0);
    std::printf("  whole unpacking, load included               %7.1f MB  (carried file %.0f MB)\n",
        double(wholeRss) / 1024.0, mb);
    std::printf("  zip bomb: %.1f MB packed file to %.0f MB      %7.1f MB  (%.2f s)\n\n",
        double(QFileInfo(bomb).size()) / 1e6, double(bombSize) / 1e6, double(bombRss) / 1024.0, bombSeconds);
    QFile::remove(bomb + u't');

    // Base64 decoding alone (payload MB/s).
    std::vector<char> decoded(base64DecodedBound(std::size_t(payload.size())));
    const std::vector<Method> decodeMethods = {
        { "ours (decodeBase64, in memory)",
            [&] { decodeBase64(payload.constData(), std::size_t(payload.size()), decoded.data()); } },
        { "ours, same text on one line",
            [&] { decodeBase64(oneLine.constData(), std::size_t(oneLine.size()), decoded.data()); } },
        { "QByteArray::fromBase64 (in memory)", [&] { (void)QByteArray::fromBase64(payload); } },
        { "base64 -di > /dev/null (process)",
            [&] {
                runChild({ "sh", "-c", decodeOnly });
            } },
        { "memcpy of the payload (memory speed)",
            [&] { std::memcpy(decoded.data(), payload.constData(), decoded.size()); } },
    };
    const std::vector<double> d = interleavedMedians(runs, decodeMethods);
    std::printf("base64 decode alone                           time s  payload MB/s  vs ours\n");
    for (std::size_t i = 0; i < d.size(); ++i) {
        const double size = i == 1 ? double(oneLine.size()) / 1e6 : i == 4 ? double(decoded.size()) / 1e6 : payloadMb;
        std::printf("  %-44s %7.4f %9.0f %10.2fx\n", decodeMethods[i].name, d[i], size / d[i], d[i] / d[0]);
    }
    return 0;
}
