#include "memory_left.hpp"

// A job object's limit makes allocations fail, which the program reports:
// nothing kills it unannounced, so nothing is read here. The address space
// of a 64-bit process is not limited either.
std::optional<std::uint64_t> memory_left() { return std::nullopt; }

std::optional<std::uint64_t> address_space_left() { return std::nullopt; }

// The executable's stack size, which every thread gets (CMakeLists.txt).
std::uint64_t thread_stack_bytes() { return std::uint64_t{8} << 20; }

std::uint64_t address_space_mapped() { return 0; }
