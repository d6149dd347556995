#pragma once

#include <cstdint>
#include <optional>

// Bytes this process may still take before a limit set on it from outside
// stops it: on Linux a cgroup's (a container's, say), which the kernel
// enforces by killing it. None where nothing but the machine limits it.
std::optional<std::uint64_t> memory_left();
