// Runs the W3C XML Conformance Test Suite through the program's parse path.
//
//   conformance_runner XMLCONF_DIR [KNOWN_DEVIATIONS] [--verbose]
//
// XMLCONF_DIR is the unpacked "xmlconf" folder. Cases in scope are the XML 1.0 cases of the
// fifth edition with TYPE valid, invalid or not-wf, ENTITIES="none" and namespace-aware
// (NAMESPACE="yes"). A not-wf case agrees when parsing gives the parse error message with a
// line number in the file; a valid or invalid case agrees when it parses and its serialized text
// parses again. Every other case is counted apart by the reason it is out of scope; the cases
// that need external entities are still run, and their outcomes shown.
//
// KNOWN_DEVIATIONS lists "ID reason" lines. The exit status is 0 when every disagreement is
// listed and every listed case still disagrees.
#include "io/Errors.h"
#include "xml/XmlDocument.h"
#include "xml/XmlErrors.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct XmlFreeString {
    void operator()(xmlChar *s) const noexcept { xmlFree(s); }
};
using XmlStringPtr = std::unique_ptr<xmlChar, XmlFreeString>;

struct Case {
    QString id;
    QString path; // the test document, absolute
    QString type; // valid, invalid, not-wf, error
    QString entities;
    QString recommendation;
    QString version;
    QString edition;
    QString nameSpace;
    QString description;
};

QString attribute(xmlNode *node, const char *name, const char *fallback = "")
{
    XmlStringPtr value(xmlGetProp(node, reinterpret_cast<const xmlChar *>(name)));
    return QString::fromUtf8(value ? reinterpret_cast<const char *>(value.get()) : fallback);
}

bool isElement(xmlNode *node, const char *name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(name));
}

// Collects TEST elements below node (sub-catalogues nest TESTCASES), resolving URI against the
// catalogue file and any xml:base on the way.
void collectCases(xmlDoc *doc, xmlNode *node, std::vector<Case> &cases)
{
    for (xmlNode *child = node->children; child; child = child->next) {
        if (isElement(child, "TESTCASES")) {
            collectCases(doc, child, cases);
        } else if (isElement(child, "TEST")) {
            XmlStringPtr base(xmlNodeGetBase(doc, child));
            const QByteArray uri = attribute(child, "URI").toUtf8();
            XmlStringPtr resolved(xmlBuildURI(reinterpret_cast<const xmlChar *>(uri.constData()), base.get()));
            XmlStringPtr text(xmlNodeGetContent(child));
            Case c;
            c.id = attribute(child, "ID");
            c.path = QString::fromUtf8(reinterpret_cast<const char *>(resolved.get()));
            c.type = attribute(child, "TYPE");
            // Defaults of the catalogue's DTD, which is not read here.
            c.entities = attribute(child, "ENTITIES", "none");
            c.recommendation = attribute(child, "RECOMMENDATION", "XML1.0");
            c.version = attribute(child, "VERSION");
            c.edition = attribute(child, "EDITION");
            c.nameSpace = attribute(child, "NAMESPACE", "yes");
            c.description = QString::fromUtf8(reinterpret_cast<const char *>(text.get())).simplified();
            cases.push_back(c);
        }
    }
}

// A sub-catalogue is an external parsed entity: a text declaration and any number of elements.
// Wrapped in one element it parses as a document of its own, with its own address as base.
bool readSubCatalogue(const QString &path, std::vector<Case> &cases)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes.remove(0, 3);
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        bytes.remove(0, end + 2);
    }
    bytes = "<TESTCASES>" + bytes + "</TESTCASES>";
    const QByteArray url = QFile::encodeName(path);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(bytes.constData(), int(bytes.size()), url.constData(), "UTF-8", XML_PARSE_NONET), &xmlFreeDoc);
    if (!doc) {
        std::fprintf(stderr, "cannot parse %s\n", qPrintable(path));
        return false;
    }
    collectCases(doc.get(), xmlDocGetRootElement(doc.get()), cases);
    return true;
}

