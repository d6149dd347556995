// Feeds arbitrary bytes to the dialogue and checks what no table of cases can
// enumerate: it returns; its output is the title, whole turns in the order a
// turn allows, and the farewell; every result is n! for its n; and how the
// input arrives (a byte at a time or in large pieces) changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <gmp.h>

#include "dialogue.hpp"
#include "expected_output.hpp"
#include "string_streams.hpp"

namespace {

// Numbers up to this are cheap; above it, up to the program's limit, one turn
// takes long enough to slow the search, so such inputs are passed over. The
// program's limit itself is not touched.
constexpr std::uint64_t cheap_number = 2000;
constexpr auto largest_number = static_cast<std::uint64_t>(max_number);

using expected::above_range;
using expected::below_range;
using expected::farewell;
using expected::prompt;
using expected::question;
using expected::title;

[[noreturn]] void fail(const char* what, std::string_view rest)
{
    (void)std::fprintf(stderr, "dialogue fuzzer: %s; output from there: \"%.*s\"\n", what,
                       static_cast<int>(std::min<std::size_t>(rest.size(), 200)), rest.data());
    std::abort();
}

bool take(std::string_view& text, std::string_view part)
{
    if (text.substr(0, part.size()) != part)
        return false;
    text.remove_prefix(part.size());
    return true;
}

// n! by repeated multiplication, apart from the program's own route to it.
std::string factorial_by_product(long n)
{
    mpz_t product;
    mpz_init_set_ui(product, 1);
    for (long k = 2; k <= n; ++k)
        mpz_mul_ui(product, product, static_cast<unsigned long>(k));
    char* digits = mpz_get_str(nullptr, 10, product);
    std::string value(digits);
    void (*free_function)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &free_function);
    free_function(digits, value.size() + 1);
    mpz_clear(product);
    return value;
}

// "\n" n "! = " value, with n written as the program writes numbers.
void check_result_line(std::string_view& out)
{
    const std::string_view line = out;
    if (!take(out, "\n"))
        fail("a turn has no result line", line);
    const std::size_t mark = out.find("! = ");
    if (mark == std::string_view::npos || mark == 0 || mark > 11)
        fail("a result line has no number", line);
    const std::string n_text(out.substr(0, mark));
    char* end = nullptr;
    const long n = std::strtol(n_text.c_str(), &end, 10);
    if (*end != '\0' || std::to_string(n) != n_text || n < min_number || n > max_number)
        fail("a result line's number is malformed or out of range", line);
    out.remove_prefix(mark + 4);
    const std::size_t value_end = out.find('\n');
    const std::string_view value = out.substr(0, value_end);
    if (value != factorial_by_product(n))
        fail("a result is not n! for its n", line);
    out.remove_prefix(value.size());
}

void check_transcript(std::string_view out)
{
    const std::string_view all = out;
    if (!take(out, title))
        fail("no title", all);
    for (;;) {
        if (!take(out, prompt))
            fail("a turn does not begin with the prompt", out);
        if (take(out, farewell))
            break;
        if (!take(out, above_range) && !take(out, below_range))
            check_result_line(out);
        if (!take(out, question))
            fail("a result is not followed by the question", out);
        if (take(out, farewell))
            break;
    }
    if (!out.empty())
        fail("output goes on after the farewell", out);
}

// True when some run of digits has a value that is costly but in range.
bool has_costly_number(std::string_view input)
{
    std::uint64_t value = 0;
    bool in_digits = false;
    for (const char c : input) {
        if (c >= '0' && c <= '9') {
            value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), largest_number + 1);
            in_digits = true;
        } else {
            if (in_digits && value > cheap_number && value <= largest_number)
                return true;
            value = 0;
            in_digits = false;
        }
    }
    return in_digits && value > cheap_number && value <= largest_number;
}

std::string run(std::string_view input, std::size_t piece)
{
    StringSource source(std::string(input), piece);
    StringSink sink;
    run_dialogue(source, sink);
    return sink.text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (has_costly_number(input))
        return -1; // not worth keeping in the corpus
    const std::string by_bytes = run(input, 1);
    check_transcript(by_bytes);
    if (run(input, 1 << 16) != by_bytes)
        fail("the output depends on how the input arrives", by_bytes);
    return 0;
}
