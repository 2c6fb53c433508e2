// Fault injection on every file operation of the core: a folder that is a plain file, a folder
// where a file should be, a missing folder, a full disk (a fault double), a file that no one may write
// (root included: a read-only sysctl file), a file that vanishes or turns into a folder before it is read.
// Each gives its message, leaves no descriptor open and changes nothing on disk, and the same
// operation works once the cause is gone. Memory running out inside each callback that libxml2
// and libxslt make reaches the caller as an exception after the C call, never through it; an
// allocation of the libraries themselves that fails stops the work, which ends as std::bad_alloc
// with the memory reserve given back, and the next work takes it again.
#include "TestFiles.h"
#include "WriteFaults.h"
#include "commands/TransformPage.h"
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "commands/XmlLoad.h"
#include "io/DataBound.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "io/MemoryWatch.h"
#include "io/OutOfMemory.h"
#include "tree/TreeData.h"
#include "xml/AllocationHooks.h"
#include "xml/CallbackGuard.h"
#include "xml/LargeStack.h"
#include "xml/Transform.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <functional>
#include <new>
#include <optional>
#include <sys/resource.h>

using namespace sulvana;

namespace {

const QByteArray kDocument = "<r><a>1</a></r>";

// An operation on a path, as the program performs it, its files written through calls. Returns
// what it read, for the read side.
using Operation = std::function<QByteArray(const QString &, const WriteCalls &calls)>;

QByteArray writeTreeLogOf(const QString &path, const WriteCalls &calls)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("s.xml"));
    if (!writeFile(source, kDocument))
        qFatal("cannot write the test document");
    XmlDocComponent doc;
    doc.setFileName(source);
    doc.setActive(true);
    writeTreeLog(doc, path, calls);
    return {};
}

Operation operation(const QString &name)
{
    if (name == u"text file")
        return [](const QString &path, const WriteCalls &calls) {
            writeTextFile(path, "text\r\n", calls);
            return QByteArray();
        };
    if (name == u"file stream")
        return [](const QString &path, const WriteCalls &calls) {
            saveBytesToFile(path, "bytes", calls);
            return QByteArray();
        };
    if (name == u"tree log")
        return writeTreeLogOf;
    if (name == u"read whole file")
        return [](const QString &path, const WriteCalls &) { return readWholeFile(path); };
    if (name == u"parse file")
        return [](const QString &path, const WriteCalls &) { return XmlDocument::parseFile(path).serialize(); };
    if (name == u"tree from file")
        return [](const QString &path, const WriteCalls &) {
            TreeData tree;
            tree.loadFromFile(path);
            return QByteArray::number(tree.nodeCount());
        };
    return {};
}

// The fault seam: every call of the chosen callback from the failFrom-th on runs out of memory.
std::atomic<int> g_failingSite { -1 };
std::atomic<int> g_failFrom { 1 };
std::atomic<int> g_siteCalls { 0 };

void outOfMemoryAtSite(callbacks::Site site)
{
    if (int(site) == g_failingSite && ++g_siteCalls >= g_failFrom)
        throw std::bad_alloc();
}

class FaultAtSite
{
public:
    FaultAtSite(callbacks::Site site, int failFrom)
    {
        g_failingSite = int(site);
        g_failFrom = failFrom;
        g_siteCalls = 0;
        callbacks::g_faultHook = outOfMemoryAtSite;
    }
    ~FaultAtSite()
    {
        callbacks::g_faultHook = nullptr;
        g_failingSite = -1;
    }
};

QByteArray xslt(const QByteArray &body)
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>" + body
        + "</xsl:stylesheet>";
}

// A document whose text fills several of the serializer's buffers.
QByteArray largeDocument()
{
    return "<r>" + QByteArray("<item n='1'>some text</item>\n").repeated(20000) + "</r>";
}

// The allocation seam: the failAt-th allocation of the libraries from now on fails, once (its
// retry after the reserve is given back succeeds) or with every later one.
std::atomic<long> g_allocations { 0 };
std::atomic<long> g_failAt { 0 };
std::atomic<bool> g_failForGood { false };

bool failAllocation(std::size_t)
{
    const long n = ++g_allocations;
    return n == g_failAt || (g_failForGood && n > g_failAt);
}

// The memory seam: what each look of a memory watch reads, in turn (the last one from then on;
// -1: the figure cannot be read).
QList<qint64> g_available;
std::atomic<int> g_looks { 0 };

