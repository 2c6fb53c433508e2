#pragma once

#include "commands/MessageLog.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QVariant>

class QLabel;
class QListWidget;
class QListWidgetItem;

// The strip below mRes with the xsl:message texts of the last run of page "Tulemus": a heading
// "Teated: N" and one entry a message, with its stylesheet file and line where known; a failure
// of the page (parse, compile, run, terminate) comes first. It is shown only while there are
// entries. Activating (Enter, double click) an entry of the main stylesheet asks for that line of
// mXSL, the failure of mXML's text for that line of mXML; one of a module opens nothing.
class MessageStrip : public QFrame
{
    Q_OBJECT
public:
    explicit MessageStrip(QWidget *parent = nullptr);

    // The messages of a run; stylesheetBase tells the main stylesheet's from a module's. No
    // messages hide the strip.
    void setMessages(const sulvana::MessageLog &log, const QString &stylesheetBase);

    // Where a failure stood: a memo (its line activates) or a module's file (nothing to open).
    enum class FailurePlace { Elsewhere, Source, Stylesheet };
    // The failure as the first entry, before the messages setMessages listed; line: the parser's
    // or processor's line (0: none), which activating it asks for where place is a memo.
    void setFailure(const QString &entry, FailurePlace place, qint64 line);
    // The entry of a failure at where (the memo's page name or the module's file name):
    // "where, rida N: text", without a line "where: text".
    static QString placedText(const QString &where, qint64 line, const QString &text);

    // What the strip shows, to be put back as it stood (a step in the page history).
    struct Shown {
        struct Entry {
            QString text;
            QVariant line;
            QVariant place;
            QString toolTip;
        };
        QList<Entry> entries;
        qint64 messageCount = 0;
        bool failed = false;
    };
    Shown shown() const;
    void restore(const Shown &shown);

    QLabel *heading() const { return m_heading; }
    QListWidget *list() const { return m_list; }

signals:
    // The main stylesheet's line (the processor's count) of an activated entry.
    void lineRequested(qint64 line);
    // mXML's line (the parser's count) of the activated failure of its text.
    void sourceLineRequested(qint64 line);

private:
    void activate(QListWidgetItem *item);

    void showHeading();

    QLabel *m_heading;
    QListWidget *m_list;
    qint64 m_messageCount = 0;
    bool m_failed = false;
};
