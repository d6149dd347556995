/*
 * Measures and clears through console calls on standard output's screen buffer; the sink goes
 * unused, and the echo guard has nothing to do.
 */
#include "terminal_screen.hpp"

#include <windows.h>

namespace {

bool screen_of_output(HANDLE& console, CONSOLE_SCREEN_BUFFER_INFO& screen)
{
    console = GetStdHandle(STD_OUTPUT_HANDLE);
    // Fails where output is not a console, such as a file or pipe: the width is then 0 and nothing
    // is cleared.
    return GetConsoleScreenBufferInfo(console, &screen) != 0;
}

} // namespace

std::size_t output_columns()
{
    HANDLE console = nullptr;
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    // The buffer's width: the console wraps lines there, not at the window's edge.
    return screen_of_output(console, screen) ? static_cast<std::size_t>(screen.dwSize.X) : 0;
}

void clear_from_line_start(Sink& /*terminal*/)
{
    HANDLE console = nullptr;
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (!screen_of_output(console, screen))
        return;
    const COORD start{0, screen.dwCursorPosition.Y};
    // Rows count from 0, so the cursor's own row is included: 80 columns by 300 rows with the
    // cursor on row 10 gives 80 * 290 = 23200 cells.
    const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y - start.Y);
    DWORD written = 0;
    (void)FillConsoleOutputCharacterW(console, L' ', cells, start, &written);
    (void)SetConsoleCursorPosition(console, start);
}

KeysUnechoed::KeysUnechoed() = default;

KeysUnechoed::~KeysUnechoed() = default;
