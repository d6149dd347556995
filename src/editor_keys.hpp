#pragma once

#include <histedit.h>

// Binds, in `editor`'s current key map, Ctrl-D as in the terminal's own
// line mode (the end of the input on an empty line, otherwise Delete), and
// the keys that terminals send as escape sequences, whatever TERM says: Home and End in all their
// forms, Delete, the arrows, Ctrl-, Alt- and Shift-arrows, Alt-b and Alt-f.
// Every other CSI sequence (ESC [, parameter and intermediate bytes, one
// final byte from @ to ~) and every SS3 sequence (ESC O and one byte) is
// consumed whole and does nothing, so that no part of it lands in the line.
// Call before sourcing the user's ~/.editrc, so that its bindings win.
void bind_keys(EditLine* editor);
