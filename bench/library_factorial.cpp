// The library's factorial alone, beyond the dialogue's limit, written like
// reference_factorial's. Usage: library_factorial N
#include <cstdio>
#include <cstdlib>
#include <string>

#include "factorial.hpp"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string digits = factorial_decimal(std::strtoul(argv[1], nullptr, 10));
    return std::fwrite(digits.data(), 1, digits.size(), stdout) == digits.size() ? 0 : 1;
}
