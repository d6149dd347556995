/*
 * Asks the terminal driver for the width, clears by escape sequence, and switches echo off for an
 * object's lifetime.
 */
#include "terminal_screen.hpp"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

std::size_t output_columns()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

void clear_from_line_start(Sink& terminal)
{
    // The array's size counts the closing NUL, which is left out of the write: four bytes go out.
    static constexpr char clear[] = "\r\x1b[J";
    terminal.write(clear, sizeof clear - 1);
}

KeysUnechoed::KeysUnechoed()
{
    termios mode{};
    // With no terminal, or echo already off, changed_ stays false and the destructor restores
    // nothing.
    if (tcgetattr(STDIN_FILENO, &mode) != 0 || (mode.c_lflag & ECHO) == 0)
        return;
    echo_flags_ = mode.c_lflag & (ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE);
    // Only echo: Ctrl-C still sends SIGINT, and the typed keys stay in the
    // terminal's buffer for the next read.
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
    changed_ = tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0;
}

KeysUnechoed::~KeysUnechoed()
{
    termios mode{};
    if (!changed_ || tcgetattr(STDIN_FILENO, &mode) != 0)
        return;
    // Added to the mode as it is now, so other settings changed meanwhile survive.
    mode.c_lflag |= static_cast<tcflag_t>(echo_flags_);
    (void)tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}
