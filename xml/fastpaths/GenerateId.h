#pragma once

struct _xsltTransformContext;

namespace sulvana {

// generate-id() as the system's libxslt writes its ids ("id" and a number counted per
// transformation in the order nodes are first asked for; a namespace node as its element's id,
// "ns" and its prefix in hexadecimal), without its table: Debian's libxslt keeps the ids in a
// libxml2 hash table that stops growing at 16384 buckets, so each lookup walks a chain that
// grows with the document, and a grouping report over a million records spends most of its time
// there. The id rides in the node's application pointer instead, tagged with the
// transformation, so a node freed with a temporary tree takes its id with it and a document
// transformed again counts afresh.

// Replaces generate-id in a transformation.
void registerGenerateIdFunction(_xsltTransformContext *ctxt);

} // namespace sulvana
