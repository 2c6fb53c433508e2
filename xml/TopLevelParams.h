#pragma once

#include "xml/XmlDocument.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace sulvana {

// Whether the document is a stylesheet the processor takes: its document element xsl:stylesheet or
// xsl:transform, or a literal result element with xsl:version.
bool isStylesheetDocument(const XmlDocument &doc);

// The href of each xsl:import and xsl:include directly under the stylesheet's xsl:stylesheet or
// xsl:transform element, in order, as written; none for a simplified stylesheet.
std::vector<QByteArray> topLevelModules(const XmlDocument &stylesheet);

} // namespace sulvana

namespace sulvana {

// A top-level xsl:param, xsl:variable, xsl:import or xsl:include of a stylesheet module.
struct TopLevelItem {
    enum class Kind { Param, Variable, Import, Include };
    Kind kind = Kind::Param;
    QByteArray name; // a param's or variable's QName as written; a module's href as written
    QByteArray expandedName; // params and variables: {uri}local when prefixed
    QByteArray select; // empty when it has none
    QByteArray content; // the content serialized, white space between lines kept; empty for none
};

// The params, variables and module references directly under the stylesheet's xsl:stylesheet or
// xsl:transform element, in document order, named ones only; none for a simplified stylesheet.
std::vector<TopLevelItem> topLevelItems(const XmlDocument &stylesheet);

// The same of the module kept in file, parsed as the processor parses a module: under address
// (what its own references resolve against) and, with localFiles, with its external subset and
// entities from local files. ParseError, FileOpenError or IoError when it cannot be read.
std::vector<TopLevelItem> readModuleItems(const QString &file, const QString &address, bool localFiles);

} // namespace sulvana
