#pragma once

struct _xmlXPathParserContext;
struct _xsltTransformContext;

namespace sulvana {

// libxslt fills a key's table by adding each matched node to the list of each of its values,
// and each addition compares the node with every node already in that list: a key that groups
// a million records into a few hundred values costs billions of comparisons. Here the tables of
// the current document are built the way libxslt builds them, in the same order and with the
// same evaluation context, but a node is compared only with the list's last entry: the nodes
// of one definition come in document order, so a repeat can only be the node just added.
//
// Only for the plain case, where that holds and nothing else watches the building: every key
// name defined once, no key() inside a key's own expressions, no template pattern using key().
// Otherwise, and for documents other than the current one, libxslt builds the tables itself.

// Builds the current document's key tables unless they are built already or the plain case
// does not hold. Called before every key lookup of ours.
void buildKeyTables(_xsltTransformContext *ctxt);

// buildKeyTables for a call of key() from XPath: only when the document key() looks in, the
// context node's, is the current one.
void buildKeyTablesForCall(_xmlXPathParserContext *ctxt);

// Puts a key() in place that builds the tables first, then is libxslt's.
void registerKeyFunction(_xsltTransformContext *ctxt);

} // namespace sulvana
