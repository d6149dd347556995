/*
 * Takes a digit block from allocate_block, turning a null result into std::bad_alloc, and copies
 * text into one.
 */
#include "digits.hpp"

#include <algorithm>
#include <new>

#include "heap_tuning.hpp"

Digits::Digits(std::size_t capacity) : block_(static_cast<char*>(allocate_block(capacity)))
{
    if (block_ == nullptr)
        throw std::bad_alloc();
}

Digits::Digits(std::string_view text) : Digits(text.size())
{
    std::copy(text.begin(), text.end(), block());
    keep(0, text.size());
}
