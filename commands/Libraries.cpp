/*
 * Sets up the indentation table, then the XML libraries, for every later command.
 */
#include "commands/Libraries.h"

#include "tree/Tabs.h"
#include "xml/XmlDocument.h"

namespace sulvana {

void initCommandLibraries()
{
    Tabs::init();
    initXmlLibraries();
}

} // namespace sulvana
