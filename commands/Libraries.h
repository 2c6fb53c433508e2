#pragma once

namespace sulvana {

// Once at start-up, before any command runs: the tree's indentation table and the XML libraries.
void initCommandLibraries();

} // namespace sulvana
