#include "memory_left.hpp"

// A job object's limit makes allocations fail, which the program reports:
// nothing kills it unannounced, so nothing is read here.
std::optional<std::uint64_t> memory_left() { return std::nullopt; }
