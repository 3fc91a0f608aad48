/*
 * Checks the integer helpers at the edges of int32_t, where plain C++ arithmetic would overflow or
 * be undefined. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/arith.h"
#include "base/atoi_digits.h"

namespace {

// INT32_MIN / -1 would be 2147483648, which does not fit and traps on some processors; the
// expected answer wraps to INT32_MIN with remainder 0.
TEST(DivTrunc, TruncatesTowardZeroAndDoesNotTrapOnMinOverMinusOne) {
    EXPECT_EQ(div_trunc(-5, 2), -2);
    EXPECT_EQ(div_trunc(5, 2), 2);
    EXPECT_EQ(div_trunc(-10, 3), -3);
    EXPECT_EQ(div_trunc(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(div_trunc(7, -1), -7);
    EXPECT_EQ(rem_trunc(INT32_MIN, -1), 0);
    EXPECT_EQ(rem_trunc(-7, 2), -1);
}

// With 16 fraction bits, -1 stands for -1/65536, so its floor is -1, not 0; -65537 lies just below
// -1 and gives -2.
TEST(FixedIntPart, IsTheFloorOfTheValue) {
    EXPECT_EQ(fixed_int_part(3 * 65536 + 65535), 3);
    EXPECT_EQ(fixed_int_part(-1), -1);
    EXPECT_EQ(fixed_int_part(-65536), -1);
    EXPECT_EQ(fixed_int_part(-65537), -2);
    EXPECT_EQ(fixed_int_part(INT32_MIN), -32768);
}

// The range applies after truncation, so 2147483647.9 is accepted.
TEST(CheckedTrunc, TruncatesTowardZeroWithinRange) {
    int32_t out = 0;
    ASSERT_TRUE(checked_trunc_to_int32(2.9, &out));
    EXPECT_EQ(out, 2);
    ASSERT_TRUE(checked_trunc_to_int32(-2.9, &out));
    EXPECT_EQ(out, -2);
    ASSERT_TRUE(checked_trunc_to_int32(2147483647.9, &out));
    EXPECT_EQ(out, INT32_MAX);
    ASSERT_TRUE(checked_trunc_to_int32(-2147483648.9, &out));
    EXPECT_EQ(out, INT32_MIN);
}

// On refusal the output must stay untouched, which the preset 12345 reveals.
TEST(CheckedTrunc, RefusesNanInfinityAndOutOfRange) {
    const double refused[] = {std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              2147483648.0,
                              -2147483649.0,
                              1e300};
    for (double value : refused) {
        int32_t out = 12345;
        EXPECT_FALSE(checked_trunc_to_int32(value, &out)) << value;
        EXPECT_EQ(out, 12345);
    }
}

// Sums past either end continue from the other, as 32-bit two's complement does.
TEST(LowBits, SumsAndDifferencesWrapAtTheEdges) {
    EXPECT_EQ(add_low_32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(add_low_32(INT32_MIN, -1), INT32_MAX);
    EXPECT_EQ(subtract_low_32(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(subtract_low_32(0, INT32_MIN), INT32_MIN);
    EXPECT_EQ(add_low_32(-5, 3), -2);
}

// Both readers of typed numbers decide by this value whether the text is
// inside int32_t: its edges must read exactly, and anything past them as
// past, however many digits follow.
TEST(AtoiDigits, ReadsAsAtoiAndKeepsWhatIsPastTheRangeOutside) {
    struct Case {
        const char* text;
        int64_t value;
    };
    // 2147483649, the first magnitude outside int32_t with either sign; longer numbers stop here
    // instead of overflowing int64_t.
    constexpr int64_t PAST = (int64_t{1} << 31) + 1;
    const Case cases[] = {
        {" \t\n+12x", 12},
        {"-7", -7},
        {"", 0},
        {"x12", 0},
        {"- 5", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", 2147483648},
        {"-2147483648", INT32_MIN},
        {"-2147483649", -PAST},
        {"99999999999999999999999", PAST},
        {"-99999999999999999999999", -PAST},
    };
    for (const Case& c : cases) EXPECT_EQ(read_atoi_digits(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
