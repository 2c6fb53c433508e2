/*
 * Finds the stylesheet a document's prolog asks for. namedStylesheet goes through the instructions
 * in order, has pseudoAttributes split the data of those with the right target, and lets the first
 * one that passes the type, alternate and media tests decide. Its href is tried as a local file,
 * then as a web address. linkedStylesheet is the same choice narrowed to local files. Nothing here
 * opens a file or the network, and no state is kept between calls.
 */
#include "commands/StylesheetLink.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace sulvana {

namespace {

bool isSpace(QChar c)
{
    // Exactly the four white space characters of XML; QChar::isSpace would also take others, such
    // as the no-break space.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool isNameChar(QChar c)
{
    // Looser than an XML name, since a name may start with a digit here; it only has to stop where
    // the value's syntax begins.
    return !isSpace(c) && c != u'=' && c != u'"' && c != u'\'' && c != u'<' && c != u'&';
}

// A value's references; nothing for an unknown or unterminated one, as the document would be
// malformed with it.
std::optional<QString> replaceReferences(QStringView value)
{
    QString out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        if (value[i] != u'&') {
            out.append(value[i++]);
            continue;
        }
        const qsizetype end = value.indexOf(u';', i);
        if (end < 0)
            return std::nullopt;
        // For "&#x41;" at i = 0, end is 5 and name is "#x41"; the digits "41" read as hexadecimal
        // give 65, the letter A.
        const QStringView name = value.sliced(i + 1, end - i - 1);
        if (name == u"lt")
            out.append(u'<');
        else if (name == u"gt")
            out.append(u'>');
        else if (name == u"amp")
            out.append(u'&');
        else if (name == u"quot")
            out.append(u'"');
        else if (name == u"apos")
            out.append(u'\'');
        else if (name.startsWith(u'#') && name.size() > 1) {
            bool ok = false;
            // Only a small x marks hexadecimal, as in XML. "#X41" is read as decimal, fails and
            // makes the whole value malformed.
            const bool hex = name[1] == u'x';
            const uint code = hex ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
            // Zero, halves of surrogate pairs and numbers beyond Unicode's last code point are not
            // characters a document can hold.
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return std::nullopt;
            out.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1));
        } else {
            return std::nullopt;
        }
        // Goes on after the semicolon, so replaced text is not read again: "&amp;lt;" gives "&lt;"
        // and not "<".
        i = end + 1;
    }
    return out;
}

// An absent attribute and an empty one both give an empty string; hasAttribute tells them apart.
QString attribute(const QList<QPair<QString, QString>> &attributes, QStringView name)
{
    for (const auto &[key, value] : attributes) {
        if (key == name)
            return value;
    }
    return {};
}

bool hasAttribute(const QList<QPair<QString, QString>> &attributes, QStringView name)
{
    for (const auto &attr : attributes) {
        if (attr.first == name)
            return true;
    }
    return false;
}

bool isXsltType(const QString &type)
{
    // Compared whole, so a missing type or one with parameters after a semicolon does not match.
    const QString t = type.trimmed().toLower();
    return t == u"text/xsl" || t == u"text/xml" || t == u"application/xslt+xml" || t == u"application/xml";
}

bool isForScreen(const QList<QPair<QString, QString>> &attributes)
{
    // No media attribute means every medium, but an empty one matches nothing. "print, Screen"
    // passes; "screen and (color)" does not, as media queries are not evaluated.
    if (!hasAttribute(attributes, u"media"))
        return true;
    const QStringList media = attribute(attributes, u"media").split(u',');
    for (const QString &medium : media) {
        const QString m = medium.trimmed().toLower();
        if (m == u"screen" || m == u"all")
            return true;
    }
    return false;
}

