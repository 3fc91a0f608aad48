// The reading of a number that C's atoi makes, for the core's two readers
// of typed numbers (the PLG reader's counts and indices, the Options
// dialog's steps), which differ only in what they do with a number too
// large for 32 bits: the file's is saturated, the user's refused.
#pragma once

#include <cstdint>

// isspace in the "C" locale, whatever locale the program runs in.
inline bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The value atoi reads at the start of text (C white space, an optional
// sign, the digits up to the first other character; 0 without digits),
// its magnitude held at 2^31 + 1 once it goes past 2^31, so that no text
// overflows it and every value outside int32_t still reads as outside.
inline int64_t read_atoi_digits(const char* text) {
    constexpr int64_t PAST_RANGE = (int64_t{1} << 31) + 1;
    const char* p = text;
    while (is_c_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9' && magnitude < PAST_RANGE; ++p) magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > PAST_RANGE) magnitude = PAST_RANGE;
    return negative ? -magnitude : magnitude;
}
