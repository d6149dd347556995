#include "heap_tuning.hpp"

#include <cstdlib>

void tune_heap_for_large_turns() {} // the Universal CRT's heap has no such settings

void advise_huge_pages(void* /*block*/, std::size_t /*size*/) {} // large pages need a privilege a user rarely has

// Without huge pages, a block's placement gains nothing.
void* allocate_block(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* reallocate_block(void* block, std::size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
