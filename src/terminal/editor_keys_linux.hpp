#pragma once

#include <histedit.h>

// The functions Up and Down, and Ctrl-R and Ctrl-S, are bound to: the
// caller adds them (EL_ADDFN) before bind_keys. Older and newer lines of
// the history, all of them or those that begin with what was typed.
constexpr const wchar_t* history_older_function = L"factorial-history-older";
constexpr const wchar_t* history_newer_function = L"factorial-history-newer";
constexpr const wchar_t* search_older_function = L"factorial-search-older";
constexpr const wchar_t* search_newer_function = L"factorial-search-newer";
// Bound to Ctrl-C, which the line editor hands libedit as that key when
// SIGINT comes (the terminal sends the signal, not the byte).
constexpr const wchar_t* interrupt_function = L"factorial-interrupt";

// Binds, in `editor`'s current key map, Ctrl-C to interrupt_function, Ctrl-D as in the terminal's own
// line mode (the end of the input on an empty line, otherwise Delete), and
// the keys that terminals send as escape sequences, whatever TERM says: Home and End in all their
// forms, Delete, the arrows, Ctrl-, Alt- and Shift-arrows, Alt-b and Alt-f.
// Every other CSI sequence (ESC [, parameter and intermediate bytes, one
// final byte from @ to ~) and every SS3 sequence (ESC O and one byte) is
// consumed whole and does nothing, so that no part of it lands in the line.
// Call before sourcing the user's ~/.editrc, so that its bindings win.
void bind_keys(EditLine* editor);
