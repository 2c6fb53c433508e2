/*
 * Keeps fetched stylesheets in a cache folder and answers from there. An address is reduced by
 * webAddressKey and hashed into a file name, so saving and looking up meet at the same file
 * without an index. Saving writes the modules before the stylesheet; reading starts at the
 * stylesheet and follows its references, giving the text only if the whole set is present. Nothing
 * here touches the network.
 */
#include "commands/NetworkStylesheet.h"

#include "io/Errors.h"
#include "io/FileServices.h"
#include "xml/TextCodec.h"
#include "xml/TopLevelParams.h"
#include "xml/XmlDocument.h"

#include <QCryptographicHash>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

namespace sulvana {

namespace {

// The first 32 hex digits of the SHA-256, 128 bits of it. The address is keyed here, so callers
// may pass it keyed or as given, provided that keying a key changes nothing.
QString nameOf(const QString &address)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(webAddressKey(address).toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QString stylesheetFolder(const QString &cacheFolder, const QString &address)
{
    QString host = QUrl(address).host(QUrl::FullyEncoded);
    // The host is there for people reading the folder; the hash tells addresses apart. An IPv6
    // host such as ::1 becomes __1.
    for (QChar &c : host) {
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-')
            c = u'_';
    }
    return cacheFolder + u'/' + host + u'-' + nameOf(address);
}

QString moduleFile(const QString &folder, const QString &address)
{
    return folder + u'/' + nameOf(address) + QStringLiteral(".xsl");
}

} // namespace

std::optional<QStringList> webStylesheetModules(const QByteArray &bytes, const QString &address, QString *parseError)
{
    std::optional<XmlDocument> doc;
    try {
        doc.emplace(XmlDocument::parseStylesheetText(decodeXmlFileText(bytes).toUtf8(), webAddressKey(address)));
    } catch (const ParseError &e) {
        // Only a parse failure is turned into a missing result; other errors reach the caller.
        if (parseError)
            *parseError = e.message();
        return std::nullopt;
    }
    if (!isStylesheetDocument(*doc)) {
        if (parseError)
            parseError->clear();
        return std::nullopt;
    }
    QStringList modules;
    const QUrl base(webAddressKey(address));
    // References resolve against the module's own address, not the main stylesheet's: from
    // /styles/main.xsl, ../b.xsl leads to /b.xsl.
    for (const QByteArray &href : topLevelModules(*doc))
        modules << webAddressKey(base.resolved(QUrl(QString::fromUtf8(href).trimmed())).toString(QUrl::FullyEncoded));
    return modules;
}

void saveWebStylesheet(const QString &cacheFolder, const std::vector<WebModule> &modules, const WriteCalls &calls)
{
    if (modules.empty())
        return;
    const QString folder = stylesheetFolder(cacheFolder, modules.front().address);
    makePrivateFolder(folder);
    const QString stylesheetFile = moduleFile(folder, modules.front().address);
    deleteFile(stylesheetFile);
    // Reverse order puts front() last: for main, a, b the writes go b, a, main. If a fails, main
    // is absent and cachedWebStylesheet stops at its first existence test.
    for (auto module = modules.rbegin(); module != modules.rend(); ++module)
        saveUserFile(moduleFile(folder, module->address), module->bytes, calls);
}

std::optional<QString> cachedWebStylesheet(const QString &cacheFolder, const QString &address)
{
    const QString folder = stylesheetFolder(cacheFolder, address);
    std::optional<QString> text;
    QStringList pending { webAddressKey(address) };
    // Without this set, two modules that import each other would keep the queue from ever
    // emptying.
    QSet<QString> seen(pending.begin(), pending.end());
    try {
        while (!pending.isEmpty()) {
            const QString module = pending.takeFirst();
            const QString file = moduleFile(folder, module);
            if (!fileExists(file))
                return std::nullopt;
            const QByteArray bytes = readWholeFile(file);
            // The queue starts with the stylesheet itself, so the first file read supplies the
            // text; later ones are only checked.
            if (!text)
                text = decodeXmlFileText(bytes);
            const std::optional<QStringList> modules = webStylesheetModules(bytes, module);
            if (!modules)
                return std::nullopt;
            for (const QString &next : *modules) {
                if (!seen.contains(next)) {
                    seen.insert(next);
                    pending << next;
                }
            }
        }
    } catch (const Error &) {
        return std::nullopt; // a copy that cannot be read or used is fetched again
    }
    return text;
}

std::function<QString(const QString &)> webModuleCopies(const QString &cacheFolder, const QString &address)
{
    // The folder is held by value, so the function may outlive both arguments; the file is looked
    // for again at each call.
    return [folder = stylesheetFolder(cacheFolder, address)](const QString &module) {
        const QString file = moduleFile(folder, module);
        return fileExists(file) ? file : QString();
    };
}

QString webStylesheetCache()
{
    // The window's CacheLocation: the generic one and the window's application name, so that
    // sulvana-cli, under a name of its own, finds the same copies.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/XML->XSL->Tulemus/laaditabelid");
}

} // namespace sulvana
