#include "app/PreviewPage.h"

#include "app/BrowserView.h"
#include "app/FilePrompt.h"
#include "io/Errors.h"
#include "io/FileServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sulvana;

namespace {

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

QString programFolder()
{
    const QString &folder = programFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

// Creates the missing folders of a path with owner-only rights. Failures show when the work
// file is written there.
void makePrivatePath(const QString &path)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i == native.size() || native.at(i) == '/')
            ::mkdir(native.left(i).constData(), 0700);
    }
}

// Installed system-wide, the program's folder is not the user's to write: the work file then
// goes to a folder of the user's own, which no one else can read.
QString workFolder()
{
    const QString program = programFolder();
    if (::faccessat(AT_FDCWD, QFile::encodeName(program).constData(), W_OK, AT_EACCESS) == 0)
        return program;
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QFileInfo(base).isDir())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = base + QStringLiteral("/sulvana");
    makePrivatePath(folder);
    return folder;
}

} // namespace

void setProgramFolderForTests(const QString &folder)
{
    programFolderOverride() = folder;
}

QString previewWorkFilePath()
{
    return workFolder() + QStringLiteral("/temp.res");
}

void runPreviewPage(const QString &resultText, BrowserView &browser, const WriteCalls &calls)
{
    const QString path = previewWorkFilePath();
    // Written and closed before the browser reads it; a failure here means no navigation.
    saveBytesToFile(path, resultText.toUtf8(), calls);
    // The address carries the path as built, blanks and all, unescaped.
    browser.navigate(QStringLiteral("file://") + path);
}

void saveResultCommand(QWidget *parent, const QString &resultText, const WriteCalls &calls)
{
    const QString name
        = promptForFile(parent, { QStringLiteral("Salvesta tulemus faili"), QStringLiteral("*.*"), QString(), true });
    if (name.isEmpty())
        return;
    saveUserFile(name, resultText.toUtf8(), calls);
}

void savePageTextCommand(QWidget *parent, BrowserView &browser, const WriteCalls &calls)
{
    const QString name = promptForFile(
        parent, { QStringLiteral("Salvesta tulemus faili"), QStringLiteral("*.txt"), QStringLiteral(".txt"), true });
    if (name.isEmpty())
        return;
    // The new file is made before the browser is asked; the chosen one is replaced only when
    // the text is written whole, so a failure leaves it as it was.
    ReplacingSave out(name, calls);
    if (!browser.hasDocument())
        throw Error(QString::asprintf("%s (%s, line %d)", "Assertion failure", "uXMLMain", 245));
    const BrowserDocument doc = browser.document();
    // A page that is no HTML or has no body gives an empty file, without a message.
    if (doc.isHtml && doc.hasBody)
        out.writeAll(doc.bodyText.toUtf8());
    out.commit();
}
