#pragma once

#include <algorithm>
#include <cstddef>

#include <gmp.h>

// Limbs [from, from + count) of x >= 0 as a number that shares x's limbs,
// set up in `view`: read only, nothing copied, so the pieces of a cut-up
// product cost no memory of their own. Past x's end it is 0.
inline mpz_srcptr limb_run(mpz_ptr view, mpz_srcptr x, std::size_t from, std::size_t count)
{
    const std::size_t size = mpz_size(x);
    const mp_limb_t* limbs = mpz_limbs_read(x);
    from = std::min(from, size);
    count = std::min(count, size - from);
    while (count > 0 && limbs[from + count - 1] == 0)
        --count;
    // Even an empty view must point at a readable limb.
    return mpz_roinit_n(view, count > 0 ? limbs + from : limbs, static_cast<mp_size_t>(count));
}
