#pragma once

#include <string>

// The exact decimal digits of n!.
std::string factorial_decimal(unsigned long n);