std::optional<quint64> fakeAvailable()
{
    const qint64 bytes = g_available.value(std::min<qsizetype>(g_looks++, g_available.size() - 1), -1);
    return bytes < 0 ? std::nullopt : std::optional<quint64>(quint64(bytes));
}

class FailingAllocation
{
public:
    FailingAllocation(long failAt, bool forGood)
    {
        g_allocations = 0;
        g_failAt = failAt;
        g_failForGood = forGood;
        g_allocationFaultHook = failAllocation;
    }
    ~FailingAllocation() { g_allocationFaultHook = nullptr; }
};

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void failingOperationLeavesNothingBehind_data();
    void failingOperationLeavesNothingBehind();
    void fileVanishesBeforeParse();
    void fileBecomesFolderBeforeParse();
    void exceptionInCallbackDoesNotCrossCFrames_data();
    void exceptionInCallbackDoesNotCrossCFrames();
    void failedAllocationEndsAsOutOfMemory_data();
    void failedAllocationEndsAsOutOfMemory();
    void dataBoundSetsAndLiftsTheLimit_data();
    void dataBoundSetsAndLiftsTheLimit();
    void dataBoundRoom_data();
    void dataBoundRoom();
    void memoryWatchLooksEveryInterval_data();
    void memoryWatchLooksEveryInterval();
    void memoryTakenMeanwhileEndsAsOutOfMemory_data();
    void memoryTakenMeanwhileEndsAsOutOfMemory();
    void workThreadStackGoesWithTheWork();
    void workThreadStackLeavesRoomUnderTheBound();
};

void TestFaults::failingOperationLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("target"); // how the target is broken
    QTest::addColumn<QString>("message"); // %1 stands for the full path

    const QString enotdirText = systemErrorText(ENOTDIR);
    const QString eisdirText = systemErrorText(EISDIR);
    const QString enoentText = systemErrorText(ENOENT);
    const QString eaccesText = systemErrorText(EACCES);

    for (const QString &writer : { QStringLiteral("text file"), QStringLiteral("tree log") }) {
        const QByteArray w = writer.toUtf8();
        QTest::addRow("%s%s", w.constData(), ": folder is a plain file")
            << writer << QStringLiteral("folder is a file") << ioErrorMessage(ENOTDIR);
        QTest::addRow("%s%s", w.constData(), ": a folder stands there")
            << writer << QStringLiteral("folder") << ioErrorMessage(EISDIR);
        QTest::addRow("%s%s", w.constData(), ": missing folder")
            << writer << QStringLiteral("missing folder") << QStringLiteral("File not found");
        QTest::addRow("%s%s", w.constData(), ": disk full")
            << writer << QStringLiteral("full disk") << QStringLiteral("Disk full");
        QTest::addRow("%s%s", w.constData(), ": read-only file")
            << writer << QStringLiteral("read-only") << QStringLiteral("File access denied");
    }
    const QString stream = QStringLiteral("file stream");
    QTest::newRow("file stream: folder is a plain file")
        << stream << QStringLiteral("folder is a file") << QStringLiteral("Cannot create file \"%1\". ") + enotdirText;
    QTest::newRow("file stream: a folder stands there")
        << stream << QStringLiteral("folder") << QStringLiteral("Cannot create file \"%1\". ") + eisdirText;
    QTest::newRow("file stream: missing folder")
        << stream << QStringLiteral("missing folder") << QStringLiteral("Cannot create file \"%1\". ") + enoentText;
    QTest::newRow("file stream: disk full")
        << stream << QStringLiteral("full disk") << QStringLiteral("Stream write error");
    QTest::newRow("file stream: read-only file")
        << stream << QStringLiteral("read-only") << QStringLiteral("Cannot create file \"%1\". ") + eaccesText;

    for (const QString &reader : { QStringLiteral("read whole file"), QStringLiteral("tree from file") }) {
        const QByteArray r = reader.toUtf8();
        QTest::addRow("%s%s", r.constData(), ": missing")
            << reader << QStringLiteral("missing folder") << QStringLiteral("Cannot open file \"%1\". ") + enoentText;
        QTest::addRow("%s%s", r.constData(), ": a folder stands there")
            << reader << QStringLiteral("folder") << QString();
    }
    QTest::newRow("parse file: missing") << QStringLiteral("parse file") << QStringLiteral("missing folder")
                                         << QString();
    QTest::newRow("parse file: a folder stands there")
        << QStringLiteral("parse file") << QStringLiteral("folder") << QString();
}

