#pragma once

// Whether TERM names a terminal that the terminal database describes, other
// than "dumb": one whose screen can be cleared and whose lines libedit can
// edit. False where TERM is unset or unknown; nothing is printed.
bool terminal_type_known();
