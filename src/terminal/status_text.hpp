#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text of a long turn's status line, pure logic: the longest of
// "Calculando N!… P %", "N!… P %" and "P %" whose columns are fewer than
// `columns` (a terminal wraps at its last column, and the line must stay on
// one row); empty where not even the last fits. `columns` 0 (not known)
// takes the first.
std::string status_text(std::string_view number, unsigned percent, std::size_t columns);

// The columns that UTF-8 `text` takes, a character each.
std::size_t columns_of(std::string_view text);
