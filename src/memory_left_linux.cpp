/*
 * Hands the question to cgroup_memory_left and returns its answer unchanged.
 */
#include "memory_left.hpp"

#include "cgroup_limits.hpp"

std::optional<std::uint64_t> memory_left() { return cgroup_memory_left(""); }
