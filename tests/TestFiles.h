#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// File helpers shared by every test. A file that cannot be read reads as "<unreadable>", so that
// a missing file never passes for an empty one.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("<unreadable>");
}

// Writes a whole file, replacing what was there; false when any step failed.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// A stylesheet of the given top-level body; namespaces adds declarations to its element.
inline QByteArray stylesheet(const QByteArray &body, const QByteArray &namespaces = {})
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'" + namespaces + ">" + body
        + "</xsl:stylesheet>";
}
