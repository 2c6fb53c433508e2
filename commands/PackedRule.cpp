/*
 * Decides from the root element alone whether a file is packed, once from parsed nodes and once
 * from the prolog.
 */
#include "commands/PackedRule.h"

#include "commands/DocumentProlog.h"

namespace sulvana {

bool isPackedByLoad(const std::vector<TopLevelEntry> &topLevel)
{
    for (const TopLevelEntry &entry : topLevel) {
        if (entry.isElement)
            return entry.name == "CompressedData";
    }
    // Reached when the list is empty or holds no element.
    return false;
}

bool isPackedRoot(const DocumentProlog &prolog)
{
    return prolog.rootNamespace.isEmpty() && prolog.rootName == QStringLiteral("CompressedData");
}

} // namespace sulvana
