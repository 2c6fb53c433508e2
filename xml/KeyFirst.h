#pragma once

// The transformation's entry points into the XPath quick paths (xml/fastpaths/), under the name
// its callers include.
#include "xml/fastpaths/FastPaths.h"
