#pragma once

#include <csignal>

// SIGINT as a file (Linux): blocked in the calling thread, and so in every
// thread it starts from then on, so that none is ended by it, and read from
// a signalfd that becomes readable when Ctrl-C comes. Used by the turn's
// wait (interrupt_wait_linux.cpp) and the line editor's prompts.
class SigintFile {
public:
    // Throws std::system_error where the signal cannot be blocked or the
    // file made; the signal mask is then as it was.
    SigintFile();
    // A SIGINT not yet taken would end the program as soon as it is
    // unblocked: it is dropped. Then the signal mask is put back.
    ~SigintFile();
    SigintFile(const SigintFile&) = delete;
    SigintFile& operator=(const SigintFile&) = delete;

    // The descriptor to poll for POLLIN.
    [[nodiscard]] int descriptor() const { return descriptor_; }
    // Takes one SIGINT that has come; false where none has.
    [[nodiscard]] bool take() const;

private:
    sigset_t previous_mask_{};
    int descriptor_ = -1;
};