// An empty expected message means: the operation's own kind of error with some message.
void TestFaults::failingOperationLeavesNothingBehind()
{
    QFETCH(QString, operation);
    QFETCH(QString, target);
    QFETCH(QString, message);
    const Operation run = ::operation(operation);
    QVERIFY(run);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plain")), "plain bytes"));

    QString path;
    if (target == u"folder is a file")
        path = dir.filePath(QStringLiteral("plain/work.txt"));
    else if (target == u"folder") {
        path = dir.filePath(QStringLiteral("work.txt"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work.txt")));
    } else if (target == u"missing folder")
        path = dir.filePath(QStringLiteral("missing/work.txt"));
    else if (target == u"full disk")
        path = dir.filePath(QStringLiteral("work.txt"));
    else if (target == u"read-only")
        path = QStringLiteral("/proc/sys/kernel/osrelease"); // not writable, not even by root
    else
        path = target;
    const QByteArray readOnlyBefore = target == u"read-only" ? readFile(path) : QByteArray();

    const int descriptors = openDescriptors();
    QString got;
    try {
        const FullDisk full;
        run(path, target == u"full disk" ? full : systemWriteCalls());
        QFAIL("the operation did not fail");
    } catch (const Error &e) {
        got = e.message();
    }
    if (message.isEmpty())
        QVERIFY2(!got.isEmpty(), "empty message");
    else
        QCOMPARE(got, message.contains(u"%1") ? message.arg(fullPath(path)) : message);
    QCOMPARE(openDescriptors(), descriptors);

    // Nothing changed on disk: the plain file and the folder stand as they were.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("plain"))), QByteArray("plain bytes"));
    if (target == u"folder")
        QVERIFY(QFileInfo(path).isDir());
    if (target == u"read-only")
        QCOMPARE(readFile(path), readOnlyBefore);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));

    // Once the cause is gone the same operation works on the same name.
    if (path.startsWith(u"/dev/") || path.startsWith(u"/proc/"))
        return; // a device or system file: nothing to remove
    if (target == u"folder is a file")
        QVERIFY(
            QFile::remove(dir.filePath(QStringLiteral("plain"))) && QDir(dir.path()).mkdir(QStringLiteral("plain")));
    else if (target == u"folder")
        QVERIFY(QDir(path).removeRecursively());
    else if (target == u"missing folder")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("missing")));
    const bool reads = operation == u"read whole file" || operation == u"parse file" || operation == u"tree from file";
    if (reads)
        QVERIFY(writeFile(path, kDocument));
    try {
        const QByteArray read = run(path, systemWriteCalls());
        if (reads)
            QVERIFY(!read.isEmpty());
        else
            QVERIFY(QFileInfo(path).isFile());
    } catch (const Error &e) {
        QFAIL(qPrintable(QStringLiteral("still failing: ") + e.message()));
    }
    QCOMPARE(openDescriptors(), descriptors);
}

// The existence test passes, then the file is gone before the parser reads it.
void TestFaults::fileVanishesBeforeParse()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    QVERIFY(writeFile(path, kDocument));
    QVERIFY(fileExists(path));
    QVERIFY(QFile::remove(path));
    XmlDocComponent doc;
    doc.setFileName(path);
    const int descriptors = openDescriptors();
    try {
        doc.setActive(true);
        QFAIL("a missing file parsed");
    } catch (const ParseError &e) {
        QVERIFY(e.message().contains(systemErrorText(ENOENT)));
    }
    QVERIFY(!doc.active());
    QCOMPARE(openDescriptors(), descriptors);
    QVERIFY(writeFile(path, kDocument));
    doc.setActive(true);
    QCOMPARE(doc.xml(), QByteArray("<r>\r\n  <a>1</a>\r\n</r>\r\n"));
}

// A folder opens for reading but cannot be read: the parse error says why, not "Document is empty".
void TestFaults::fileBecomesFolderBeforeParse()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("doc.xml")));
    QVERIFY(!fileExists(path));
    const int descriptors = openDescriptors();
    try {
        XmlDocument::parseFile(path);
        QFAIL("a folder parsed");
    } catch (const ParseError &e) {
        QCOMPARE(e.message().split(QStringLiteral("\r\n")).front(), systemErrorText(EISDIR));
    }
    QCOMPARE(openDescriptors(), descriptors);
}

