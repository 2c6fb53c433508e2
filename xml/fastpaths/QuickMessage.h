#pragma once

struct _xsltStylesheet;

namespace sulvana {

// xsl:message: libxslt builds each message's text as a temporary tree (an element, a node per
// piece, then its content copied out and the tree freed), which made a stylesheet that reports
// on every one of a million nodes take half as long again as the same one without its messages.
// In a stylesheet prepared with quickMessagesOnce, a message made of text and xsl:value-of
// (without terminate="yes") is built in a string; it is reported as libxslt reports it, through
// the same handler, with the same instruction running. Any other message goes libxslt's way.
void quickMessagesOnce(_xsltStylesheet *style);

} // namespace sulvana
