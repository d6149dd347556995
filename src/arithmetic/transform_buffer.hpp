#pragma once

#include <cstddef>

// The scratch FLINT's transform keeps on each thread that multiplies: one
// block, grown to the largest product the thread has made and held until
// the thread ends. Given back after each large product, it is live only
// while one runs, and not beside the numbers of a later phase.

// Frees the calling thread's scratch where it holds more than `kept_bytes`.
// Call only on a thread that has just made a product by the transform:
// that is what the code it runs on the CPU needs (x86-64-v3).
void give_back_transform_buffer(std::size_t kept_bytes);

// Frees it all where the calling thread has made products by the
// transform, on a CPU that has it; nothing where it has made none.
void give_back_any_transform_buffer();