void TestFaults::exceptionInCallbackDoesNotCrossCFrames_data()
{
    using callbacks::Site;
    QTest::addColumn<int>("site");
    QTest::addColumn<int>("failFrom"); // the first call that fails
    QTest::addColumn<QString>("operation");

    QTest::newRow("parse error collection") << int(Site::ParseError) << 1 << QStringLiteral("parse malformed");
    QTest::newRow("white-space hook") << int(Site::WhiteSpace) << 2 << QStringLiteral("parse");
    QTest::newRow("file input") << int(Site::FileInput) << 1 << QStringLiteral("parse file");
    QTest::newRow("entity loader") << int(Site::EntityLoader) << 1 << QStringLiteral("parse entity");
    // The sink fails in mid-document; closing the output buffer then calls it again.
    QTest::newRow("serialization sink") << int(Site::SerializeOutput) << 2 << QStringLiteral("serialize");
    QTest::newRow("transformation sink") << int(Site::TransformOutput) << 2 << QStringLiteral("transform copy");
    QTest::newRow("transformation messages") << int(Site::TransformMessage) << 1 << QStringLiteral("transform message");
    QTest::newRow("stylesheet compile messages")
        << int(Site::TransformMessage) << 1 << QStringLiteral("transform bad stylesheet");
    QTest::newRow("document loader") << int(Site::DocumentLoader) << 1 << QStringLiteral("transform document()");
    QTest::newRow("KeyFirst function") << int(Site::KeyFirst) << 1 << QStringLiteral("transform key");
    QTest::newRow("Descendants function") << int(Site::Descendants) << 1 << QStringLiteral("transform descendants");
    // The first call decides that the file is packed; the second hands on the payload's first piece.
    QTest::newRow("packed payload sink") << int(Site::PackedPayload) << 2 << QStringLiteral("unpack");
}

void TestFaults::exceptionInCallbackDoesNotCrossCFrames()
{
    QFETCH(int, site);
    QFETCH(int, failFrom);
    QFETCH(QString, operation);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    QVERIFY(writeFile(file, largeDocument()));
    const QString xslPath = dir.filePath(QStringLiteral("s.xsl"));

    // Each operation reaches its callback; the transformations go the way page "Tulemus" does.
    QByteArray source = "<r><a k='1'>x</a></r>";
    QByteArray xsl;
    bool transforms = true;
    std::function<void()> run;
    if (operation == u"parse malformed")
        run = [] { XmlDocument::parseText("<r><a></r>"); };
    else if (operation == u"parse")
        run = [] { XmlDocument::parseText("<r>\n  <a>x</a>\n  <b/>\n</r>"); };
    else if (operation == u"parse file")
        run = [&] { XmlDocument::parseFile(file); };
    else if (operation == u"parse entity")
        run = [] { XmlDocument::parseText("<!DOCTYPE r [<!ENTITY e SYSTEM 'e.txt'>]><r>&e;</r>"); };
    else if (operation == u"serialize")
        run = [] { XmlDocument::parseText(largeDocument()).serialize(XmlDocument::LineEnds::CrLf); };
    const QString packedPath = dir.filePath(QStringLiteral("packed.xml"));
    if (operation == u"unpack") {
        QVERIFY(writeFile(packedPath, packedFile(largeDocument())));
        run = [&] {
            // "temp.zlb" goes to the current folder.
            const QString old = QDir::currentPath();
            QDir::setCurrent(dir.path());
            const auto back = qScopeGuard([&] { QDir::setCurrent(old); });
            XmlDocComponent doc;
            unpackIfPacked(doc, packedPath);
        };
    }
    if (run) {
        transforms = false;
    } else if (operation == u"transform copy") {
        source = largeDocument();
        xsl = xslt("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>");
    } else if (operation == u"transform message") {
        xsl = xslt("<xsl:template match='/'><xsl:message>note</xsl:message><r/></xsl:template>");
    } else if (operation == u"transform bad stylesheet") {
        xsl = xslt("<xsl:template match='a['/>");
    } else if (operation == u"transform document()") {
        QVERIFY(writeFile(dir.filePath(QStringLiteral("other.xml")), "<o>other</o>"));
        xsl = xslt("<xsl:output method='text'/><xsl:template match='/'>"
                   "<xsl:value-of select=\"document('other.xml')\"/></xsl:template>");
    } else if (operation == u"transform descendants") {
        xsl = xslt("<xsl:output method='text'/><xsl:template match='/'><xsl:value-of select='count(//a)'/>"
                   "</xsl:template>");
    } else if (operation == u"transform key") {
        xsl = xslt("<xsl:output method='text'/><xsl:key name='k' match='a' use='@k'/>"
                   "<xsl:template match='/'><xsl:value-of select=\"key('k', '1')[1]\"/></xsl:template>");
    }
    QVERIFY(run || !xsl.isEmpty());
    if (transforms)
        run = [&] { transformTexts(source, xsl, xslPath); };

    {
        const FaultAtSite fault(callbacks::Site(site), failFrom);
        try {
            run();
            QFAIL("no failure reached the caller");
        } catch (const std::bad_alloc &) {
        }
        QVERIFY2(g_siteCalls >= failFrom, "the callback was not reached");
        if (transforms) {
            g_siteCalls = 0;
            // No failure of the stylesheet: the error box says so, mRes stays as it was.
            QVERIFY_THROWS_EXCEPTION(std::bad_alloc, transformPage(source, xsl, xslPath));
            QVERIFY(g_siteCalls >= failFrom);
        }
    }
    // Nothing of the failure stays behind: the same operation works.
    if (operation == u"parse malformed")
        QVERIFY_THROWS_EXCEPTION(ParseError, run());
    else if (operation == u"transform bad stylesheet")
        QVERIFY_THROWS_EXCEPTION(TransformError, run());
    else
        run();
}

