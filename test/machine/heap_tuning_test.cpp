// The allocator tuning takes effect: with glibc, a block of 1 MiB and more
// is mapped on its own, and goes back to the system when freed, even after
// a larger one was freed (which, untuned, raises glibc's threshold above it
// and keeps such blocks in the heap). A program of its own: in a heap with
// free room, glibc serves a block from there whatever its threshold. And
// large blocks ask for huge pages.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

// The VmFlags of the mapping that holds `address`, as /proc/self/smaps
// lists them; empty where none holds it.
std::string mapping_flags(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t first = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> first >> dash >> end && dash == '-') {
            inside = first <= at && at < end;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line + " ";
    }
    return {};
}

// A large block's whole pages ask the kernel for huge pages (smaps's "hg"),
// wherever it has them.
TEST(HeapTuning, LargeBlocksAskForHugePages)
{
    std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(enabled, modes);
    if (modes.empty() || modes.find("[never]") != std::string::npos)
        GTEST_SKIP() << "the kernel gives no transparent huge pages here";
    constexpr std::size_t size = std::size_t{8} << 20;
    const std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::malloc(size)), &std::free);
    ASSERT_NE(block, nullptr);
    advise_huge_pages(block.get(), size);
    EXPECT_NE(mapping_flags(block.get() + size / 2).find(" hg "), std::string::npos)
        << mapping_flags(block.get() + size / 2);
}

// Large blocks start on a huge page's boundary, and keep their contents and
// their placement through every change of size: growing, shrinking in
// place and far, and across the size from which they are so placed (a
// small one may stay where it was).
TEST(HeapTuning, LargeBlocksStartOnAHugePageThroughEveryChangeOfSize)
{
    constexpr std::size_t huge = huge_page_bytes;
    const auto placed = [](const void* block) {
        return reinterpret_cast<std::uintptr_t>(block) % huge_page_bytes == 0;
    };
#ifdef __GLIBC__
    const bool placing = !address_sanitizer_on;
#else
    const bool placing = false;
#endif
    // Each step's new size; the contents are a pattern of the byte's index.
    const std::size_t steps[] = {1000, huge - 1, huge, 3 * huge + 5, 5 * huge, 5 * huge - 100, 2 * huge, 100, 4 * huge};
    std::size_t size = 0;
    char* block = nullptr;
    for (const std::size_t next : steps) {
        auto* moved = static_cast<char*>(reallocate_block(block, next));
        ASSERT_NE(moved, nullptr) << next << " bytes";
        for (std::size_t i = 0; i < std::min(size, next); i += 4093)
            ASSERT_EQ(moved[i], static_cast<char>(i % 127)) << "byte " << i << " of " << size << ", now " << next;
        for (std::size_t i = 0; i < next; i += 4093)
            moved[i] = static_cast<char>(i % 127);
        if (placing && next >= huge) {
            EXPECT_TRUE(placed(moved)) << next << " bytes";
        }
        block = moved;
        size = next;
    }
    std::free(block);
    for (const std::size_t fresh : {huge, 7 * huge + 3}) {
        const std::unique_ptr<void, decltype(&std::free)> one(allocate_block(fresh), &std::free);
        ASSERT_NE(one, nullptr);
        if (placing) {
            EXPECT_TRUE(placed(one.get())) << fresh << " bytes";
        }
    }
}

} // namespace
