#pragma once

#include <cstdint>
#include <optional>

// Bytes this process may still take before a limit set on it from outside
// stops it: on Linux a cgroup's (a container's, say), which the kernel
// enforces by killing it. None where nothing but the machine limits it.
std::optional<std::uint64_t> memory_left();

// Bytes of address space this process may still map before its limit
// (ulimit -v) makes an allocation fail, less what the C library reserves
// for the heap of the threads to come. None where there is no such limit.
std::optional<std::uint64_t> address_space_left();

// The address space each thread started from now on reserves for its stack.
std::uint64_t thread_stack_bytes();

// The address space this process has mapped now, in bytes; 0 where unknown.
std::uint64_t address_space_mapped();
