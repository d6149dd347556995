// The allocator tuning takes effect: with glibc, a block of 1 MiB and more
// is mapped on its own, and goes back to the system when freed, even after
// a larger one was freed (which, untuned, raises glibc's threshold above it
// and keeps such blocks in the heap). A program of its own: in a heap with
// free room, glibc serves a block from there whatever its threshold.
#include <cstdlib>

#include <gtest/gtest.h>

#include "heap_tuning.hpp"
#include "sanitizers.hpp"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

TEST(HeapTuning, LargeBlocksAreMappedOnTheirOwn)
{
#ifdef __GLIBC__
    if (address_sanitizer_on)
        GTEST_SKIP() << "AddressSanitizer's allocator stands in for glibc's";
    tune_heap_for_threads();
    void* larger = std::malloc(std::size_t{4} << 20);
    ASSERT_NE(larger, nullptr);
    static_cast<volatile char*>(larger)[0] = 1;
    std::free(larger);
    // A heap with room at its top serves any block from there: none is left.
    (void)malloc_trim(0);
    const auto mapped_before = mallinfo2().hblkhd;
    void* block = std::malloc(std::size_t{2} << 20);
    ASSERT_NE(block, nullptr);
    static_cast<volatile char*>(block)[0] = 1;
    const auto mapped_after = mallinfo2().hblkhd;
    std::free(block);
    EXPECT_GE(mapped_after - mapped_before, std::size_t{2} << 20);
#else
    GTEST_SKIP() << "not glibc: nothing to tune";
#endif
}

} // namespace
