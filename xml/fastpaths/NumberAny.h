#pragma once

struct _xsltStylesheet;

namespace sulvana {

// xsl:number level="any" (DocBook numbers chapters, tables, figures and footnotes so): libxslt
// counts by walking back over every node before the numbered one, so numbering n nodes costs n
// times the document. In a transformation of ours (one with a TransformCall), the xsl:number
// instructions of a stylesheet prepared with countAnyLevelOnce remember, for each element of the
// source document that a walk passes, the count from there back, so a later walk stops where an
// earlier one passed. The number is formatted by libxslt as before; the output is the same.
void countAnyLevelOnce(_xsltStylesheet *style);

} // namespace sulvana
