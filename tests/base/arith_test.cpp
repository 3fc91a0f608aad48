/*
 * Checks the edges of the integer and fixed-point helpers: division and remainder at INT32_MIN,
 * flooring of 16.16 values, and conversion from double, which reports success by its return value
 * and gives the number through a pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/arith.h"

namespace {

TEST(DivTrunc, TruncatesTowardZeroAndDoesNotTrapOnMinOverMinusOne) {
    EXPECT_EQ(div_trunc(-5, 2), -2);
    EXPECT_EQ(div_trunc(5, 2), 2);
    EXPECT_EQ(div_trunc(-10, 3), -3);
    // The true quotient, 2147483648, does not fit in int32_t; the result wraps to INT32_MIN with
    // remainder 0.
    EXPECT_EQ(div_trunc(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(div_trunc(7, -1), -7);
    EXPECT_EQ(rem_trunc(INT32_MIN, -1), 0);
    EXPECT_EQ(rem_trunc(-7, 2), -1);
}

TEST(FixedIntPart, IsTheFloorOfTheValue) {
    EXPECT_EQ(fixed_int_part(3 * 65536 + 65535), 3);
    // The value is -1/65536, whose floor is -1; truncation would give 0.
    EXPECT_EQ(fixed_int_part(-1), -1);
    EXPECT_EQ(fixed_int_part(-65536), -1);
    EXPECT_EQ(fixed_int_part(-65537), -2);
    EXPECT_EQ(fixed_int_part(INT32_MIN), -32768);
}

TEST(CheckedTrunc, TruncatesTowardZeroWithinRange) {
    int32_t out = 0;
    ASSERT_TRUE(checked_trunc_to_int32(2.9, &out));
    EXPECT_EQ(out, 2);
    ASSERT_TRUE(checked_trunc_to_int32(-2.9, &out));
    EXPECT_EQ(out, -2);
    // The range is judged after truncation, so 2147483647.9 still fits.
    ASSERT_TRUE(checked_trunc_to_int32(2147483647.9, &out));
    EXPECT_EQ(out, INT32_MAX);
    ASSERT_TRUE(checked_trunc_to_int32(-2147483648.9, &out));
    EXPECT_EQ(out, INT32_MIN);
}

TEST(CheckedTrunc, RefusesNanInfinityAndOutOfRange) {
    const double refused[] = {std::nan(""),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              2147483648.0,
                              -2147483649.0,
                              1e300};
    for (double value : refused) {
        // A marker value shows that a refusal leaves the output unwritten.
        int32_t out = 12345;
        EXPECT_FALSE(checked_trunc_to_int32(value, &out)) << value;
        EXPECT_EQ(out, 12345);
    }
}

}  // namespace
