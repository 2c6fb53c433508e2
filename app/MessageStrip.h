#pragma once

#include "commands/MessageLog.h"

#include <QFrame>

class QLabel;
class QListWidget;
class QListWidgetItem;

// The strip below mRes with the xsl:message texts of the last run of page "Tulemus": a heading
// "Teated: N" and one entry a message, with its stylesheet file and line where known. It is
// shown only while there are messages. Activating (Enter, double click) an entry of the main
// stylesheet asks for that line of mXSL.
class MessageStrip : public QFrame
{
    Q_OBJECT
public:
    explicit MessageStrip(QWidget *parent = nullptr);

    // The messages of a run; stylesheetBase tells the main stylesheet's from a module's. No
    // messages hide the strip.
    void setMessages(const sulvana::MessageLog &log, const QString &stylesheetBase);

    QLabel *heading() const { return m_heading; }
    QListWidget *list() const { return m_list; }

signals:
    // The main stylesheet's line (the processor's count) of an activated entry.
    void lineRequested(qint64 line);

private:
    void activate(QListWidgetItem *item);

    QLabel *m_heading;
    QListWidget *m_list;
};
