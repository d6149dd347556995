#pragma once

#include "interrupt_grace.hpp"

// Ctrl-C at a prompt of the Windows console, which edits the line itself:
// the program ends, on a new line, with the status the system gives a
// console program for Ctrl-C (STATUS_CONTROL_C_EXIT); within the grace of
// a Ctrl-C that stopped a turn it is dropped, and the read it cut short is
// made again. Used by the Windows sources alone: on Linux the line editor
// takes Ctrl-C at its prompts.

// Takes Ctrl-C at the prompts while it lives. One at a time; turns take it
// themselves (InterruptWait) while they are watched.
class PromptInterrupts {
public:
    explicit PromptInterrupts(const InterruptGrace& grace);
    ~PromptInterrupts();
    PromptInterrupts(const PromptInterrupts&) = delete;
    PromptInterrupts& operator=(const PromptInterrupts&) = delete;
};

// Around each read of standard input: before it, and after one that gave
// nothing, whether a Ctrl-C dropped within the grace cut it short, so that
// it is to be made again (otherwise the input has ended, or the program is
// ending). Without a PromptInterrupts alive, nothing and false.
void prompt_read_begins();
bool prompt_read_cut_short();
