// The status line's text at each width: the longest form that stays on one
// row, shorter ones as the window narrows, none where not even the share fits.
#include <string>

#include <gtest/gtest.h>

#include "status_text.hpp"

namespace {

TEST(StatusText, TheLongestFormThatStaysOnOneRow)
{
    const std::string whole = "Calculando 10000000!\xE2\x80\xA6 40 %"; // 26 columns
    const std::string counted = "10000000!\xE2\x80\xA6 40 %";          // 15 columns
    const struct {
        std::size_t columns;
        std::string text;
    } cases[] = {
        {0, whole},                                  // width not known
        {120, whole},  {27, whole},   {26, counted}, // at the last column the terminal would wrap
        {24, counted}, {16, counted}, {15, "40 %"},  {5, "40 %"}, {4, ""}, {1, ""},
    };
    for (const auto& c : cases) {
        const std::string text = status_text("10000000", 40, c.columns);
        EXPECT_EQ(text, c.text) << c.columns << " columns";
        EXPECT_TRUE(c.columns == 0 || columns_of(text) < c.columns) << c.columns << " columns";
    }
}

TEST(StatusText, ColumnsCountCharactersNotBytes)
{
    EXPECT_EQ(columns_of(""), 0U);
    EXPECT_EQ(columns_of("abc"), 3U);
    EXPECT_EQ(columns_of("\xE2\x80\xA6"), 1U);                  // …
    EXPECT_EQ(columns_of("C\xC3\xA1lculo interrumpido."), 21U); // á
}

} // namespace
