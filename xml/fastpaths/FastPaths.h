#pragma once

#include "xml/fastpaths/Descendants.h"
#include "xml/fastpaths/GenerateId.h"
#include "xml/fastpaths/KeyFirst.h"
#include "xml/fastpaths/KeyTables.h"
#include "xml/fastpaths/NumberAny.h"
#include "xml/fastpaths/QuickMessage.h"
#include "xml/fastpaths/TransformMemo.h"

struct _xmlDoc;
struct _xsltTransformContext;

namespace sulvana {

// Applies rewriteKeyFirst and rewriteDescendants to the select and test attributes of the XSLT
// instructions of a stylesheet document (the main one and each imported or included module).
void rewriteStylesheetExpressions(_xmlDoc *stylesheet);

// Whether the modules that the stylesheet compiled on this thread imports or includes are
// rewritten as the document loader reads them: not while a transformation without the quick
// paths compiles its stylesheet (the loader gets no context of ours to ask).
inline thread_local bool t_rewriteModules = true;

// Makes the functions the rewritten expressions call callable in a transformation, and puts the
// quick generate-id and the key() that builds its tables first in place.
void registerKeyFirst(_xsltTransformContext *ctxt);

} // namespace sulvana
