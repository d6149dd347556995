/*
 * Blocks SIGINT and makes it readable through a descriptor. The destructor uses take() to empty
 * that descriptor, then closes it and restores the saved mask last.
 */
#include "sigint_file_linux.hpp"

#include <cerrno>
#include <system_error>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

SigintFile::SigintFile()
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    if (const int error = pthread_sigmask(SIG_BLOCK, &interrupt, &previous_mask_); error != 0)
        throw std::system_error(error, std::generic_category());
    descriptor_ = signalfd(-1, &interrupt, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor_ < 0) {
        // Saved before the mask is restored, as that call may overwrite errno.
        const int error = errno;
        (void)pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
        throw std::system_error(error, std::generic_category());
    }
}

SigintFile::~SigintFile()
{
    // The descriptor is non-blocking, so this loop ends at the first read that finds nothing
    // pending.
    while (take()) {
    }
    close(descriptor_);
    (void)pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

bool SigintFile::take() const
{
    signalfd_siginfo info{};
    return read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}
