// Whether the tests run under AddressSanitizer: it reserves terabytes of
// address space up front (so address-space limits cannot be set), replaces
// the allocator and slows long loops, and tests leave out or scale down what
// cannot work there. GCC says so with __SANITIZE_ADDRESS__, clang through
// __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define GLINT_TESTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINT_TESTS_SANITIZED 1
#endif
#endif
#ifndef GLINT_TESTS_SANITIZED
#define GLINT_TESTS_SANITIZED 0
#endif

inline constexpr bool SANITIZED = GLINT_TESTS_SANITIZED != 0;
