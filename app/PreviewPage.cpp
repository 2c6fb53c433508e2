#include "app/PreviewPage.h"

#include "app/BrowserView.h"
#include "app/FilePrompt.h"
#include "io/Errors.h"
#include "io/FileServices.h"

#include <QCoreApplication>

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

} // namespace

void setProgramFolderForTests(const QString &folder)
{
    programFolderOverride() = folder;
}

QString previewWorkFilePath()
{
    return programFolder() + QStringLiteral("/temp.res");
}

void runPreviewPage(const QString &resultText, BrowserView &browser)
{
    const QString path = previewWorkFilePath();
    // Written and closed before the browser reads it; a failure here means no navigation.
    saveBytesToFile(path, resultText.toUtf8());
    // The address carries the path as built, blanks and all, unescaped.
    browser.navigate(QStringLiteral("file://") + path);
}

void saveResultCommand(QWidget *parent, const QString &resultText)
{
    const QString name
        = promptForFile(parent, { QStringLiteral("Salvesta tulemus faili"), QStringLiteral("*.*"), QString(), true });
    if (name.isEmpty())
        return;
    saveUserFile(name, resultText.toUtf8());
}

void savePageTextCommand(QWidget *parent, BrowserView &browser)
{
    const QString name = promptForFile(
        parent, { QStringLiteral("Salvesta tulemus faili"), QStringLiteral("*.txt"), QStringLiteral(".txt"), true });
    if (name.isEmpty())
        return;
    // The new file is made before the browser is asked; the chosen one is replaced only when
    // the text is written whole, so a failure leaves it as it was.
    ReplacingSave out(name);
    if (!browser.hasDocument())
        throw Error(QString::asprintf("%s (%s, line %d)", "Assertion failure", "uXMLMain", 245));
    const BrowserDocument doc = browser.document();
    // A page that is no HTML or has no body gives an empty file, without a message.
    if (doc.isHtml && doc.hasBody)
        out.writeAll(doc.bodyText.toUtf8());
    out.commit();
}
