#pragma once

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A temporary folder of a test's own, made the current folder while the object lives: work files
// (temp.zlb, temp.res, the tree's log) go to the current folder, so a case finds only its own
// files there. The folder that was current before is current again before the temporary one is
// removed. Made in a test's init() (std::optional::emplace), dropped in its cleanup().
class WorkFolder
{
public:
    // With subfolder, the current folder is that folder inside the temporary one, made here.
    explicit WorkFolder(const QString &subfolder = {})
    {
        const QString current = subfolder.isEmpty() ? m_dir.path() : m_dir.filePath(subfolder);
        m_entered = m_dir.isValid() && QDir().mkpath(current) && QDir::setCurrent(current);
    }
    ~WorkFolder() { QDir::setCurrent(m_oldCwd); }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    // false when the folder could not be made or made current.
    bool isValid() const { return m_entered; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QString m_oldCwd = QDir::currentPath();
    QTemporaryDir m_dir;
    bool m_entered = false;
};

// Everything in a folder, hidden and system entries included, by name.
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}
