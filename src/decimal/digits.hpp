#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

// A number's decimal digits, in the block they were written into: a
// turn's digits go from the conversion to the dialogue's output without a
// copy, which for a large factorial is a pass over all of them and a fault
// for every page of a second block. Move-only.
class Digits {
public:
    Digits() = default;
    // A block for up to `capacity` digits, none of them written yet: its
    // pages are touched only as the digits come. From allocate_block, so
    // that a large one is on huge pages. Throws std::bad_alloc where memory
    // runs out.
    explicit Digits(std::size_t capacity);
    // A copy of `text`.
    explicit Digits(std::string_view text);

    // The block, to write the digits into.
    [[nodiscard]] char* block() noexcept { return block_.get(); }
    // The digits are the `size` from `first` on, in the block.
    void keep(std::size_t first, std::size_t size) noexcept
    {
        first_ = first;
        size_ = size;
    }
    [[nodiscard]] std::string_view view() const noexcept { return {block_.get() + first_, size_}; }

private:
    struct Release {
        void operator()(char* block) const noexcept { std::free(block); }
    };
    std::unique_ptr<char, Release> block_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
};
