/*
 * Builds a status line in three lengths and picks the first that fits, measured in characters
 * because the ellipsis takes three bytes but one column.
 */
#include "status_text.hpp"

#include <algorithm>
#include <iterator>

std::string status_text(std::string_view number, unsigned percent, std::size_t columns)
{
    const std::string share = std::to_string(percent) + " %";
    const std::string counted = std::string(number) + "!\xE2\x80\xA6 " + share;
    const std::string forms[] = {"Calculando " + counted, counted, share};
    const auto* const fits = std::find_if(std::begin(forms), std::end(forms), [columns](const std::string& text) {
        // Strictly fewer: for "5" at 40 % the forms take 19, 8 and 4 columns, so a width of 19
        // gets the second.
        return columns == 0 || columns_of(text) < columns;
    });
    return fits != std::end(forms) ? *fits : std::string();
}

std::size_t columns_of(std::string_view text)
{
    // Every byte but a continuation byte begins a character.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
