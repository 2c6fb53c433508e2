#pragma once

#include <libxml/tree.h>

#include <vector>

namespace sulvana {

// Whether a namespace name holds a character that libxml2's serializer would write into its
// declaration as it stands, making the text not well-formed or changing the name when it is read
// again: "&", "<", or a tab or line end (read back as a blank).
bool needsEscapeInAttribute(const xmlChar *text) noexcept;

// While it lives, every namespace declaration of the document whose name needs it holds the name
// escaped, so that the serializer writes it right; the names are put back after.
class NamespaceHrefsEscaped
{
public:
    explicit NamespaceHrefsEscaped(xmlDoc *doc);
    ~NamespaceHrefsEscaped();
    NamespaceHrefsEscaped(const NamespaceHrefsEscaped &) = delete;
    NamespaceHrefsEscaped &operator=(const NamespaceHrefsEscaped &) = delete;

private:
    void restore() noexcept;
    struct Swapped {
        xmlNs *ns;
        const xmlChar *original;
    };
    std::vector<Swapped> m_swapped;
};

} // namespace sulvana
