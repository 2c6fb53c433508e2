/*
 * Shows a list of stylesheet messages under a heading, and turns the activation of an entry into a
 * signal with its line number. setMessages() starts the list afresh and forgets an earlier
 * failure, so setFailure(), which puts its entry on top, has to come after it. Whether an entry
 * leads anywhere is stored in the item itself: activate() ignores items without a line. shown()
 * and restore() carry the same state, entries, count and failure flag, out and back.
 */
#include "app/MessageStrip.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The item data of an entry of the main stylesheet: its line; of the failure of mXML's text:
// its line, and the place.
constexpr int kLineRole = Qt::UserRole;
constexpr int kPlaceRole = Qt::UserRole + 1;

QString entryText(const sulvana::StylesheetMessage &message, bool main)
{
    if (message.line <= 0)
        return message.text;
    if (main || message.uri.isEmpty())
        return QStringLiteral("%1  [rida %2]").arg(message.text, QString::number(message.line));
    return QStringLiteral("%1  [%2, rida %3]")
        .arg(message.text, QFileInfo(message.uri).fileName(), QString::number(message.line));
}

} // namespace

MessageStrip::MessageStrip(QWidget *parent)
    : QFrame(parent)
    , m_heading(new QLabel(this))
    , m_list(new QListWidget(this))
{
    setAccessibleName(QStringLiteral("Teated"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // mRes keeps the room
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    m_heading->setBuddy(m_list);
    m_list->setAccessibleName(QStringLiteral("Teated"));
    m_list->setAccessibleDescription(QStringLiteral("Stiililehe teated; sisestusklahv viib teate reale XSL failis"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformItemSizes(true);
    m_list->setFixedHeight(90);
    layout->addWidget(m_heading);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemActivated, this, &MessageStrip::activate);
    // Stays closed until there is an entry to show.
    hide();
}

void MessageStrip::setMessages(const sulvana::MessageLog &log, const QString &stylesheetBase)
{
    m_list->clear();
    m_failed = false;
    // The heading counts dropped messages too, though they share one closing row.
    const qint64 count = log.kept().size() + log.dropped();
    m_messageCount = count;
    if (count == 0) {
        hide();
        return;
    }
    showHeading();
    m_list->setUpdatesEnabled(false);
    for (const sulvana::StylesheetMessage &message : log.kept()) {
        const bool main = sulvana::inMainStylesheet(message.uri, stylesheetBase);
        auto *item = new QListWidgetItem(entryText(message, main), m_list);
        // Messages from other modules get no line, so activating them does nothing.
        if (main && message.line > 0)
            item->setData(kLineRole, message.line);
    }
    if (log.dropped() > 0)
        new QListWidgetItem(QStringLiteral("... ja veel %1 teadet, mida siin ei näidata").arg(log.dropped()), m_list);
    m_list->setUpdatesEnabled(true);
    m_list->setCurrentRow(0);
    show();
}

// The text is joined on after arg(), so percent signs in it stay as written.
QString MessageStrip::placedText(const QString &where, qint64 line, const QString &text)
{
    if (line > 0)
        return QStringLiteral("%1, rida %2: ").arg(where, QString::number(line)) + text;
    return where + QStringLiteral(": ") + text;
}

void MessageStrip::setFailure(const QString &entry, FailurePlace place, qint64 line)
{
    auto *item = new QListWidgetItem(entry);
    m_list->insertItem(0, item);
    if (place != FailurePlace::Elsewhere) {
        item->setData(kLineRole, std::max<qint64>(line, 1));
        item->setData(kPlaceRole, int(place));
    } else {
        item->setToolTip(QStringLiteral("Moodul ei ole aknas avatud"));
    }
    // Set before showHeading(), which picks its wording by this flag.
    m_failed = true;
    showHeading();
    m_list->setCurrentRow(0);
    show();
}

// Entries without a line give an invalid QVariant, which restore() puts back, so they stay inert.
// The selected row is not kept.
MessageStrip::Shown MessageStrip::shown() const
{
    Shown shown { {}, m_messageCount, m_failed };
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        shown.entries.push_back({ item->text(), item->data(kLineRole), item->data(kPlaceRole), item->toolTip() });
    }
    return shown;
}

void MessageStrip::restore(const Shown &shown)
{
    m_list->clear();
    // Count and flag are restored before the early return, so they are right for a hidden strip as
    // well.
    m_messageCount = shown.messageCount;
    m_failed = shown.failed;
    if (shown.entries.isEmpty()) {
        hide();
        return;
    }
    for (const Shown::Entry &entry : shown.entries) {
        auto *item = new QListWidgetItem(entry.text, m_list);
        item->setData(kLineRole, entry.line);
        item->setData(kPlaceRole, entry.place);
        item->setToolTip(entry.toolTip);
    }
    showHeading();
    m_list->setCurrentRow(0);
    show();
}

// The failure is not counted as a message: with three messages the heading is "Teated: 3", or
// "Viga; teated: 3" after a failure.
void MessageStrip::showHeading()
{
    if (!m_failed)
        m_heading->setText(QStringLiteral("Teated: %1").arg(m_messageCount));
    else if (m_messageCount == 0)
        m_heading->setText(QStringLiteral("Viga"));
    else
        m_heading->setText(QStringLiteral("Viga; teated: %1").arg(m_messageCount));
}

void MessageStrip::activate(QListWidgetItem *item)
{
    const QVariant line = item ? item->data(kLineRole) : QVariant();
    if (!line.isValid())
        return;
    // Only a failure placed in the source goes to sourceLineRequested; other entries with a line
    // go to lineRequested.
    if (item->data(kPlaceRole).toInt() == int(FailurePlace::Source))
        emit sourceLineRequested(line.toLongLong());
    else
        emit lineRequested(line.toLongLong());
}
