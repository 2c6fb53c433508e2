/*
 * Puts the outcome of a transformation on disk: a work file for the preview, and files the user
 * chose for the result, the page's text or its PDF. The page text and PDF savers open their
 * replacing save first, ask the page callback second and commit last, so an exception on the way
 * leaves the chosen file as it was. The WriteCalls argument is handed down to the saving helpers.
 */
#include "commands/ResultFiles.h"

#include "io/Errors.h"
#include "io/FileServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sulvana {

namespace {

// Installed system-wide, the program's folder is not the user's to write: the work file then
// goes to a folder of the user's own, which no one else can read.
QString workFolder(const QString &programFolder)
{
    // Asks with the effective user's rights. A missing folder fails the test as well, and the work
    // file then goes to the user's own folder.
    if (::faccessat(AT_FDCWD, QFile::encodeName(programFolder).constData(), W_OK, AT_EACCESS) == 0)
        return programFolder;
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value would depend on the current directory, so it is dropped like an empty one
    // or one that names no folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QFileInfo(base).isDir())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder = base + QStringLiteral("/sulvana");
    makePrivateFolder(folder);
    return folder;
}

} // namespace

QString previewWorkFilePath(const QString &programFolder)
{
    return workFolder(programFolder) + QStringLiteral("/temp.res");
}

PreviewFile writePreviewFile(const QString &programFolder, const QString &resultText, const WriteCalls &calls)
{
    // Encoded once, so the bytes returned are the very ones given to the save.
    PreviewFile file { previewWorkFilePath(programFolder), resultText.toUtf8() };
    saveBytesToFile(file.path, file.bytes, calls);
    return file;
}

QString pageBaseFolder(const QString &sourceFile, const QString &workFile)
{
    return QFileInfo(sourceFile.isEmpty() ? workFile : sourceFile).absolutePath();
}

void saveResultFile(const QString &name, const QByteArray &resultUtf8, const WriteCalls &calls)
{
    saveUserFile(name, resultUtf8, calls);
}

void savePageText(const QString &name, const std::function<std::optional<PageText>()> &page, const WriteCalls &calls)
{
    ReplacingSave out(name, calls);
    const std::optional<PageText> text = page();
    // Thrown before the commit, unlike the empty page below, which is committed and so replaces
    // the chosen file.
    if (!text)
        throw Error(QString::asprintf("%s (%s, line %d)", "Assertion failure", "uXMLMain", 245));
    // A page that is no HTML or has no body gives an empty file, without a message.
    if (text->isHtml && text->hasBody)
        out.writeAll(text->bodyText.toUtf8());
    out.commit();
}

void savePagePdf(const QString &name, const std::function<QByteArray()> &pdf, const WriteCalls &calls)
{
    const QString path = fullPath(name);
    try {
        ReplacingSave out(name, calls);
        const QByteArray bytes = pdf();
        if (bytes.isEmpty())
            throw Error(QStringLiteral("Brauser ei teinud lehest PDF-i; faili \u201e%1\u201c ei muudetud").arg(path));
        out.writeAll(bytes);
        out.commit();
    } catch (const FileCreateError &) {
        // Looked at only after the failure, to tell a missing folder from one that cannot be
        // written.
        const QString folder = QFileInfo(path).absolutePath();
        throw Error(QFileInfo(folder).isDir()
                ? QStringLiteral("PDF-faili \u201e%1\u201c ei saa luua: kausta ei saa kirjutada").arg(path)
                : QStringLiteral("PDF-faili \u201e%1\u201c ei saa luua: kausta \u201e%2\u201c ei ole")
                      .arg(path, folder));
    } catch (const StreamWriteError &) {
        throw Error(
            QStringLiteral("PDF-faili \u201e%1\u201c ei \u00f5nnestunud kirjutada (ketas v\u00f5ib olla t\u00e4is)")
                .arg(path));
    }
}

} // namespace sulvana
