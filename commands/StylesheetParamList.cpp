/*
 * Lists the parameters of a stylesheet and of the modules it reaches by xsl:import and
 * xsl:include, and works out which declaration of a name applies. The parsed memo becomes module 0
 * of a ModuleWalk; visit orders the import tree by precedence, unit and flatten gather what shares
 * one precedence, and moduleAt reads modules as they are met. list then ranks the declarations and
 * fills the result. A module that cannot be read or may not be followed becomes a note, while a
 * malformed memo is raised as MemoParseError. passedParams and usableParams use the list to drop
 * values whose name belongs to a variable.
 */
#include "commands/StylesheetParamList.h"

#include "commands/NetworkStylesheet.h"
#include "io/Errors.h"
#include "io/FileServices.h"
#include "io/Work.h"
#include "xml/TopLevelParams.h"
#include "xml/XmlDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace sulvana {

namespace {

// A module is known by its index in m_modules. When problem is set, items is empty and the module
// counts as one without declarations; location is empty only for a main stylesheet without a base.
struct Module {
    QString location;
    QString problem;
    std::vector<TopLevelItem> items;
};

// What one import precedence holds: a module with every module it includes, the includes'
// content in place, and the imports of all of them in order (XSLT 1.0 moves an included
// module's imports up among the includer's).
struct Unit {
    std::vector<std::pair<int, int>> declarations; // module, item
    std::vector<int> imports;
};

// Serves one call of list, which must put the main stylesheet in as module 0 before anything is
// resolved. The caches, notes and cycles gather over that one walk.
class ModuleWalk
{
public:
    ModuleWalk(const QString &base, const QString &webCache, WorkControl *work)
        : m_web(isWebAddress(base))
        , m_work(work)
    {
        if (m_web)
            m_copies = webModuleCopies(webCache, base);
    }

    StylesheetParamList list(const QString &base, std::vector<TopLevelItem> mainItems);

private:
    int moduleAt(const QString &location);
    std::optional<QString> resolve(int from, const QByteArray &href, QString &refusal) const;
    const Unit &unit(int root);
    void flatten(int module, Unit &into, QSet<int> &included, QList<int> &stack);
    void visit(int root, QList<int> &stack, QSet<int> &visited, std::vector<int> &order);
    void noteCycle(int from, int to);
    QString shownName(int module) const;

