#pragma once

#include <cstddef>

// Tunes the C library's allocator for a large computation on threads:
// few heaps, and large blocks handed back to the system as soon as they
// are freed, so that the threads' peaks do not add up and each large turn
// of a run, finished or stopped, holds no more than the one before. Called
// before the computation's threads start: a heap that glibc has made for a
// thread stays, with the address space it reserves. Nothing where the
// allocator has no such settings.
void tune_heap_for_large_turns();

// From this size on, a block is worth backing with huge pages.
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;

// Asks the system to back the block at `block` of `size` bytes with huge
// pages where it can (Linux's transparent huge pages, which many systems
// give only to blocks that ask): a large number's pages then come in 2 MiB
// at a time, not 4 KiB, with one fault and one page-table entry each. Only
// advice: nothing changes where the system gives none, or for a block
// smaller than huge_page_bytes.
void advise_huge_pages(void* block, std::size_t size);

// A block of at least `size` bytes for a number or a buffer of the
// transform, null where memory runs out; freed by std::free. From
// huge_page_bytes on, where the allocator can place it so, it starts at a
// multiple of huge_page_bytes and asks for huge pages: the kernel gives
// them only to the 2 MiB stretches of a block that start at such a
// multiple, and a block placed anywhere has one stretch fewer, which for one
// of 2 to 4 MiB is often its only one. Its 4 KiB pages then cost a fault
// each, and the transform's reads across them a miss of the address cache.
void* allocate_block(std::size_t size);

// `block` (from allocate_block, or null) made to hold `size` bytes, its
// contents kept up to the smaller size, placed as allocate_block places a
// block of `size`; null where memory runs out, and `block` is then as it was.
void* reallocate_block(void* block, std::size_t size);
