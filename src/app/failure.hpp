#pragma once

#include <cstddef>
#include <string_view>

#include "fast_multiply.hpp"
#include "stack_reserve.hpp"
#include "stream.hpp"

// How the program ends when it cannot go on: one line on standard error and
// exit status 1, after everything already computed has been written.

constexpr int failure_status = 1;

// GMP cannot carry on after a failed allocation, so its allocation functions
// end the program instead of returning; install them before any GMP call.
void install_gmp_memory_functions();

// The same allocation functions for the transform's products, and
// exit_out_of_memory for a thread it cannot start.
const CheckedAllocation& checked_allocation();

// Each writes its one line; none allocates.
void report_out_of_memory();
// A limit leaves too little for the stack GMP's temporaries need (see
// reserve_stack): the stack's, "factorial: pila insuficiente: hacen falta al
// menos N KiB (ulimit -s)", or the address space's, "factorial: memoria
// insuficiente: hacen falta al menos N KiB (ulimit -v)".
void report_small_limit(const StartLimit& limit);
void report_write_error(const WriteError& error);
void report_read_error(const ReadError& error);
// A consistency check of the program's own failed: "factorial: error interno: WHAT".
void report_internal_error(std::string_view what);

// Reports and ends the process at once, from any thread.
[[noreturn]] void exit_out_of_memory();
