#pragma once

#include "io/Errors.h"

#include <QString>

#include <optional>

// The message of whatever step raised, or nothing when it went through.
template <typename Step> std::optional<QString> failureOf(Step &&step)
{
    try {
        step();
    } catch (const sulvana::Error &e) {
        return e.message();
    }
    return std::nullopt;
}
