#include "terminal_type_linux.hpp"

#include <cstdlib>
#include <cstring>

#include <term.h>
#include <unistd.h>

bool terminal_type_known()
{
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0)
        return false;
    // Asked here first: libedit, given an unknown type, would say so in
    // English above the title and edit as on a dumb terminal.
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != 0) // curses.h, not included, calls 0 OK
        return false;
    (void)del_curterm(cur_term);
    return true;
}
