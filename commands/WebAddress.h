#pragma once

#include <QString>

namespace sulvana {

// Addresses on the web, apart from the stylesheets' copies (NetworkStylesheet.h): these need no
// document layer, so that sulvana-cli's network module has none.

// Whether address is an http or https address.
bool isWebAddress(const QString &address);

// The one spelling of an address by which its copy is named and looked for ("a/../b" is "b").
QString webAddressKey(const QString &address);

// Whether two addresses have the same scheme, host and port.
bool sameOrigin(const QString &a, const QString &b);

} // namespace sulvana
