#include "toom_multiply.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "big_integer.hpp"
#include "fast_multiply.hpp"
#include "limb_run.hpp"

namespace {

// The finite points: 0, 1, -1, 2, -2, ...; the last point is infinity.
long finite_point(std::size_t i) { return i % 2 == 1 ? static_cast<long>(i / 2 + 1) : -static_cast<long>(i / 2); }

// Piece j of x's limbs, as a view.
mpz_srcptr piece(mpz_ptr view, mpz_srcptr x, std::size_t j, std::size_t piece_limbs)
{
    return limb_run(view, x, j * piece_limbs, piece_limbs);
}

// value = x's polynomial at `point`, by Horner's rule.
void evaluate(mpz_ptr value, mpz_srcptr x, unsigned parts, std::size_t piece_limbs, long point)
{
    mpz_t view;
    mpz_set(value, piece(view, x, parts - 1, piece_limbs));
    for (unsigned j = parts - 1; j-- > 0;) {
        mpz_mul_si(value, value, point);
        mpz_add(value, value, piece(view, x, j, piece_limbs));
    }
}

struct Operands {
    mpz_srcptr a;
    mpz_srcptr b;
    unsigned parts;
    std::size_t piece_limbs;
};

// values[i] = a(x_i) * b(x_i) for every point, side by side.
void multiply_at_points(std::vector<BigInteger>& values, const Operands& op, const Computation& work)
{
    fork_halves(work, 0, values.size(), [&](std::size_t i) {
        mpz_t a_view;
        mpz_t b_view;
        if (i + 1 == values.size()) { // infinity: the leading pieces
            const mpz_srcptr a_top = piece(a_view, op.a, op.parts - 1, op.piece_limbs);
            multiply(values[i].get(), a_top, op.a == op.b ? a_top : piece(b_view, op.b, op.parts - 1, op.piece_limbs),
                     work.multiplier(), work.scratch());
            return;
        }
        BigInteger a_value;
        BigInteger b_value;
        evaluate(a_value.get(), op.a, op.parts, op.piece_limbs, finite_point(i));
        if (op.a == op.b) { // a square: faster than a product
            multiply(values[i].get(), a_value.get(), a_value.get(), work.multiplier(), work.scratch());
            return;
        }
        evaluate(b_value.get(), op.b, op.parts, op.piece_limbs, finite_point(i));
        multiply(values[i].get(), a_value.get(), b_value.get(), work.multiplier(), work.scratch());
    });
}

// The coefficients c_0 .. c_{n-1} of the product polynomial from its values
// at the n - 1 finite points and infinity (values[n - 1] = c_{n-1}): the
// leading term taken off, Newton's divided differences, whose divisions are
// exact for a polynomial with integer coefficients at integer points, then
// the Newton form multiplied out. `values` becomes the coefficients.
void interpolate(std::vector<BigInteger>& values)
{
    const std::size_t n = values.size();
    const std::size_t m = n - 1; // finite points
    BigInteger power;
    for (std::size_t i = 0; i < m; ++i) {
        const long x = finite_point(i);
        mpz_ui_pow_ui(power.get(), static_cast<unsigned long>(x < 0 ? -x : x), static_cast<unsigned long>(m));
        if (x < 0 && m % 2 == 1)
            mpz_neg(power.get(), power.get());
        mpz_submul(values[i].get(), values[m].get(), power.get());
    }
    for (std::size_t j = 1; j < m; ++j) {
        for (std::size_t i = m - 1; i >= j; --i) {
            const long step = finite_point(i) - finite_point(i - j);
            mpz_sub(values[i].get(), values[i].get(), values[i - 1].get());
            mpz_divexact_ui(values[i].get(), values[i].get(), static_cast<unsigned long>(step < 0 ? -step : step));
            if (step < 0)
                mpz_neg(values[i].get(), values[i].get());
        }
    }
    // Newton's form c(x) = d_0 + (x - x_0)(d_1 + (x - x_1)(d_2 + ...)),
    // multiplied out from the inside; the coefficients go in a new vector.
    std::vector<BigInteger> coefficients(n);
    mpz_swap(coefficients[0].get(), values[m - 1].get());
    BigInteger scaled;
    for (std::size_t i = m - 1; i-- > 0;) {
        const long x = finite_point(i);
        const std::size_t degree = m - 2 - i; // of the polynomial so far
        for (std::size_t t = degree + 1; t > 0; --t) {
            mpz_mul_si(scaled.get(), coefficients[t].get(), x);
            mpz_sub(coefficients[t].get(), coefficients[t - 1].get(), scaled.get());
        }
        mpz_mul_si(coefficients[0].get(), coefficients[0].get(), -x);
        mpz_add(coefficients[0].get(), coefficients[0].get(), values[i].get());
    }
    mpz_swap(coefficients[m].get(), values[m].get());
    values.swap(coefficients);
}

} // namespace

void toom_multiply(mpz_ptr product, mpz_srcptr a, mpz_srcptr b, unsigned parts, const Computation& work)
{
    if (parts < 2 || parts > 8 || mpz_sgn(a) < 0 || mpz_sgn(b) < 0)
        throw std::logic_error("un producto de Toom-Cook pedido fuera de su alcance");
    const std::size_t longer = std::max(mpz_size(a), mpz_size(b));
    const Operands op{a, b, parts, (longer + parts - 1) / parts};
    const std::size_t points = 2 * std::size_t{parts} - 1U;
    std::vector<BigInteger> values(points);
    multiply_at_points(values, op, work);
    interpolate(values);
    // The sum of c_j * 2^(j * piece): every c_j is a sum of products of
    // pieces, so it is never negative; one that is means a fault.
    const std::size_t total = mpz_size(a) + mpz_size(b) + 1;
    mp_limb_t* limbs = mpz_limbs_write(product, static_cast<mp_size_t>(total));
    std::fill(limbs, limbs + total, mp_limb_t{0});
    for (std::size_t j = 0; j < values.size(); ++j) {
        const mpz_srcptr c = values[j].get();
        const std::size_t offset = j * op.piece_limbs;
        const std::size_t size = mpz_size(c);
        if (mpz_sgn(c) < 0 || (size > 0 && offset + size > total))
            throw std::logic_error("un coeficiente de Toom-Cook fuera de su rango");
        if (size > 0)
            mpn_add(limbs + offset, limbs + offset, static_cast<mp_size_t>(total - offset), mpz_limbs_read(c),
                    static_cast<mp_size_t>(size));
    }
    std::size_t size = total;
    while (size > 0 && limbs[size - 1] == 0)
        --size;
    mpz_limbs_finish(product, static_cast<mp_size_t>(size));
}
