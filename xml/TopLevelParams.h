#pragma once

#include "xml/XmlDocument.h"

#include <QByteArray>

#include <vector>

namespace sulvana {

struct TopLevelParam {
    QByteArray name; // the QName as written
    QByteArray expandedName; // as the processor takes a parameter's name: {uri}local when prefixed
    QByteArray select; // empty when it has none
    bool hasContent = false; // its default is its content (text or elements besides white space)
};

// The xsl:params directly under the stylesheet's xsl:stylesheet or xsl:transform element (in the
// XSLT namespace, whatever its prefix), in order, each expanded name once; those without a name
// are left out. None when the document element is no such element.
std::vector<TopLevelParam> topLevelParams(const XmlDocument &stylesheet);

} // namespace sulvana

namespace sulvana {

// Whether the document is a stylesheet the processor takes: its document element xsl:stylesheet or
// xsl:transform, or a literal result element with xsl:version.
bool isStylesheetDocument(const XmlDocument &doc);

// The href of each xsl:import and xsl:include directly under the stylesheet's xsl:stylesheet or
// xsl:transform element, in order, as written; none for a simplified stylesheet.
std::vector<QByteArray> topLevelModules(const XmlDocument &stylesheet);

} // namespace sulvana