void TestFaults::failedAllocationEndsAsOutOfMemory_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<long>("failAt"); // counted from the operation's start
    QTest::addColumn<bool>("forGood"); // the reserve given back leaves no room either

    const QString parse = QStringLiteral("parse");
    const QString serialize = QStringLiteral("serialize");
    const QString copy = QStringLiteral("transform copy");
    const QString group = QStringLiteral("transform grouping");
    QTest::newRow("parse: first allocation") << parse << 1L << false;
    QTest::newRow("parse: mid-document") << parse << 20000L << false;
    QTest::newRow("parse: no room after the reserve") << parse << 20000L << true;
    QTest::newRow("serialization") << serialize << 3L << false;
    QTest::newRow("stylesheet compile") << copy << 10L << false;
    QTest::newRow("transformation: result tree") << copy << 30000L << false;
    QTest::newRow("transformation: keys and XPath") << group << 30000L << false;
    QTest::newRow("transformation: no room after the reserve") << copy << 30000L << true;
}

void TestFaults::failedAllocationEndsAsOutOfMemory()
{
    QFETCH(QString, operation);
    QFETCH(long, failAt);
    QFETCH(bool, forGood);

    const QByteArray document = largeDocument();
    const QByteArray sheet = operation == u"transform grouping"
        ? xslt("<xsl:key name='k' match='item' use='@n'/><xsl:template match='/'><g>"
               "<xsl:for-each select=\"//item[generate-id() = generate-id(key('k', @n)[1])]\">"
               "<n c='{count(key(\"k\", @n))}'><xsl:value-of select='concat(@n, .)'/></n></xsl:for-each>"
               "</g></xsl:template>")
        : xslt("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>");
    std::function<QByteArray()> run;
    std::optional<XmlDocument> parsed;
    if (operation == u"parse") {
        run = [&] { return XmlDocument::parseText(document).serialize(); };
    } else if (operation == u"serialize") {
        parsed.emplace(XmlDocument::parseText(document));
        run = [&] { return parsed->serialize(); };
    } else {
        parsed.emplace(XmlDocument::parseText(document));
        run = [&] { return transformDocument(*parsed, XmlDocument::parseStylesheetText(sheet), {}); };
    }

    holdMemoryReserve();
    const QByteArray expected = run();
    QVERIFY(!memoryRanOut());
    QVERIFY(memoryReserveHeld());
    {
        const FailingAllocation fault(failAt, forGood);
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, run());
        QVERIFY(g_allocations >= failAt);
    }
    QVERIFY(memoryRanOut());
    QVERIFY(!memoryReserveHeld());
    // The next work takes the reserve again and runs as before.
    holdMemoryReserve();
    QVERIFY(!memoryRanOut());
    QVERIFY(memoryReserveHeld());
    QCOMPARE(run(), expected);
}

