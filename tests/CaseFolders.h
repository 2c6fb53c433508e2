#pragma once

// Test cases kept as folders of files under tests/data/<kind>/<case>/: a reviewer reads a case
// without reading C++, and one data function lists them, one body compares.

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// The folder of a kind of cases (tests/data/<kind>).
inline QString caseRoot(const QString &kind)
{
    return QStringLiteral(SULVANA_TEST_DATA "/") + kind;
}

// The case folders of a kind, by name.
inline QStringList caseFolders(const QString &kind)
{
    return QDir(caseRoot(kind)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The path of a file of a case.
inline QString caseFile(const QString &kind, const QString &folder, const QString &name)
{
    return caseRoot(kind) + u'/' + folder + u'/' + name;
}

inline bool caseHas(const QString &kind, const QString &folder, const QString &name)
{
    return QFileInfo(caseFile(kind, folder, name)).isFile();
}

// The bytes of a file of a case, exactly; "<unreadable>" when it is missing.
inline QByteArray caseBytes(const QString &kind, const QString &folder, const QString &name)
{
    return readFile(caseFile(kind, folder, name));
}
