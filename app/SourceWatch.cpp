/*
 * Turns bursts of file system notices into single reports. A notice about a file or its folder
 * reaches touched(), which restarts the timer; once that runs out, settle() compares fresh stamps
 * with the kept ones and emits the files that differ. m_order and m_stamps hold the same files,
 * one for order, one for lookup.
 */
#include "app/SourceWatch.h"

#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

SourceWatch::SourceWatch(QObject *parent)
    : QObject(parent)
    , m_watcher(this)
    , m_settle(this)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &SourceWatch::settle);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &SourceWatch::touched);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &SourceWatch::touched);
}

SourceWatch::Stamp SourceWatch::stampOf(const QString &file)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    constexpr qint64 ns = 1000000000;
    return { info.st_ino, info.st_dev, qint64(info.st_size), qint64(info.st_mtim.tv_sec) * ns + info.st_mtim.tv_nsec,
        qint64(info.st_ctim.tv_sec) * ns + info.st_ctim.tv_nsec };
}

void SourceWatch::setFiles(const QStringList &files)
{
    QHash<QString, Stamp> stamps;
    QStringList order;
    for (const QString &given : files) {
        if (given.isEmpty())
            continue;
        const QString file = QFileInfo(given).absoluteFilePath();
        if (stamps.contains(file))
            continue;
        order << file;
        // A stamp already kept is carried over, so a change still waiting for the timer is
        // reported after the list changes.
        stamps.insert(file, m_stamps.contains(file) ? m_stamps.value(file) : stampOf(file));
    }
    if (order == m_order)
        return;
    m_order = order;
    m_stamps = stamps;
    QSet<QString> folders;
    for (const QString &file : std::as_const(m_order))
        folders.insert(QFileInfo(file).absolutePath());
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    if (!folders.isEmpty())
        m_watcher.addPaths(QStringList(folders.begin(), folders.end()));
    rewatch();
}

void SourceWatch::markRead(const QString &file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    // Without this check, operator[] would add an unwatched file to m_stamps, and files() would
    // list it.
    if (m_stamps.contains(path))
        m_stamps[path] = stampOf(path);
}

void SourceWatch::rewatch()
{
    const QStringList watched = m_watcher.files();
    for (const QString &file : std::as_const(m_order)) {
        // A missing file is skipped; its folder's notice brings another try when it appears.
        if (!watched.contains(file) && QFileInfo::exists(file))
            m_watcher.addPath(file);
    }
}

void SourceWatch::touched()
{
    rewatch();
    m_settle.start();
}

void SourceWatch::settle()
{
    rewatch();
    QStringList changedFiles;
    for (const QString &file : std::as_const(m_order)) {
        const Stamp now = stampOf(file);
        Stamp &last = m_stamps[file];
        if (now == last)
            continue;
        // Stored for a missing file too: inode 0 is kept without a report, so the file's return
        // differs from it.
        last = now;
        if (now.inode != 0) // one that is gone is told of when it is back
            changedFiles << file;
    }
    // Emitted after the loop, as a slot may call setFiles(), which replaces the containers walked
    // above.
    if (!changedFiles.isEmpty())
        emit changed(changedFiles);
}
