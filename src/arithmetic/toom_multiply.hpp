#pragma once

#include <gmp.h>

#include "computation.hpp"

// product = a * b for a, b >= 0 of like sizes, by Toom-Cook: each operand
// cut into `parts` pieces (2 to 8), read as polynomials, evaluated at
// 2 * parts - 1 points whose products are formed on the pool's threads, and
// the product's coefficients interpolated from them. 2 * parts - 1 products
// of a piece's size do the work that parts^2 do when the pieces are simply
// paired. `product` must not be `a` or `b`.
void toom_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, unsigned parts, const Computation& work);
