#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <sys/types.h>

// Watches the files a page is made of (the source, the stylesheet, its modules) and tells once
// they have settled after a change. Editors save in several steps (write a copy, rename it over
// the file; or delete and write anew): each step restarts a short wait, and a file is told of
// only when it exists and differs from when it was last read or told of. The folders are
// watched too, since the watch on a file ends with the file it was set on.
class SourceWatch : public QObject
{
    Q_OBJECT
public:
    // How long the files must stay still before they are told of.
    static constexpr int kSettleMs = 150;

    explicit SourceWatch(QObject *parent = nullptr);

    // Watches these files from now on, and no others. A file watched already keeps what it was
    // compared with; a new one is compared with what it is now.
    void setFiles(const QStringList &files);
    QStringList files() const { return m_stamps.keys(); }
    // The file has just been read: it is compared with what it is now.
    void markRead(const QString &file);

signals:
    // Files that changed, each once, in the order they were given.
    void changed(const QStringList &files);

private:
    // What tells one state of a file from another: a new inode for a file replaced, the time and
    // size for one written in place. Missing: inode 0.
    struct Stamp {
        ino_t inode = 0;
        dev_t device = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(const QString &file);

    void touched();
    void settle();
    // The watcher drops a file replaced or deleted: set it again on the file there now.
    void rewatch();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QStringList m_order;
    QHash<QString, Stamp> m_stamps;
};