void TestFaults::dataBoundSetsAndLiftsTheLimit_data()
{
    QTest::addColumn<qint64>("soft"); // the soft limit before, -1 for none
    QTest::addColumn<qint64>("bound"); // what is asked for, -1 for nothing
    QTest::addColumn<qint64>("during");

    constexpr qint64 G = qint64(1) << 30;
    QTest::newRow("no limit before") << -1LL << 8 * G << 8 * G;
    QTest::newRow("a higher soft limit") << 16 * G << 8 * G << 8 * G;
    QTest::newRow("a lower soft limit is kept") << 4 * G << 8 * G << 4 * G;
    QTest::newRow("no bound") << -1LL << -1LL << -1LL;
}

void TestFaults::dataBoundSetsAndLiftsTheLimit()
{
    QFETCH(qint64, soft);
    QFETCH(qint64, bound);
    QFETCH(qint64, during);
    const auto limit = [](qint64 bytes) { return bytes < 0 ? RLIM_INFINITY : rlim_t(bytes); };

    rlimit original {};
    QCOMPARE(::getrlimit(RLIMIT_DATA, &original), 0);
    if (original.rlim_max != RLIM_INFINITY)
        QSKIP("runs with a hard data limit");
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_DATA, &original); });
    const rlimit before { limit(soft), original.rlim_max };
    QCOMPARE(::setrlimit(RLIMIT_DATA, &before), 0);
    rlimit now {};
    {
        const DataBound scope(bound < 0 ? std::nullopt : std::optional<quint64>(quint64(bound)));
        QCOMPARE(::getrlimit(RLIMIT_DATA, &now), 0);
        QCOMPARE(now.rlim_cur, limit(during));
        QCOMPARE(now.rlim_max, before.rlim_max);
    }
    QCOMPARE(::getrlimit(RLIMIT_DATA, &now), 0);
    QCOMPARE(now.rlim_cur, before.rlim_cur);

    // The machine's bound leaves the process room beyond what it holds.
    const std::optional<quint64> data = DataBound::currentDataSize();
    const std::optional<quint64> system = DataBound::forSystem();
    QVERIFY(data && system);
    QVERIFY(*system > *data);
}

void TestFaults::dataBoundRoom_data()
{
    QTest::addColumn<qint64>("available");
    QTest::addColumn<qint64>("room");

    constexpr qint64 M = qint64(1) << 20;
    constexpr qint64 G = qint64(1) << 30;
    QTest::newRow("short of memory: some room all the same") << 200 * M << 64 * M;
    QTest::newRow("small machine: 256 MiB left over") << G << 768 * M;
    QTest::newRow("an eighth left over") << 4 * G << 3584 * M;
    // An eighth of 22 GiB would leave 2.75 GiB unused and refuse work of 20 GB that fits.
    QTest::newRow("large machine: at most 1 GiB left over") << 22 * G << 21 * G;
}

void TestFaults::dataBoundRoom()
{
    QFETCH(qint64, available);
    QFETCH(qint64, room);
    QCOMPARE(DataBound::roomFor(quint64(available)), quint64(room));
}

void TestFaults::memoryWatchLooksEveryInterval_data()
{
    QTest::addColumn<QList<qint64>>("available"); // what each look reads
    QTest::addColumn<int>("size"); // of each allocation
    QTest::addColumn<int>("allocations");
    QTest::addColumn<int>("refusedAt"); // the first allocation refused, -1 for none
    QTest::addColumn<int>("looks");

    // Every 10 bytes allocated, with a reserve of 100.
    QTest::newRow("small allocations look every interval") << QList<qint64> { 1000 } << 1 << 25 << -1 << 2;
    QTest::newRow("a large allocation looks at once") << QList<qint64> { 1000 } << 64 << 3 << -1 << 3;
    QTest::newRow("another program grows meanwhile") << QList<qint64> { 1000, 500, 99 } << 5 << 8 << 5 << 3;
    QTest::newRow("the reserve itself is still enough") << QList<qint64> { 100 } << 10 << 4 << -1 << 4;
    QTest::newRow("no figure to read") << QList<qint64> { -1 } << 10 << 4 << -1 << 4;
}

void TestFaults::memoryWatchLooksEveryInterval()
{
    QFETCH(QList<qint64>, available);
    QFETCH(int, size);
    QFETCH(int, allocations);
    QFETCH(int, refusedAt);
    QFETCH(int, looks);
    g_available = available;
    g_looks = 0;
    MemoryWatch watch(fakeAvailable, 10, 100);
    int refused = -1;
    for (int i = 0; i < allocations && refused < 0; ++i) {
        if (watch.allocating(std::size_t(size)))
            refused = i;
    }
    QCOMPARE(refused, refusedAt);
    QCOMPARE(g_looks.load(), looks);
}