// The local file an address names, resolved against the document's own address.
std::optional<QString> localFile(const QString &href, const QString &documentPath)
{
    if (href.trimmed().isEmpty())
        return std::nullopt;
    const QUrl reference(href.trimmed());
    // A fragment names a stylesheet embedded in some document, not a file of its own.
    if (!reference.isValid() || reference.hasFragment())
        return std::nullopt;
    // With the document /a/b/doc.xml, "../s.xsl" becomes /a/s.xsl. An href with its own scheme
    // keeps it and is sorted out by the next test.
    QUrl resolved = QUrl::fromLocalFile(QFileInfo(documentPath).absoluteFilePath()).resolved(reference);
    if (resolved.scheme() != u"file")
        return std::nullopt;
    const QString host = resolved.host();
    if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // toLocalFile would put a remaining host in front of the path, as "//localhost/...".
    resolved.setHost(QString());
    const QString path = resolved.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(path);
}

// An absolute http or https address with a host; a fragment names a part of some page, not a
// stylesheet of its own.
std::optional<QString> webAddress(const QString &href)
{
    // Strict mode rejects a malformed address instead of repairing it. A relative href has no host
    // and fails here too.
    const QUrl address(href.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty() || address.hasFragment())
        return std::nullopt;
    const QString scheme = address.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    // The display form leaves out a password but keeps a user name.
    return address.toDisplayString();
}

} // namespace

std::optional<QList<QPair<QString, QString>>> pseudoAttributes(QStringView data)
{
    QList<QPair<QString, QString>> attributes;
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (true) {
        const qsizetype before = i;
        while (i < n && isSpace(data[i]))
            ++i;
        // The only successful end, reached between attributes; empty or blank data gives an empty
        // list, not a failure.
        if (i == n)
            return attributes;
        // Attributes are separated by whitespace, as in a start tag.
        if (!attributes.isEmpty() && i == before)
            return std::nullopt;
        const qsizetype nameStart = i;
        while (i < n && isNameChar(data[i]))
            ++i;
        if (i == nameStart)
            return std::nullopt;
        const QString name = data.sliced(nameStart, i - nameStart).toString();
        while (i < n && isSpace(data[i]))
            ++i;
        if (i == n || data[i] != u'=')
            return std::nullopt;
        ++i;
        while (i < n && isSpace(data[i]))
            ++i;
        if (i == n || (data[i] != u'"' && data[i] != u'\''))
            return std::nullopt;
        const QChar quote = data[i++];
        // Only the quote that opened the value closes it, so the other kind may stand inside.
        const qsizetype close = data.indexOf(quote, i);
        if (close < 0)
            return std::nullopt;
        const QStringView raw = data.sliced(i, close - i);
        // Tested before the references are replaced: a bare "<" is malformed, while "&lt;" is
        // allowed.
        if (raw.contains(u'<'))
            return std::nullopt;
        const std::optional<QString> value = replaceReferences(raw);
        if (!value || hasAttribute(attributes, name))
            return std::nullopt;
        attributes.append({ name, *value });
        i = close + 1;
    }
}

std::optional<QString> linkedStylesheet(const QList<PrologInstruction> &instructions, const QString &documentPath)
{
    const std::optional<NamedStylesheet> named = namedStylesheet(instructions, documentPath);
    // A web address picked first gives nothing, even if a later instruction names a local file.
    if (!named || named->file.isEmpty())
        return std::nullopt;
    return named->file;
}

std::optional<NamedStylesheet> namedStylesheet(
    const QList<PrologInstruction> &instructions, const QString &documentPath)
{
    for (const PrologInstruction &pi : instructions) {
        if (pi.target != u"xml-stylesheet")
            continue;
        const auto attributes = pseudoAttributes(pi.data);
        // An instruction that is malformed, or lacks href or a fitting type, is passed over and
        // the next one is tried.
        if (!attributes || !hasAttribute(*attributes, u"href") || !isXsltType(attribute(*attributes, u"type")))
            continue;
        if (attribute(*attributes, u"alternate") == u"yes" || !isForScreen(*attributes))
            continue;
        const QString href = attribute(*attributes, u"href");
        if (const std::optional<QString> file = localFile(href, documentPath))
            return NamedStylesheet { *file, {} };
        if (const std::optional<QString> address = webAddress(href))
            return NamedStylesheet { {}, *address };
        // The first suitable instruction is final: when its href is of neither kind, later ones
        // are not tried in its place.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace sulvana
