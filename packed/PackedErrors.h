#pragma once

#include "io/Errors.h"

namespace sulvana {

// The payload of a packed file is damaged - no base64 text, or a zlib stream that is not valid
// or does not end: "Error".
class InflateError : public Error
{
    using Error::Error;
};

// The unpacked copy would grow past its bound, or leave its disk too little free space:
// "Cannot create file "..."." with the reason. The partial copy is removed.
class UnpackBoundError : public Error
{
    using Error::Error;
};

} // namespace sulvana
