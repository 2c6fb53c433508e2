#pragma once

#include "memo/edit/MemoSearch.h"

#include <QBasicTimer>
#include <QObject>

#include <vector>

// Counts a search's matches in a memo's text from its start, a slice of lines at a time
// between the events of the event loop, so that a text of a gigabyte keeps the window
// answering. The lines counted are kept in runs with the matches before each, so that the
// ordinal of another match of the same search is found by counting again in one run only.
// An edit of the text ends the count: it is no longer valid().
class MemoMatchCount : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts counting the matches of search in text; `active` is where the shown match starts.
    void start(const MemoText &text, const MemoSearch &search, MemoPos active);
    // Whether this count is of search in the text as it is now (counted or under way).
    bool covers(const MemoText &text, const MemoSearch &search) const;
    // Another match of the same search shown.
    void setActive(MemoPos active);
    void stop();
    bool valid() const;
    // All matches once counted, else -1.
    qint64 total() const { return m_done ? m_total : -1; }
    // The ordinal (from 1) of the match shown once counted that far, else -1.
    qint64 active() const { return m_active; }

signals:
    void progressed();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Run {
        qsizetype firstLine = 0;
        qint64 before = 0;
    };
    void slice();
    qint64 ordinal(MemoPos pos) const;

    const MemoText *m_text = nullptr;
    quint64 m_revision = 0;
    MemoSearch m_search;
    std::vector<Run> m_runs;
    qsizetype m_nextLine = 0;
    qsizetype m_step = 256;
    qint64 m_total = 0;
    bool m_done = false;
    MemoPos m_activePos;
    qint64 m_active = -1;
    QBasicTimer m_timer;
};
