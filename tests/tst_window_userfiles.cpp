// The user's files are only read: a whole session over a set of files (plain and packed XML, a
// stylesheet that imports another and reads a document, loading, unpacking, transforming,
// previewing, the tree page, saving the result) leaves every source file byte for byte as it was,
// and the only files written anywhere in the folder tree are the work files in their named
// folders and the file the user chose to save.
#include "TestFiles.h"
#include "WindowFixture.h"
#include "WindowTestMain.h"
#include "app/BrowserView.h"
#include "app/ErrorReport.h"
#include "app/FilePrompt.h"
#include "app/uXMLMain.h"
#include "memo/view/Memo.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace sulvana;

namespace {

struct FileState {
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState &) const = default;
};

// Every file below root, by its path relative to root.
QMap<QString, FileState> snapshot(const QString &root)
{
    QMap<QString, FileState> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        FileState state;
        if (file.open(QIODevice::ReadOnly))
            state.bytes = file.readAll();
        state.modified = QFileInfo(path).lastModified();
        files.insert(QDir(root).relativeFilePath(path), state);
    }
    return files;
}

const QByteArray kDocument = "<?xml version=\"1.0\" encoding=\"windows-1257\"?>\r\n"
                             "<!DOCTYPE arved [<!ENTITY firma 'Virelant'>]>\r\n"
                             "<arved><arve nr=\"1\">&firma; \xf5\xe4</arve><arve nr=\"2\"/></arved>\r\n";
const QByteArray kPackedContent = "<?xml version=\"1.0\"?><arved><arve nr=\"3\">pakitud</arve></arved>";
const QByteArray kCommon = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                           "<xsl:template name='pealkiri'><h1>Arved</h1></xsl:template></xsl:stylesheet>";
const QByteArray kStylesheet = "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                               "<xsl:import href='common.xsl'/><xsl:output method='html'/>"
                               "<xsl:template match='/'><html><body><xsl:call-template name='pealkiri'/>"
                               "<xsl:for-each select='//arve'><p><xsl:value-of select='.'/></p></xsl:for-each>"
                               "<p><xsl:value-of select=\"document('lookup.xml')/l\"/></p></body></html>"
                               "</xsl:template></xsl:stylesheet>";

} // namespace

class TestWindowUserFiles : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_fx.start(QStringLiteral("work"))); }
    void cleanup() { m_fx.stop(); }
    void sessionWritesOnlyWorkFiles();

private:
    WindowFixture m_fx;
};

void TestWindowUserFiles::sessionWritesOnlyWorkFiles()
{
    const QString root = m_fx.folder();
    QDir dir(root);
    for (const char *folder : { "program", "sources", "sources/sheets", "saved" })
        QVERIFY(dir.mkpath(QString::fromLatin1(folder)));
    const QString sources = dir.filePath(QStringLiteral("sources"));
    QVERIFY(writeFile(sources + QStringLiteral("/arved.xml"), kDocument));
    QVERIFY(writeFile(sources + QStringLiteral("/pakitud.xml"), packedFile(kPackedContent)));
    QVERIFY(writeFile(sources + QStringLiteral("/sheets/arved.xsl"), kStylesheet));
    QVERIFY(writeFile(sources + QStringLiteral("/sheets/common.xsl"), kCommon));
    QVERIFY(writeFile(sources + QStringLiteral("/sheets/lookup.xml"), "<l>otsing</l>"));
    // Make every source look old, so that a rewrite with the same bytes would still show.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    const QStringList sourceFiles = snapshot(sources).keys();
    for (const QString &name : sourceFiles) {
        QFile file(sources + u'/' + name);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QMap<QString, FileState> before = snapshot(root);

    {
        TfXMLMain &window = *m_fx.win();
        m_fx.programFolder = dir.filePath(QStringLiteral("program"));
        // Every prompt until the next answer gets this name.
        const auto answer = [&](const QString &name) { m_fx.answerPrompts(QStringList(8, name)); };
        const auto turnTo = [&](int page) {
            turnPage(&window, TfXMLMain::PageSource);
            turnPage(&window, page);
        };

        // A packed file, unpacked beside itself and loaded; its tree.
        window.cbPacked->setChecked(true);
        answer(sources + QStringLiteral("/pakitud.xml"));
        window.bbtnLoadXMLClick();
        QVERIFY(window.mXML->text().contains(QStringLiteral("pakitud")));
        turnTo(TfXMLMain::PageTree);
        // The plain file with the box still ticked, then without; the stylesheet.
        answer(sources + QStringLiteral("/arved.xml"));
        window.bbtnLoadXMLClick();
        window.cbPacked->setChecked(false);
        window.bbtnLoadXMLClick();
        answer(sources + QStringLiteral("/sheets/arved.xsl"));
        window.bbtnLoadXSLClick();
        turnTo(TfXMLMain::PageTree);
        turnTo(TfXMLMain::PageResult);
        QVERIFY2(window.mRes->text().contains(QStringLiteral("otsing")), qPrintable(window.mRes->text()));
        // The preview, then saving the result where the user chooses.
        QSignalSpy loaded(window.wbHTML, &BrowserView::loadFinished);
        turnTo(TfXMLMain::PageHtml);
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, kLoadBound));
        answer(dir.filePath(QStringLiteral("saved/tulemus.html")));
        window.bbtnSaveClick();
    }
    QCOMPARE(m_fx.boxes, QStringList());

    const QMap<QString, FileState> after = snapshot(root);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QVERIFY2(after.contains(it.key()), qPrintable(it.key() + QStringLiteral(" is gone")));
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + QStringLiteral(" was changed")));
    }
    QStringList written;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            written << it.key();
    }
    written.sort();
    const QStringList expected { QStringLiteral("program/temp.res"), QStringLiteral("saved/tulemus.html"),
        QStringLiteral("sources/pakitud.xmlt"), QStringLiteral("work/XMLTree.log"), QStringLiteral("work/temp.zlb") };
    QCOMPARE(written, expected);
    QCOMPARE(after.value(QStringLiteral("sources/pakitud.xmlt")).bytes, kPackedContent);
}

SULVANA_WINDOW_TEST_MAIN(TestWindowUserFiles)
#include "tst_window_userfiles.moc"