    // Decided by the main stylesheet's base and valid for all modules: a walk stays on the network
    // or among local files, never both.
    bool m_web = false;
    WorkControl *m_work = nullptr;
    std::function<QString(const QString &)> m_copies;
    // flatten holds a reference to one module's items while moduleAt appends others, which a
    // vector would invalidate by moving them.
    std::deque<Module> m_modules; // stays where it is while more are read
    QHash<QString, int> m_byKey;
    QHash<int, Unit> m_units;
    QStringList m_notes;
    QSet<QPair<int, int>> m_cycles;
};

QString keyOf(const QString &location, bool web)
{
    if (web)
        return webAddressKey(location);
    // The canonical path makes links and different spellings of one file a single module. It is
    // empty for a missing file, where the cleaned path still gives one key, so the problem is
    // noted once.
    const QString canonical = QFileInfo(location).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(location) : canonical;
}

std::optional<QString> ModuleWalk::resolve(int from, const QByteArray &href, QString &refusal) const
{
    const QString written = QString::fromUtf8(href).trimmed();
    // References are relative to the module that holds them, not to the main stylesheet.
    const QString &at = m_modules[size_t(from)].location;
    if (m_web) {
        const QString address = webAddressKey(QUrl(at).resolved(QUrl(written)).toString(QUrl::FullyEncoded));
        if (isWebAddress(address))
            return address;
        refusal
            = QStringLiteral("Moodulit %1 ei loeta: võrgust tulnud laaditabel ei loe kohalikke faile.").arg(address);
        return std::nullopt;
    }
    // The closing slash matters: from /home/a, "m.xsl" gives /home/a/m.xsl, but without the slash
    // "a" would be taken for a file name and the result be /home/m.xsl.
    const QUrl base = at.isEmpty() ? QUrl::fromLocalFile(QDir::currentPath() + u'/') : QUrl::fromLocalFile(at);
    const QUrl target = base.resolved(QUrl(written));
    if (target.isLocalFile())
        return QDir::cleanPath(target.toLocalFile());
    refusal = QStringLiteral("Moodulit %1 ei loeta: laaditabel ei loe midagi võrgust.")
                  .arg(target.toString(QUrl::FullyEncoded));
    return std::nullopt;
}

int ModuleWalk::moduleAt(const QString &location)
{
    const QString key = keyOf(location, m_web);
    const auto known = m_byKey.constFind(key);
    if (known != m_byKey.constEnd())
        return *known;
    // Outside the try block, so that cancelling ends the walk instead of becoming a module's
    // problem.
    if (m_work)
        m_work->throwIfCancelled();
    Module module;
    module.location = location;
    try {
        const QString file = m_web ? m_copies(key) : location;
        if (file.isEmpty() || !fileExists(file))
            module.problem = QStringLiteral("Moodulit %1 ei leitud.").arg(location);
        else
            module.items = readModuleItems(file, m_web ? key : location, !m_web);
    } catch (const Error &e) {
        module.problem = QStringLiteral("Moodulit %1 ei saanud lugeda: %2").arg(location, e.message());
    }
    if (!module.problem.isEmpty())
        m_notes << module.problem;
    // Stored even when reading failed, so another reference to it gets the same index without a
    // second attempt or note.
    m_modules.push_back(std::move(module));
    const int index = int(m_modules.size()) - 1;
    m_byKey.insert(key, index);
    return index;
}

void ModuleWalk::noteCycle(int from, int to)
{
    if (m_cycles.contains({ from, to }))
        return;
    m_cycles.insert({ from, to });
    m_notes << QStringLiteral("%1 viitab tagasi moodulile %2 (tsükkel); seda ei loeta teist korda.")
                   .arg(shownName(from), shownName(to));
}

// Adds a module's declarations to the unit and, at the place of each include, those of the
// included module. If A holds param x, an include of B and param y, and B holds param z, the order
// is (A,0), (B,0), (A,2). stack is the chain of includes being expanded, included all that were
// taken in so far.
void ModuleWalk::flatten(int module, Unit &into, QSet<int> &included, QList<int> &stack)
{
    stack << module;
    const std::vector<TopLevelItem> &items = m_modules[size_t(module)].items;
    for (int i = 0; i < int(items.size()); ++i) {
        const TopLevelItem &item = items[size_t(i)];
        if (item.kind == TopLevelItem::Kind::Param || item.kind == TopLevelItem::Kind::Variable) {
            into.declarations.push_back({ module, i });
            continue;
        }
        QString refusal;
        // For an import or include, name holds the href.
        const std::optional<QString> location = resolve(module, item.name, refusal);
        if (!location) {
            if (!m_notes.contains(refusal))
                m_notes << refusal;
            continue;
        }
        const int target = moduleAt(*location);
        if (item.kind == TopLevelItem::Kind::Import) {
            // Only recorded: an imported module has a lower precedence and gets a unit of its own
            // in visit.
            into.imports.push_back(target);
        } else if (stack.contains(target)) {
            noteCycle(module, target);
        } else if (!included.contains(target)) {
            included.insert(target);
            flatten(target, into, included, stack);
        }
    }
    stack.removeLast();
}

const Unit &ModuleWalk::unit(int root)
{
    auto found = m_units.find(root);
    if (found == m_units.end()) {
        Unit made;
        // The root counts as included from the start, so its declarations cannot enter the unit
        // twice.
        QSet<int> included { root };
        QList<int> stack;
        flatten(root, made, included, stack);
        found = m_units.insert(root, std::move(made));
    }
    return *found;
}

// XSLT 1.0's import precedence follows a post-order walk of the import tree, the last visit of a
// module imported twice counting. Reversed, that is a pre-order walk with the imports taken last
// first, where a module already visited (and so all it imports) is skipped: each module once.
void ModuleWalk::visit(int root, QList<int> &stack, QSet<int> &visited, std::vector<int> &order)
{
    visited.insert(root);
    order.push_back(root);
    stack << root;
    // A copy, because the recursion below adds units to the hash, and that may move the one
    // referred to.
    const std::vector<int> imports = unit(root).imports;
    // A later import outranks an earlier one. If the main module imports A then B, and both import
    // C, the order is main, B, C, A: C ranks above A because B brings it in again later.
    for (auto i = imports.rbegin(); i != imports.rend(); ++i) {
        if (stack.contains(*i))
            noteCycle(root, *i);
        else if (!visited.contains(*i))
            visit(*i, stack, visited, order);
    }
    stack.removeLast();
}

QString ModuleWalk::shownName(int module) const
{
    const QString &location = m_modules[size_t(module)].location;
    if (location.isEmpty())
        return QStringLiteral("Laaditabel");
    return m_web ? QUrl(location).fileName() : QFileInfo(location).fileName();
}

StylesheetParamList ModuleWalk::list(const QString &base, std::vector<TopLevelItem> mainItems)
{
    // visit and walk both start from index 0, so this must be the first module added.
    m_modules.push_back({ m_web ? webAddressKey(base) : base, {}, std::move(mainItems) });
    // With the key known, a module that refers back to the main stylesheet finds module 0 and is
    // noted as a cycle, not read from disk as another module. Typed text without a base has no
    // such key.
    if (!base.isEmpty())
        m_byKey.insert(keyOf(base, m_web), 0);

    std::vector<int> order; // highest precedence first
    QSet<int> visited;
    QList<int> stack;
    visit(0, stack, visited, order);

    // Each declaration at the highest precedence it is reached with; a sequence number orders
    // those of equal precedence, the first applying.
    struct Rank {
        int precedence = -1;
        int sequence = 0;
    };
    QHash<QPair<int, int>, Rank> ranks;
    for (int i = 0; i < int(order.size()); ++i) {
        // Of four units the first gets 4 and the last 1; all are above the -1 a new Rank starts
        // with.
        const int precedence = int(order.size()) - i;
        // visit has already built this unit, so nothing is read here and the reference stays valid
        // through the loop.
        const Unit &u = unit(order[size_t(i)]);
        for (int n = 0; n < int(u.declarations.size()); ++n) {
            // A module included by two units is met twice. The units come highest first and only a
            // greater precedence replaces a rank, so the first meeting stands.
            Rank &rank = ranks[{ u.declarations[size_t(n)].first, u.declarations[size_t(n)].second }];
            if (precedence > rank.precedence)
                rank = { precedence, n };
        }
    }
    QHash<QByteArray, QPair<int, int>> applying; // name: module, item
    for (auto it = ranks.constBegin(); it != ranks.constEnd(); ++it) {
        const TopLevelItem &item = m_modules[size_t(it.key().first)].items[size_t(it.key().second)];
        const auto best = applying.constFind(item.expandedName);
        if (best != applying.constEnd()) {
            const Rank other = ranks.value(*best);
            // The hash gives the declarations in no fixed order, so each is compared with the best
            // so far. Two different ones cannot tie in both numbers, because a sequence number is
            // unique within its unit.
            if (other.precedence > it->precedence
                || (other.precedence == it->precedence && other.sequence < it->sequence))
                continue;
        }
        applying.insert(item.expandedName, it.key());
    }

    // Shown in document order: modules as a reader meets them, each once.
    std::vector<int> shown;
    QSet<int> seen;
    // Follows imports and includes alike, depth first, and only looks modules up, reading none. A
    // refusal is ignored here because flatten has noted it.
    const std::function<void(int)> walk = [&](int module) {
        seen.insert(module);
        shown.push_back(module);
        const Module &m = m_modules[size_t(module)];
        for (const TopLevelItem &item : m.items) {
            if (item.kind != TopLevelItem::Kind::Import && item.kind != TopLevelItem::Kind::Include)
                continue;
            QString refusal;
            const std::optional<QString> location = resolve(module, item.name, refusal);
            const auto target = location ? m_byKey.constFind(keyOf(*location, m_web)) : m_byKey.constEnd();
            if (target != m_byKey.constEnd() && !seen.contains(*target))
                walk(*target);
        }
    };
    walk(0);

    StylesheetParamList list;
    QHash<int, int> listed; // module: its index in the list
    QHash<QString, int> nameCount;
    for (const int module : shown)
        ++nameCount[shownName(module)];
    for (const int module : shown) {
        const Module &m = m_modules[size_t(module)];
        QString name = shownName(module);
        // Modules sharing a file name are told apart by path, except the main one: beside
        // /s/main.xsl, /s/common.xsl stays "common.xsl" and /s/lib/common.xsl becomes
        // "lib/common.xsl".
        if (nameCount[name] > 1 && module != 0) {
            name = m_web ? QUrl(m.location).path()
                         : QDir(QFileInfo(m_modules[0].location).absolutePath()).relativeFilePath(m.location);
        }
        listed.insert(module, int(list.modules.size()));
        list.modules.append({ m.location, name, m.problem });
    }
    for (const int module : shown) {
        const std::vector<TopLevelItem> &items = m_modules[size_t(module)].items;
        for (int i = 0; i < int(items.size()); ++i) {
            const TopLevelItem &item = items[size_t(i)];
            if (item.kind != TopLevelItem::Kind::Param)
                continue;
            StylesheetParam param { QString::fromUtf8(item.name), QString::fromUtf8(item.select),
                !item.content.isEmpty(), item.expandedName, QString::fromUtf8(item.content), listed.value(module) };
            const QPair<int, int> best = applying.value(item.expandedName, { module, i });
            // A parameter that does not apply is still listed, with the module whose declaration
            // wins, which can be its own module when the name is declared twice there.
            if (best != QPair<int, int>(module, i)) {
                param.overriddenIn = listed.value(best.first);
                param.overriddenByVariable
                    = m_modules[size_t(best.first)].items[size_t(best.second)].kind == TopLevelItem::Kind::Variable;
            }
            list.params.append(std::move(param));
        }
    }
    for (auto it = applying.constBegin(); it != applying.constEnd(); ++it) {
        // Names where a variable wins over any parameter; passedParams leaves out values given for
        // them.
        if (m_modules[size_t(it->first)].items[size_t(it->second)].kind == TopLevelItem::Kind::Variable)
            list.variables.append(it.key());
    }
    list.notes = m_notes;
    return list;
}

} // namespace

