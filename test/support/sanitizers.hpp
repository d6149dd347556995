#pragma once

// GCC defines __SANITIZE_ADDRESS__; clang answers __has_feature, which GCC's
// preprocessor cannot even parse unless it is defined.
#if defined(__SANITIZE_ADDRESS__)
#define FACTORIAL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FACTORIAL_TEST_ASAN 1
#endif
#endif

// AddressSanitizer's shadow memory hides the program's own use of memory.
constexpr bool address_sanitizer_on =
#ifdef FACTORIAL_TEST_ASAN
    true;
#else
    false;
#endif
