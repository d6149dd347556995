// Products of two numbers of each size on 1 to THREADS of the transform's
// threads (multiply_on_transform_threads): the median of REPEATS products
// on each count, in microseconds, and its ratio to one thread's. Where
// more threads stop paying: threaded_transform_from_limbs in
// parallel_multiply.cpp. Where the CPU has no transform, every count
// multiplies on one thread.
// Usage: product_threads_bench THREADS REPEATS LIMBS...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gmp.h>

#include "big_integer.hpp"
#include "factorial.hpp"
#include "failure.hpp"
#include "fast_multiply.hpp"

int main(int argc, char* argv[])
{
    if (argc < 4) {
        (void)std::fprintf(stderr, "usage: product_threads_bench THREADS REPEATS LIMBS...\n");
        return 2;
    }
    const auto most = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const auto repeats = static_cast<int>(std::strtol(argv[2], nullptr, 10));
    install_multiply_memory_functions(checked_allocation());
    start_multiply_threads(most_threads - 1);
    gmp_randstate_t random;
    gmp_randinit_default(random);
    const Multiplier multiplier = fastest_multiplier();
    for (int arg = 3; arg < argc; ++arg) {
        const auto limbs = static_cast<mp_bitcnt_t>(std::strtol(argv[arg], nullptr, 10));
        BigInteger a;
        BigInteger b;
        BigInteger product;
        mpz_urandomb(a.get(), random, limbs * GMP_NUMB_BITS);
        mpz_urandomb(b.get(), random, limbs * GMP_NUMB_BITS);
        std::printf("%6lu limbs:", static_cast<unsigned long>(limbs));
        double one = 0;
        for (unsigned threads = 1; threads <= most; ++threads) {
            std::vector<double> times;
            // A first product, unmeasured: the tables and buffers are made there.
            multiply_on_transform_threads(product.get(), a.get(), b.get(), multiplier, threads);
            for (int r = 0; r < repeats; ++r) {
                const auto start = std::chrono::steady_clock::now();
                multiply_on_transform_threads(product.get(), a.get(), b.get(), multiplier, threads);
                times.push_back(
                    std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            }
            std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
            const double median = times[static_cast<std::size_t>(repeats / 2)];
            if (threads == 1)
                one = median;
            std::printf(" %u:%.0f(%.2f)", threads, median, median / one);
        }
        std::printf("\n");
    }
    gmp_randclear(random);
    return 0;
}
