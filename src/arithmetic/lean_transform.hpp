#pragma once

#include <gmp.h>

// The whole product by FLINT's transform on the calling thread alone, in
// less scratch than FLINT's own: the longer operand's residues for every
// prime, and one run more for the other's residues, one prime at a time.
// FLINT's product holds both operands' residues for every prime at once;
// the largest products of a turn on one thread hold that beside its
// largest numbers.

// product = a * b, for operands that transform_pays, by one of FLINT's
// profiles that this code puts together. False, and product as it was,
// where no such profile holds the operands. product may be a or b. Call
// only on a CPU that runs the transform's code (x86-64-v3).
bool transform_lean_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b);
