// 32-bit arithmetic helpers for the drawing core.
//
// The core is compiled with -fwrapv, so sums, products and left shifts of
// int32_t keep their low 32 bits and ">>" on a negative value is an arithmetic
// shift. What -fwrapv does not make defined is handled here: INT32_MIN / -1
// traps on x86, and converting an out-of-range float to an integer is
// undefined behaviour.
#pragma once

#include <cstdint>

// Integer division truncating toward zero, as "/" does, except that
// INT32_MIN / -1 gives INT32_MIN (the low 32 bits of the exact quotient)
// instead of trapping. The divisor must not be 0.
inline int32_t div_trunc(int32_t a, int32_t b) {
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

// Remainder to match div_trunc (sign of the dividend); 0 for a divisor of -1.
inline int32_t rem_trunc(int32_t a, int32_t b) {
    if (b == -1) return 0;
    return a % b;
}

// Sum and difference that keep their low 32 bits, as the view keeps every
// sum: a distance or a step may be anything the user typed. In unsigned
// arithmetic, so they are defined whatever the sanitizers check.
inline int32_t add_low_32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t subtract_low_32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Left shift that keeps the low 32 bits, defined for negative values too.
inline int32_t shl32(int32_t a, int n) { return static_cast<int32_t>(static_cast<uint32_t>(a) << n); }

// The integer part of a 16.16 value: its upper 16 bits read as a signed
// 16-bit number, which is floor(value / 65536).
inline int32_t fixed_int_part(int32_t v) { return v >> 16; }

// Truncates a floating-point value toward zero into *out. Returns false,
// leaving *out alone, when the value is NaN, infinite or outside the signed
// 32-bit range after truncation.
inline bool checked_trunc_to_int32(double value, int32_t* out) {
    // The comparisons are false for NaN, so NaN is refused as well.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}
