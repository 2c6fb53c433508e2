#include "app/MessageStrip.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// The item data of an entry of the main stylesheet: its line.
constexpr int kLineRole = Qt::UserRole;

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
    hide();
}

void MessageStrip::setMessages(const sulvana::MessageLog &log, const QString &stylesheetBase)
{
    m_list->clear();
    const qint64 count = log.kept().size() + log.dropped();
    if (count == 0) {
        hide();
        return;
    }
    m_heading->setText(QStringLiteral("Teated: %1").arg(count));
    m_list->setUpdatesEnabled(false);
    for (const sulvana::StylesheetMessage &message : log.kept()) {
        const bool main = sulvana::inMainStylesheet(message.uri, stylesheetBase);
        auto *item = new QListWidgetItem(entryText(message, main), m_list);
        if (main && message.line > 0)
            item->setData(kLineRole, message.line);
    }
    if (log.dropped() > 0)
        new QListWidgetItem(QStringLiteral("... ja veel %1 teadet, mida siin ei näidata").arg(log.dropped()), m_list);
    m_list->setUpdatesEnabled(true);
    m_list->setCurrentRow(0);
    show();
}

void MessageStrip::activate(QListWidgetItem *item)
{
    const QVariant line = item ? item->data(kLineRole) : QVariant();
    if (line.isValid())
        emit lineRequested(line.toLongLong());
}
