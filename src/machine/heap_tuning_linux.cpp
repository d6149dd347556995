#include "heap_tuning.hpp"

#include <cstdlib> // first: where the C library is glibc, it defines __GLIBC__

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

void tune_heap_for_large_turns()
{
#ifdef __GLIBC__
    // glibc gives each thread a heap of its own, and the high-water marks
    // of all of them add up; two hold far less, for no time to speak of.
    (void)mallopt(M_ARENA_MAX, 2);
    // Once glibc has freed one large block, it carves later ones out of its
    // heaps and keeps them: each large turn would hold more than the last.
    // A fixed threshold also ends glibc's raising of it.
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

namespace {

// The whole pages inside a range, which madvise takes: a block's first
// bytes share their page with the allocator's header, and its last with
// whatever follows.
struct WholePages {
    char* start = nullptr;
    std::size_t size = 0;
};

WholePages whole_pages(void* block, std::size_t size)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t lead = (page - start % page) % page;
    if (lead >= size)
        return {};
    return {static_cast<char*>(block) + lead, (size - lead) / page * page};
}

} // namespace

void advise_huge_pages(void* block, std::size_t size)
{
    if (size < huge_page_bytes)
        return;
    const WholePages pages = whole_pages(block, size);
    if (pages.size > 0)
        (void)madvise(pages.start, pages.size, MADV_HUGEPAGE); // advice: a refusal changes nothing
}

#ifdef __GLIBC__
// glibc's free takes a block of posix_memalign's, and malloc_usable_size
// tells its size, as for malloc's.

namespace {

void* allocate_on_huge_page(std::size_t size)
{
    void* block = nullptr;
    if (posix_memalign(&block, huge_page_bytes, size) != 0)
        return nullptr;
    advise_huge_pages(block, size);
    return block;
}

bool on_huge_page(const void* block) { return reinterpret_cast<std::uintptr_t>(block) % huge_page_bytes == 0; }

} // namespace

void* allocate_block(std::size_t size)
{
    return size >= huge_page_bytes ? allocate_on_huge_page(size) : std::malloc(size == 0 ? 1 : size);
}

void* reallocate_block(void* block, std::size_t size)
{
    if (size < huge_page_bytes || block == nullptr)
        return block == nullptr ? allocate_block(size) : std::realloc(block, size == 0 ? 1 : size);
    const std::size_t held = malloc_usable_size(block);
    if (size <= held && held - size < huge_page_bytes && on_huge_page(block))
        return block; // no whole huge page to give back
    // realloc would move a mapped block to wherever the system puts it,
    // seldom at a huge page's boundary.
    void* moved = allocate_on_huge_page(size);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, std::min(held, size));
    std::free(block);
    return moved;
}
#else
void* allocate_block(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void* reallocate_block(void* block, std::size_t size) { return std::realloc(block, size == 0 ? 1 : size); }
#endif
