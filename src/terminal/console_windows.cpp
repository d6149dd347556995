#include "console.hpp"

#include <clocale>
#include <cstdlib>

#include <windows.h>

#include "console_interrupts_windows.hpp"
#include "standard_streams.hpp"
#include "terminal_turn_watch.hpp"

namespace {

// CLS into a file or a pipe writes a form feed there instead of clearing anything.
bool output_is_console()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

} // namespace

void use_utf8_console()
{
    // Results are ignored: without a console the program simply goes on.
    (void)std::setlocale(LC_ALL, ".UTF-8");
    (void)SetConsoleOutputCP(65001);
    (void)SetConsoleCP(65001);
}

void prepare_console()
{
    use_utf8_console();
    if (output_is_console())
        (void)std::system("cls"); // a fixed command, nothing from outside
}

// The Windows console edits lines and keeps their history itself.
void with_standard_streams(void (*work)(Source&, Sink&, TurnWatch&))
{
    StandardOutput output;
    StandardInput input;
    if (output_is_console()) {
        InterruptGrace grace;
        const PromptInterrupts prompts(grace);
        TerminalTurnWatch watch(output, grace);
        work(input, output, watch);
        return;
    }
    NoTurnWatch unwatched;
    work(input, output, unwatched);
}
