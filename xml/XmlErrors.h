#pragma once

#include "io/Errors.h"

namespace sulvana {

// The parser rejected a file or a text.
class ParseError : public Error
{
    using Error::Error;
};
// "No active document" and the payload rule of an element's text.
class DocError : public Error
{
    using Error::Error;
};
// The stylesheet was rejected or failed while running; the page shows it in the result memo.
class TransformError : public Error
{
    using Error::Error;
};

} // namespace sulvana
