#pragma once

// Inside the xml layer only: what the callbacks of one transformation share. It rides in the
// transformation context's user-data pointer, which no other code of ours sets, so the XPath
// functions, the instructions and the document loader find it through the context they get.

#include "xml/CallbackGuard.h"
#include "xml/fastpaths/TransformMemo.h"

#include <libxml/xpathInternals.h>
#include <libxslt/extensions.h>
#include <libxslt/xsltInternals.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include <QString>

namespace sulvana {

struct TransformCall {
    explicit TransformCall(xmlDoc *source)
        : memo(source)
    {
    }

    callbacks::Failure failure; // what a callback raised; rethrown after each call into libxslt
    TransformMemo memo;

    // Whether the key tables may be built by fastpaths/KeyTables (-1: not looked at yet).
    int plainKeys = -1;

    // generate-id's count (see fastpaths/GenerateId.h).
    struct GeneratedIds {
        std::uint32_t serial = 0;
        std::uint64_t last = 0;
    } ids;

    // Takes the text of an xsl:message built by fastpaths/QuickMessage, its instruction running,
    // as the handler would take it from libxslt; false: it goes to the handler after all.
    std::function<bool(xmlNode *inst, const char *text, std::size_t size)> message;
};

// The web modules of the transformation running on this thread (TransformOptions::webModules),
// for the security checks and the document loader, which get no context of ours while the
// stylesheet compiles.
inline thread_local const std::function<QString(const QString &)> *t_webModules = nullptr;

// nullptr for a context that is not a transformation of ours.
inline TransformCall *transformCallOf(const xsltTransformContext *ctxt)
{
    return ctxt ? static_cast<TransformCall *>(ctxt->_private) : nullptr;
}
inline TransformCall *transformCallOf(xmlXPathParserContextPtr ctxt)
{
    return ctxt && ctxt->context ? transformCallOf(xsltXPathGetTransformContext(ctxt)) : nullptr;
}

} // namespace sulvana
