#pragma once

#include "io/Errors.h"

namespace sulvana {

// The zlib stream of a packed file is not valid: "Error".
class InflateError : public Error
{
    using Error::Error;
};

} // namespace sulvana
