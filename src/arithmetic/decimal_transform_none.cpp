// A build without FLINT has no transform: no product reaches its steps,
// since decimal_transform_most_limbs() takes none.
#include "decimal_transform.hpp"

#include <stdexcept>

namespace {

[[noreturn]] void no_transform() { throw std::logic_error("sin transformada en esta compilación"); }

} // namespace

DecimalTransform decimal_transform(std::size_t /*a_limbs*/, std::size_t /*b_limbs*/) { no_transform(); }
std::size_t decimal_transform_most_limbs() { return 0; }
double* decimal_transform_buffer(std::size_t /*doubles*/) { no_transform(); }
void decimal_transform_release(double* /*buffer*/) {}
void decimal_transform_forward(double* /*run*/, const DecimalTransform& /*shape*/, unsigned /*prime*/,
                               const std::uint64_t* /*limbs*/, std::size_t /*size*/)
{
    no_transform();
}
void decimal_transform_back(double* /*a_run*/, const double* /*b_run*/, const DecimalTransform& /*shape*/,
                            unsigned /*prime*/)
{
    no_transform();
}
DecimalCarry decimal_transform_put_together(std::uint64_t* /*digits*/, const double* /*residues*/,
                                            const DecimalTransform& /*shape*/, std::size_t /*first*/,
                                            std::size_t /*end*/)
{
    no_transform();
}
