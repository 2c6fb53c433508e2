#include "commands/PackedRule.h"

#include "commands/DocumentProlog.h"

namespace sulvana {

bool isPackedByLoad(const std::vector<TopLevelEntry> &topLevel)
{
    return topLevel.size() >= 2 && !topLevel[1].isComment && topLevel[1].name == "CompressedData";
}

bool isPackedRoot(const DocumentProlog &prolog)
{
    return prolog.rootNamespace.isEmpty() && prolog.rootName == QStringLiteral("CompressedData");
}

} // namespace sulvana