// The main catalogue names its parts as external entities; they are read one by one, in the
// order of their references.
bool readCatalogue(const QString &dir, std::vector<Case> &cases)
{
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/xmlconf.xml"));
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET), &xmlFreeDoc);
    if (!doc) {
        std::fprintf(stderr, "cannot parse %s\n", path.constData());
        return false;
    }
    std::vector<xmlNode *> stack { xmlDocGetRootElement(doc.get()) };
    std::vector<QString> parts;
    while (!stack.empty()) {
        xmlNode *node = stack.back();
        stack.pop_back();
        std::vector<xmlNode *> children;
        for (xmlNode *child = node->children; child; child = child->next)
            children.push_back(child);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            xmlNode *child = *it;
            if (child->type == XML_ELEMENT_NODE)
                stack.push_back(child);
        }
        for (xmlNode *child : children) {
            if (child->type != XML_ENTITY_REF_NODE)
                continue;
            xmlEntity *entity = xmlGetDocEntity(doc.get(), child->name);
            if (!entity || !entity->SystemID)
                continue;
            XmlStringPtr resolved(xmlBuildURI(entity->SystemID, doc->URL));
            parts.push_back(QString::fromUtf8(reinterpret_cast<const char *>(resolved.get())));
        }
    }
    bool ok = true;
    for (const QString &part : parts)
        ok = readSubCatalogue(part, cases) && ok;
    return ok;
}

// Why a case is outside the cases checked, or empty when it is checked.
QString outOfScope(const Case &c)
{
    if (c.type == QStringLiteral("error"))
        return QStringLiteral("TYPE=error (optional errors)");
    if (c.recommendation == QStringLiteral("XML1.1") || c.recommendation == QStringLiteral("NS1.1")
        || c.version == QStringLiteral("1.1"))
        return QStringLiteral("XML 1.1 / Namespaces 1.1");
    if (!c.edition.isEmpty() && !c.edition.split(u' ').contains(QStringLiteral("5")))
        return QStringLiteral("editions 1-4 only (fifth edition rules apply)");
    if (c.nameSpace == QStringLiteral("no"))
        return QStringLiteral("NAMESPACE=no (not namespace-well-formed; the parser is namespace-aware)");
    if (c.entities != QStringLiteral("none"))
        return QStringLiteral("ENTITIES=") + c.entities + QStringLiteral(" (external entities, never loaded)");
    return {};
}

struct Outcome {
    bool parsed = false;
    bool messageForm = false; // a parse error message of the right form, line within the file
    bool reparsed = false; // the serialized text of a parsed document parses again
    QString message;
};

int lineCount(const QByteArray &bytes)
{
    return int(bytes.count('\n')) + int(bytes.count('\r')) + 1;
}

Outcome runCase(const Case &c)
{
    Outcome outcome;
    QByteArray bytes;
    QFile file(c.path);
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    try {
        const sulvana::XmlDocument doc = sulvana::XmlDocument::parseFile(c.path);
        outcome.parsed = true;
        try {
            sulvana::XmlDocument::parseText(doc.serialize());
            outcome.reparsed = true;
        } catch (const sulvana::ParseError &e) {
            outcome.message = QStringLiteral("serialized text does not parse: ") + e.message();
        }
    } catch (const sulvana::ParseError &e) {
        outcome.message = e.message();
        static const QRegularExpression form(
            QStringLiteral("\\A([^\\r\\n][^\\r]*)\\r\\nLine: (\\d+)\\r\\n([^\\r\\n]*)\\z"));
        const QRegularExpressionMatch m = form.match(e.message());
        if (m.hasMatch()) {
            const int line = m.captured(2).toInt();
            outcome.messageForm = line >= 1 && line <= lineCount(bytes) && m.captured(3).size() <= 40;
        }
    } catch (const std::exception &e) {
        outcome.message = QStringLiteral("unexpected exception: ") + QString::fromUtf8(e.what());
    }
    return outcome;
}

QMap<QString, QString> readKnownDeviations(const QString &path)
{
    QMap<QString, QString> known;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return known;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype space = line.indexOf(u' ');
        known.insert(space < 0 ? line : line.left(space), space < 0 ? QString() : line.mid(space + 1).trimmed());
    }
    return known;
}

QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
    return text.simplified();
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--verbose"))
            verbose = true;
        else
            args << arg;
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: conformance_runner XMLCONF_DIR [KNOWN_DEVIATIONS] [--verbose]\n");
        return 2;
    }
    sulvana::initXmlLibraries();
    std::vector<Case> cases;
    if (!readCatalogue(args[0], cases) || cases.empty())
        return 2;
    const QMap<QString, QString> known = readKnownDeviations(args.value(1));

    QMap<QString, int> apart; // reason -> cases
    QMap<QString, QMap<QString, int>> apartRun; // entities reason -> outcome -> cases
    QMap<QString, int> agreed, checked; // type -> cases
    int unexpected = 0, knownSeen = 0;
    QStringList stale;
    QMap<QString, bool> disagreedIds;

    for (const Case &c : cases) {
        if (!QFile::exists(c.path)) {
            std::printf("MISSING %s %s\n", qPrintable(c.id), qPrintable(c.path));
            ++unexpected;
            continue;
        }
        const QString reason = outOfScope(c);
        if (!reason.isEmpty()) {
            ++apart[reason];
            if (c.entities != QStringLiteral("none") && reason.startsWith(QStringLiteral("ENTITIES"))) {
                const Outcome o = runCase(c);
                const QString what = c.type + (o.parsed ? QStringLiteral(": parses") : QStringLiteral(": parse error"));
                ++apartRun[reason][what];
                if (!o.parsed && c.type != QStringLiteral("not-wf"))
                    std::printf("NOTE      %-22s %-8s %s, not parsed: %s\n", qPrintable(c.id), qPrintable(c.type),
                        qPrintable(reason.section(u' ', 0, 0)), qPrintable(oneLine(o.message)));
            }
            continue;
        }
        const Outcome o = runCase(c);
        const bool wellFormedCase = c.type != QStringLiteral("not-wf");
        const bool agrees = wellFormedCase ? (o.parsed && o.reparsed) : (!o.parsed && o.messageForm);
        ++checked[c.type];
        if (agrees) {
            ++agreed[c.type];
            if (known.contains(c.id))
                stale << c.id;
            if (verbose && !wellFormedCase)
                std::printf("ok %s: %s\n", qPrintable(c.id), qPrintable(oneLine(o.message)));
            continue;
        }
        disagreedIds[c.id] = true;
        QString why;
        if (wellFormedCase)
            why = QStringLiteral("expected to parse; got: ") + oneLine(o.message);
        else if (o.parsed)
            why = QStringLiteral("expected a parse error; parsed");
        else
            why = QStringLiteral("parse error message without a line in the file: ") + oneLine(o.message);
        const auto k = known.constFind(c.id);
        if (k != known.constEnd()) {
            ++knownSeen;
            std::printf("KNOWN     %-22s %-8s %s\n          %s\n          reason: %s\n", qPrintable(c.id),
                qPrintable(c.type), qPrintable(c.description.left(100)), qPrintable(why), qPrintable(*k));
        } else {
            ++unexpected;
            std::printf("DISAGREE  %-22s %-8s %s\n          %s\n          file: %s\n", qPrintable(c.id),
                qPrintable(c.type), qPrintable(c.description.left(100)), qPrintable(why), qPrintable(c.path));
        }
    }
    for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
        if (!disagreedIds.contains(it.key()) && !stale.contains(it.key()))
            stale << it.key(); // listed but not among the cases checked
    }

    int total = 0, totalAgreed = 0;
    std::printf("\nCases checked (XML 1.0 fifth edition, ENTITIES=none, namespace-aware):\n");
    for (auto it = checked.constBegin(); it != checked.constEnd(); ++it) {
        std::printf("  %-8s %4d checked, %4d agree, %3d disagree\n", qPrintable(it.key()), it.value(),
            agreed.value(it.key()), it.value() - agreed.value(it.key()));
        total += it.value();
        totalAgreed += agreed.value(it.key());
    }
    std::printf("  %-8s %4d checked, %4d agree, %3d disagree (%d known, %d not)\n", "all", total, totalAgreed,
        total - totalAgreed, knownSeen, total - totalAgreed - knownSeen);
    std::printf("\nCounted apart:\n");
    for (auto it = apart.constBegin(); it != apart.constEnd(); ++it) {
        std::printf("  %4d  %s\n", it.value(), qPrintable(it.key()));
        const auto run = apartRun.value(it.key());
        for (auto r = run.constBegin(); r != run.constEnd(); ++r)
            std::printf("          %4d  %s\n", r.value(), qPrintable(r.key()));
    }
    std::printf("  %4d  cases in the catalogue\n", int(cases.size()));
    for (const QString &id : stale)
        std::printf("STALE     %s is listed as a known deviation but agrees or is not checked\n", qPrintable(id));
    return unexpected == 0 && stale.isEmpty() ? 0 : 1;
}
