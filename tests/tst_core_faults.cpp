// Fault injection on every file operation of the core: a folder that is a plain file, a folder
// where a file should be, a missing folder, a full disk (a fault double), a file that no one may write
// (root included: a read-only sysctl file), a file that vanishes or turns into a folder before it is read.
// Each gives its message, leaves no descriptor open and changes nothing on disk, and the same
// operation works once the cause is gone.
#include "TestFiles.h"
#include "WriteFaults.h"
#include "commands/TreeLog.h"
#include "commands/XmlDocComponent.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "tree/TreeData.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <optional>

using namespace sulvana;

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

const QByteArray kDocument = "<r><a>1</a></r>";

// An operation on a path, as the program performs it. Returns what it read, for the read side.
using Operation = std::function<QByteArray(const QString &)>;

QByteArray writeTreeLogOf(const QString &path)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("s.xml"));
    if (!writeFile(source, kDocument))
        qFatal("cannot write the test document");
    XmlDocComponent doc;
    doc.setFileName(source);
    doc.setActive(true);
    writeTreeLog(doc, path);
    return {};
}

Operation operation(const QString &name)
{
    if (name == u"text file")
        return [](const QString &path) {
            writeTextFile(path, "text\r\n");
            return QByteArray();
        };
    if (name == u"file stream")
        return [](const QString &path) {
            saveBytesToFile(path, "bytes");
            return QByteArray();
        };
    if (name == u"tree log")
        return writeTreeLogOf;
    if (name == u"read whole file")
        return [](const QString &path) { return readWholeFile(path); };
    if (name == u"parse file")
        return [](const QString &path) { return XmlDocument::parseFile(path).serialize(); };
    if (name == u"tree from file")
        return [](const QString &path) {
            TreeData tree;
            tree.loadFromFile(path);
            return QByteArray::number(tree.nodeCount());
        };
    return {};
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void failingOperationLeavesNothingBehind_data();
    void failingOperationLeavesNothingBehind();
    void fileVanishesBeforeParse();
    void fileBecomesFolderBeforeParse();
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
        std::optional<FullDisk> full;
        if (target == u"full disk")
            full.emplace();
        run(path);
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
        const QByteArray read = run(path);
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

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_core_faults.moc"
