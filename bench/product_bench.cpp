// One product of two numbers the size of n!'s halves, by the program's way
// (parallel_multiply on a pool of THREADS threads, each piece by the
// fastest multiplier this CPU has) and by GMP's mpn_mul on one thread, in
// turn, ROUNDS times. Prints each round's ratio, program to mpn_mul.
// Usage: product_bench LIMBS THREADS ROUNDS [SHORTER_LIMBS]
// With SHORTER_LIMBS, the second number has that many limbs: an unbalanced
// product, as the factorial's chain multiplies by each bit's primes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gmp.h>

#include "big_integer.hpp"
#include "factorial.hpp"
#include "failure.hpp"
#include "fast_multiply.hpp"
#include "parallel_multiply.hpp"

namespace {

template <typename Work> double seconds_of(const Work& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4 && argc != 5) {
        (void)std::fprintf(stderr, "usage: product_bench LIMBS THREADS ROUNDS [SHORTER_LIMBS]\n");
        return 2;
    }
    const auto limbs = static_cast<mp_size_t>(std::strtol(argv[1], nullptr, 10));
    const auto threads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    const auto rounds = static_cast<int>(std::strtol(argv[3], nullptr, 10));
    const mp_size_t shorter = argc == 5 ? static_cast<mp_size_t>(std::strtol(argv[4], nullptr, 10)) : limbs;
    install_multiply_memory_functions(checked_allocation());
    start_multiply_threads(most_threads - 1);
    gmp_randstate_t random;
    gmp_randinit_default(random);
    BigInteger a;
    BigInteger b;
    mpz_urandomb(a.get(), random, static_cast<mp_bitcnt_t>(limbs) * GMP_NUMB_BITS);
    mpz_urandomb(b.get(), random, static_cast<mp_bitcnt_t>(shorter) * GMP_NUMB_BITS);
    std::vector<mp_limb_t> gmp_product(mpz_size(a.get()) + mpz_size(b.get()));
    BigInteger product;
    const Computation work(threads, fastest_multiplier());
    const char* const way = work.multiplier() == Multiplier::transform ? "transform" : "gmp";
    // A first product of each, unmeasured: the transform's tables and
    // every buffer are made there.
    parallel_multiply(product.get(), a.get(), b.get(), threads, work);
    for (int round = 0; round < rounds; ++round) {
        const double gmp = seconds_of([&] {
            mpn_mul(gmp_product.data(), mpz_limbs_read(a.get()), static_cast<mp_size_t>(mpz_size(a.get())),
                    mpz_limbs_read(b.get()), static_cast<mp_size_t>(mpz_size(b.get())));
        });
        const double ours = seconds_of([&] { parallel_multiply(product.get(), a.get(), b.get(), threads, work); });
        std::printf("%ld limbs, %u threads (%s): %.4f s, mpn_mul %.4f s, ratio %.3f\n", static_cast<long>(limbs),
                    threads, way, ours, gmp, ours / gmp);
    }
    gmp_randclear(random);
    const auto size = static_cast<mp_size_t>(mpz_size(product.get()));
    if (mpn_cmp(mpz_limbs_read(product.get()), gmp_product.data(), size) != 0 ||
        (static_cast<std::size_t>(size) < gmp_product.size() && gmp_product.back() != 0)) {
        (void)std::fprintf(stderr, "product_bench: the product differs from mpn_mul's\n");
        return 1;
    }
    return 0;
}
