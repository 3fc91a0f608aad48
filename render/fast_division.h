// Integer division through the floating-point divider, for the per-triangle
// and per-vertex divisions of the frame. The integer divider takes tens of
// cycles per division and hardly overlaps one division with the next; the
// double-precision one overlaps several, which matters with a dozen
// divisions per triangle.
//
// The result is exactly that of "/" (truncation toward zero) for every pair
// of 32-bit operands: a and b convert to double exactly, and the rounded
// quotient is within |a / b| * 2^-53 of the true one, which for |a| < 2^53
// is less than 1 / |b|, the least distance from a true quotient that is not
// an integer to the nearest integer. So rounding never carries the quotient
// across an integer, and truncating the rounded quotient gives the truncated
// true quotient. The one quotient outside the 32-bit range, INT32_MIN / -1,
// converts to 0x80000000 (the processor's "indefinite integer"), which is
// INT32_MIN: the same low 32 bits that div_trunc gives.
#pragma once

#include <emmintrin.h>

#include <cstdint>

// a / b truncated toward zero; b must not be 0.
inline int32_t divide_truncating(int32_t a, int32_t b) {
    return _mm_cvttsd_si32(_mm_set_sd(static_cast<double>(a) / static_cast<double>(b)));
}
