// The program readies its products in main and its turns
// (install_multiply_memory_functions, start_multiply_threads); the tests'
// main is GoogleTest's, so this readies them once for all the tests, with
// FLINT's threads where the transform runs.
#include <gtest/gtest.h>

#include "factorial.hpp"
#include "failure.hpp"
#include "fast_multiply.hpp"

namespace {

class MultiplyEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        install_multiply_memory_functions(checked_allocation());
        start_multiply_threads(most_threads - 1);
    }
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new MultiplyEnvironment);

} // namespace
