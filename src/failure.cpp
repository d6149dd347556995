#include "failure.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include <gmp.h>

#include "console.hpp"

namespace {

// GMP's allocation functions get no context, so the line names no number.
constexpr std::string_view out_of_memory_line = "factorial: memoria insuficiente para calcular el factorial\n";

// malloc(0) may return null; GMP must never see that as a failure.
void* checked(void* block)
{
    if (block == nullptr)
        exit_out_of_memory();
    return block;
}

void* allocate(std::size_t size) { return checked(std::malloc(size == 0 ? 1 : size)); }

void* reallocate(void* block, std::size_t /*old_size*/, std::size_t new_size)
{
    return checked(std::realloc(block, new_size == 0 ? 1 : new_size));
}

void release(void* block, std::size_t /*size*/) { std::free(block); }

} // namespace

void install_gmp_memory_functions() { mp_set_memory_functions(allocate, reallocate, release); }

void report_out_of_memory() { write_error_line(out_of_memory_line); }

void report_write_error(const WriteError& error)
{
    write_error_line("factorial: no se pudo escribir la salida: " + error.code().message() + "\n");
}

void report_internal_error(std::string_view what)
{
    write_error_line("factorial: error interno: " + std::string(what) + "\n");
}

void exit_out_of_memory()
{
    // Threads may run out of memory together, and GMP's allocation functions
    // get no context: this flag is the one piece of process-wide state, so
    // that one of them reports and the others wait for the end.
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    report_out_of_memory();
    std::_Exit(failure_status); // no destructors, no other thread's work: nothing is left to write
}
