#pragma once

#include "io/Errors.h"

namespace sulvana {

// The tree text has a line more than one level below the previous one.
class TreeLoadError : public Error
{
    using Error::Error;
};
// An element or attribute lies deeper than the indentation table reaches.
class TreeDepthError : public Error
{
    using Error::Error;
};

} // namespace sulvana
