#pragma once

#include <cstdint>

// Where the calling thread's stack lies: what the pool needs to bound the
// work it nests on a waiting thread, and what the start-up's growth of the
// main thread's stack measures from. One source per platform.

// The lowest address the calling thread's stack reaches without growing
// into memory not yet its own: the end of its reserved stack, or, on
// Linux's main thread, whose stack grows on demand, of what is mapped
// already (grown by reserve_stack). 0 where it cannot be told.
std::uintptr_t stack_low_end();

// The highest address of the calling thread's stack, where it begins; 0
// where it cannot be told.
std::uintptr_t stack_high_end();
