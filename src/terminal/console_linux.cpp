#include "console.hpp"

#include <clocale>
#include <cstdlib>

#include <unistd.h>

#include "line_editor_linux.hpp"
#include "standard_streams.hpp"
#include "terminal_turn_watch.hpp"
#include "terminal_type_linux.hpp"

namespace {

// A terminal whose type says how to clear it and edit lines on it; pipes,
// files and dumb or unknown terminals get the dialogue alone.
bool output_is_terminal() { return isatty(STDOUT_FILENO) == 1 && terminal_type_known(); }

} // namespace

// The UTF-8 bytes are written and read as they stand; libedit, though,
// decodes the prompt by the locale's character set, and in the C locale it
// crashes on the prompt's accents.
void use_utf8_console() { (void)std::setlocale(LC_CTYPE, "C.UTF-8"); }

void prepare_console()
{
    use_utf8_console();
    if (!output_is_terminal())
        return;
    // Home, clear the screen, and its scrollback as cls does.
    static constexpr char clear[] = "\x1b[H\x1b[2J\x1b[3J";
    try {
        StandardOutput().write(clear, sizeof clear - 1);
    } catch (const WriteError&) {
        // Not reported here: the title's write fails the same way and says so.
    }
}

void with_standard_streams(void (*work)(Source&, Sink&, TurnWatch&))
{
    StandardOutput output;
    // Without a UTF-8 locale (use_utf8_console found none), no line editor.
    if (isatty(STDIN_FILENO) == 1 && output_is_terminal() && MB_CUR_MAX > 1) {
        InterruptGrace grace;
        LineEditor editor(output, grace);
        TerminalTurnWatch watch(output, grace);
        work(editor, editor, watch);
        return;
    }
    StandardInput input;
    NoTurnWatch unwatched;
    work(input, output, unwatched);
}
