#include "failure.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include <gmp.h>

#include "heap_tuning.hpp"
#include "standard_streams.hpp"

namespace {

// GMP's allocation functions get no context, so the line names no number.
constexpr std::string_view out_of_memory_line = "factorial: memoria insuficiente para calcular el factorial\n";

// malloc(0) may return null; neither GMP nor FLINT must see that as a failure.
void* checked(void* block)
{
    if (block == nullptr)
        exit_out_of_memory();
    return block;
}

// A large block asks for huge pages before its pages are first touched:
// the numbers and the transform's buffers of a large turn are such blocks.
// allocate_block places and advises its own; calloc's are advised here.
void* advised(void* block, std::size_t size)
{
    advise_huge_pages(block, size);
    return block;
}

void* allocate(std::size_t size) { return checked(allocate_block(size)); }

void* allocate_zeroed(std::size_t count, std::size_t size)
{
    return advised(checked(std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size)), count * size);
}

void* reallocate(void* block, std::size_t size) { return checked(reallocate_block(block, size)); }

// GMP's forms of the same, which are told the old sizes too.
void* gmp_reallocate(void* block, std::size_t /*old_size*/, std::size_t new_size)
{
    return reallocate(block, new_size);
}

void gmp_free(void* block, std::size_t /*size*/) { std::free(block); }

constexpr CheckedAllocation checked_functions{allocate, allocate_zeroed, reallocate, std::free,
                                              [] { exit_out_of_memory(); }};

// The system's own text for the error, as std::system_error's message()
// gives it, but without building a string: memory may have run out.
void report_system_error(std::string_view what, const std::system_error& error)
{
    write_error_line({"factorial: ", what, ": ", std::strerror(error.code().value()), "\n"});
}

} // namespace

void install_gmp_memory_functions() { mp_set_memory_functions(allocate, gmp_reallocate, gmp_free); }

const CheckedAllocation& checked_allocation() { return checked_functions; }

void report_out_of_memory() { write_error_line({out_of_memory_line}); }

void report_small_limit(const StartLimit& limit)
{
    char needed[24];
    (void)std::snprintf(needed, sizeof needed, "%zu", limit.needed_kib);
    const bool stack = limit.kind == StartLimit::Kind::stack;
    write_error_line({stack ? "factorial: pila insuficiente" : "factorial: memoria insuficiente",
                      ": hacen falta al menos ", needed, stack ? " KiB (ulimit -s)\n" : " KiB (ulimit -v)\n"});
}

void report_write_error(const WriteError& error) { report_system_error("no se pudo escribir la salida", error); }

void report_read_error(const ReadError& error) { report_system_error("no se pudo leer la entrada", error); }

void report_internal_error(std::string_view what) { write_error_line({"factorial: error interno: ", what, "\n"}); }

void exit_out_of_memory()
{
    // Threads may run out of memory together, and GMP's allocation functions
    // get no context: this flag is kept process-wide, so
    // that one of them reports and the others wait for the end.
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    report_out_of_memory();
    std::_Exit(failure_status); // no destructors, no other thread's work: nothing is left to write
}
