#pragma once

#include "computation.hpp"
#include "decimal_limbs.hpp"
#include "turn_control.hpp"

// n! / 10^factorial_trailing_zeros(n) formed in base 10^19, so that its
// digits need no conversion: the products of the primes' runs in binary up
// to a few thousand bits each, converted by GMP, then every product above
// them, and the chain of their powers, in base 10^19 (decimal_limbs.hpp),
// on the computation's threads, with its checkpoints. Its work is counted
// in `progress`: a quarter for the factors, the rest for their chain.
DecimalLimbs decimal_factorial_without_zeros(unsigned long n, const Computation& work, ProgressRange progress = {});
