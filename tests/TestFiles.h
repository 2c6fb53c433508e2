#pragma once

#include <QByteArray>
#include <QDir>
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

// The descriptors open in this process, of every kind: a file left open by a failed step shows
// here.
inline int openDescriptors()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// A packed file carrying content: the base64 of its zlib stream, on one line, inside
// CompressedData.
inline QByteArray packedFile(const QByteArray &content)
{
    // qCompress puts the length in front of a zlib stream.
    return "<?xml version=\"1.0\"?>\n<CompressedData>" + qCompress(content).mid(4).toBase64() + "</CompressedData>\n";
}

// A stylesheet of the given top-level body; namespaces adds declarations to its element.
inline QByteArray stylesheet(const QByteArray &body, const QByteArray &namespaces = {})
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'" + namespaces + ">" + body
        + "</xsl:stylesheet>";
}

// A stylesheet whose lines are known, for messages that name them: line 1 the element, line 2 the
// import of mod.xsl (or empty), the template from line 3, body from line 4 on.
inline QByteArray numberedStylesheet(const QByteArray &body, bool imports = false)
{
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
        + QByteArray(imports ? "<xsl:import href='mod.xsl'/>" : "") + "\n<xsl:template match='/'>\n" + body
        + "\n</xsl:template>\n</xsl:stylesheet>\n";
}
