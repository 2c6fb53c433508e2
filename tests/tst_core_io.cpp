// The file services under the failures a user meets: here, the message an error code gives.
#include "TestFiles.h"
#include "io/Errors.h"
#include "io/FileServices.h"

#include <QTest>

#include <cerrno>

using namespace sulvana;

class TestCoreIo : public QObject
{
    Q_OBJECT

private slots:
    void errnoWithoutLegacyCodeNamesRealFailure_data();
    void errnoWithoutLegacyCodeNamesRealFailure();
};

void TestCoreIo::errnoWithoutLegacyCodeNamesRealFailure_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message"); // empty: the system's text for err

    // Mapped errnos keep their legacy codes and messages.
    QTest::newRow("ENOENT") << ENOENT << 2 << QStringLiteral("File not found");
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << 3 << QStringLiteral("Invalid filename");
    QTest::newRow("EMFILE") << EMFILE << 4 << QStringLiteral("Too many open files");
    QTest::newRow("ENFILE") << ENFILE << 4 << QStringLiteral("Too many open files");
    QTest::newRow("EACCES") << EACCES << 5 << QStringLiteral("File access denied");
    QTest::newRow("EPERM") << EPERM << 5 << QStringLiteral("File access denied");
    QTest::newRow("EROFS") << EROFS << 5 << QStringLiteral("File access denied");
    QTest::newRow("EISDIR") << EISDIR << 5 << QStringLiteral("File access denied");
    QTest::newRow("ENOSPC") << ENOSPC << 101 << QStringLiteral("Disk full");
    QTest::newRow("EDQUOT") << EDQUOT << 101 << QStringLiteral("Disk full");

    // Errnos whose numbers are legacy codes of something else.
    QTest::newRow("EIO is 5") << EIO << 0 << QString();
    QTest::newRow("ESRCH is 3") << ESRCH << 0 << QString();
    QTest::newRow("EINTR is 4") << EINTR << 0 << QString();
    QTest::newRow("ENETDOWN is 100") << ENETDOWN << 0 << QString();
    QTest::newRow("ENETUNREACH is 101") << ENETUNREACH << 0 << QString();
    QTest::newRow("EISCONN is 106") << EISCONN << 0 << QString();
    QTest::newRow("ENXIO is 6") << ENXIO << 0 << QString();
    // Others that a write meets.
    QTest::newRow("EFBIG") << EFBIG << 0 << QString();
    QTest::newRow("ENOTDIR") << ENOTDIR << 0 << QString();
    QTest::newRow("ESTALE") << ESTALE << 0 << QString();
}

void TestCoreIo::errnoWithoutLegacyCodeNamesRealFailure()
{
    QFETCH(int, err);
    QFETCH(int, code);
    QFETCH(QString, message);

    const QString expected = message.isEmpty() ? systemErrorText(err) : message;
    QVERIFY(!expected.isEmpty());
    QCOMPARE(ioErrorCode(err), code);
    QCOMPARE(ioErrorMessage(err), expected);
    try {
        throwIoError(err);
    } catch (const IoError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(e.message(), expected);
    }
}

QTEST_GUILESS_MAIN(TestCoreIo)
#include "tst_core_io.moc"
