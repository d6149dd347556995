#pragma once

#include <string>

#include <gtest/gtest.h>

#include "fast_multiply.hpp"

// Suites run once for each way of multiplying: GMP's, as on a CPU without
// the transform, and the transform's where this build and CPU have it (on
// others its code would fault, and that half is skipped).
class EachMultiplier : public testing::TestWithParam<Multiplier> {
protected:
    void SetUp() override
    {
        if (GetParam() == Multiplier::transform && fastest_multiplier() != Multiplier::transform)
            GTEST_SKIP() << "this build or CPU has no transform";
    }
};

inline std::string multiplier_name(const testing::TestParamInfo<Multiplier>& way)
{
    return way.param == Multiplier::transform ? "Transform" : "Gmp";
}

inline const auto each_multiplier = testing::Values(Multiplier::gmp, Multiplier::transform);