void TestFaults::memoryTakenMeanwhileEndsAsOutOfMemory_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<qint64>>("available"); // what each look of the allocations' watch reads

    constexpr qint64 M = qint64(1) << 20;
    const QList<qint64> falls { 8192 * M, 4096 * M, 200 * M };
    QTest::newRow("parse") << QStringLiteral("parse") << falls;
    QTest::newRow("transformation") << QStringLiteral("transform") << falls;
    QTest::newRow("short from the start") << QStringLiteral("parse") << QList<qint64> { 100 * M };
    // Just above the reserve all along: the work is done.
    QTest::newRow("enough left") << QStringLiteral("transform") << QList<qint64> { 300 * M };
}

// Another program takes the memory while the work runs: the data bound fixed at the start would
// let the kernel's out-of-memory killer end us; the allocations' watch stops the work instead,
// which ends as std::bad_alloc ("Out of memory") as a failed allocation does.
void TestFaults::memoryTakenMeanwhileEndsAsOutOfMemory()
{
    QFETCH(QString, operation);
    QFETCH(QList<qint64>, available);

    // Several MiB of the libraries' allocations, so that the watch (every MiB here) looks often.
    const QByteArray document = largeDocument().repeated(4).replace("</r><r>", "");
    const QByteArray sheet = xslt("<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template>");
    const std::function<QByteArray()> run = operation == u"parse"
        ? std::function<QByteArray()>([&] { return XmlDocument::parseText(document).serialize(); })
        : std::function<QByteArray()>([&] {
              return transformDocument(XmlDocument::parseText(document), XmlDocument::parseStylesheetText(sheet), {});
          });
    holdMemoryReserve();
    const QByteArray expected = run();

    const bool enough = available.constLast() >= qint64(MemoryWatch::kReserve);
    g_available = available;
    g_looks = 0;
    g_availableMemoryHook = fakeAvailable;
    {
        const auto restore = qScopeGuard([] { g_availableMemoryHook = nullptr; });
        if (enough) {
            QCOMPARE(run(), expected);
        } else {
            QVERIFY_THROWS_EXCEPTION(std::bad_alloc, run());
            QVERIFY(memoryRanOut());
            QVERIFY(!memoryReserveHeld());
        }
    }
    QVERIFY(g_looks >= available.size());
    holdMemoryReserve();
    QVERIFY(!memoryRanOut());
    QCOMPARE(run(), expected);
}

// The work's thread and its stack are gone when the work has returned: a stack the thread library
// kept in its cache after the thread's end held 256 MB more than the work for a while (and counted
// against the next work's data bound).
void TestFaults::workThreadStackGoesWithTheWork()
{
    constexpr std::size_t kStack = std::size_t(256) << 20;
    for (int round = 0; round < 20; ++round) {
        const std::optional<quint64> before = DataBound::currentDataSize();
        QVERIFY(before);
        bool ran = false;
        runWithLargeStack([&](std::size_t) { ran = true; }, kStack);
        QVERIFY(ran);
        const std::optional<quint64> after = DataBound::currentDataSize();
        QVERIFY(after);
        QVERIFY2(*after < *before + kStack / 2,
            qPrintable(
                QStringLiteral("round %1: %2 MB more").arg(round).arg((qint64(*after) - qint64(*before)) >> 20)));
    }
}

// Under the data bound the work's stack leaves the work most of the room: a 1 GB stack taken
// under a bound with 1 GB of room left the parse none, and its next megabyte failed.
void TestFaults::workThreadStackLeavesRoomUnderTheBound()
{
    const std::optional<quint64> data = DataBound::currentDataSize();
    QVERIFY(data);
    constexpr quint64 kRoom = quint64(1) << 30;
    const DataBound bound(*data + kRoom);
    std::size_t stack = 0;
    QByteArray block;
    runWithLargeStack([&](std::size_t bytes) {
        stack = bytes;
        block = QByteArray(256 << 20, 'x'); // what a parse of a large document takes
    });
    QVERIFY2(stack <= kRoom / 4, qPrintable(QStringLiteral("%1 MB").arg(stack >> 20)));
    QCOMPARE(block.size(), 256 << 20);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_core_faults.moc"
