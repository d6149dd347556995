// Prints, for the n given, the memory that the program estimates a turn of
// n! takes on 1 to 8 threads with this CPU's fastest products: "THREADS
// BYTES" a line. The cgroup test sets its limits around these figures.
#include <cstdio>
#include <cstdlib>

#include "factorial.hpp"
#include "fast_multiply.hpp"

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    const unsigned long n = std::strtoul(argv[1], nullptr, 10);
    for (unsigned threads = 1; threads <= most_threads; ++threads)
        std::printf("%u %llu\n", threads,
                    static_cast<unsigned long long>(plan_turn(n, threads, fastest_multiplier()).peak_bytes));
    return 0;
}
