#pragma once

#include <optional>
#include <string>

#include "digits.hpp"

// The digits as a string, which the tests compare and print.
inline std::string text_of(const Digits& digits) { return std::string(digits.view()); }

inline std::optional<std::string> text_of(const std::optional<Digits>& digits)
{
    if (!digits)
        return std::nullopt;
    return text_of(*digits);
}