StylesheetParamList listStylesheetParams(
    const QByteArray &stylesheetMemo, const QString &stylesheetBase, const QString &webCache, WorkControl *work)
{
    std::optional<XmlDocument> stylesheet;
    try {
        stylesheet.emplace(XmlDocument::parseStylesheetText(stylesheetMemo, {}, work));
    } catch (const ParseError &e) {
        // Only the memo's own parse errors are turned into this type, which tells the caller which
        // memo to point at. The walk runs after this block.
        throw MemoParseError(e.message(), e.line(), MemoParseError::Memo::Stylesheet,
            { e.localReason(), e.excerpt(), e.emptyDocument() });
    }
    ModuleWalk walk(stylesheetBase, webCache, work);
    return walk.list(stylesheetBase, topLevelItems(*stylesheet));
}

StylesheetParams passedParams(const StylesheetParams &values, const StylesheetParamList &list)
{
    StylesheetParams kept;
    for (const auto &value : values) {
        // Only names won by a variable are dropped; a name the stylesheet does not declare at all
        // is kept.
        if (!list.variables.contains(value.first))
            kept.append(value);
    }
    return kept;
}

StylesheetParams usableParams(const StylesheetParams &values, const QByteArray &stylesheetMemo,
    const QString &stylesheetBase, const QString &webCache, WorkControl *work)
{
    // Without values there is nothing to filter, so the stylesheet and its modules are not read.
    if (values.isEmpty())
        return values;
    try {
        return passedParams(values, listStylesheetParams(stylesheetMemo, stylesheetBase, webCache, work));
    } catch (const MemoParseError &) {
        // With a malformed memo no list can be made, and the values go back unfiltered. Other
        // exceptions, such as a cancelled run, pass through.
        return values;
    }
}

QString oneLine(const QString &text, qsizetype limit)
{
    // Line breaks and runs of white space become single spaces before the length is measured. The
    // ellipsis comes on top of limit: "a  bcdef" with limit 5 gives "a bcd…", six characters.
    QString line = text.simplified();
    if (line.size() > limit)
        line = line.left(limit) + u'\u2026';
    return line;
}

} // namespace sulvana
