// The allocator tuning takes effect: with glibc, a block of 1 MiB and more
// is mapped on its own, and goes back to the system when freed, even after
// a larger one was freed (which, untuned, raises glibc's threshold above it
// and keeps such blocks in the heap). A program of its own: in a heap with
// free room, glibc serves a block from there whatever its threshold.
#include <cstdlib>
#include <memory>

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
    tune_heap_for_large_turns();
    // Touched, so that neither allocation can be left out.
    const auto allocate = [](std::size_t size) {
        std::unique_ptr<void, decltype(&std::free)> block(std::malloc(size), &std::free);
        if (block != nullptr)
            static_cast<volatile char*>(block.get())[0] = 1;
        return block;
    };
    ASSERT_NE(allocate(std::size_t{4} << 20), nullptr); // freed at once
    // A heap with room at its top serves any block from there: none is left.
    (void)malloc_trim(0);
    const auto mapped_before = mallinfo2().hblkhd;
    const auto block = allocate(std::size_t{2} << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(mallinfo2().hblkhd - mapped_before, std::size_t{2} << 20);
#else
    GTEST_SKIP() << "not glibc: nothing to tune";
#endif
}

} // namespace
