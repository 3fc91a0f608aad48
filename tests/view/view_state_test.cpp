/*
 * Checks the two rules that bound a view angle. wrap_angle shifts an angle outside -360..360 by
 * 360 once, so a distant one stays outside, while keep_angle_in_range brings the rest inside as
 * well. Two tests compare tables of inputs and results; the other two sweep sums of angle and
 * step.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "view/view_state.h"

namespace {

struct AngleCase {
    int32_t in, out;
};

TEST(WrapAngle, CorrectsAtMostOnceInEachDirection) {
    // Both bounds belong to the range: 360 stays 360, while 361 becomes 1.
    const AngleCase cases[] = {
        {-361, -1},
        {361, 1},
        {-360, -360},
        {360, 360},
        {-721, -361},
        {900, 540},
        {0, 0},
        {359, 359},
        {-359, -359},
        {720, 360},
        {-720, -360},
        {INT32_MIN, INT32_MIN + 360},
        {INT32_MAX, INT32_MAX - 360},
    };
    for (const AngleCase& c : cases) EXPECT_EQ(wrap_angle(c.in), c.out) << c.in;
}

TEST(KeepAngleInRange, ReducesWhatOneCorrectionLeavesOutside) {
    // After the one correction, a value still outside is reduced by a remainder that keeps its
    // sign: -1085 becomes -725, then -5.
    const AngleCase cases[] = {
        {900, 180},
        {-1085, -5},
        {721, 1},
        {-721, -1},
        {360, 360},
        {-360, -360},
        {361, 1},
        {-361, -1},
        {45, 45},
        {1081, 1},
        {INT32_MAX, (INT32_MAX - 360) % 360},
        {INT32_MIN, (INT32_MIN + 360) % 360},
    };
    for (const AngleCase& c : cases) EXPECT_EQ(keep_angle_in_range(c.in), c.out) << c.in;
}

// However large the steps, repeated key presses never leave -360..360.
TEST(KeepAngleInRange, RepeatedLargeStepsStayInRange) {
    const int32_t steps[] = {1, 7, 359, 360, 361, 719, 1000, -1000, 100000, -2147483647};
    for (int32_t step : steps) {
        int32_t angle = 60;
        for (int press = 0; press < 2000; ++press) {
            angle = keep_angle_in_range(angle + step);
            ASSERT_GE(angle, -360) << step;
            ASSERT_LE(angle, 360) << step;
        }
    }
}

// Within -360..360, with steps up to 360, the reduction never changes what
// wrap_angle alone gives, so ordinary use sees exactly the original rule.
TEST(KeepAngleInRange, AgreesWithWrapAngleForOrdinarySteps) {
    // These sums stay within -720..720, where one correction is enough: 360 + 354 = 714 becomes
    // 354.
    for (int32_t angle = -360; angle <= 360; ++angle) {
        for (int32_t step = -360; step <= 360; step += 7) {
            ASSERT_EQ(keep_angle_in_range(angle + step), wrap_angle(angle + step)) << angle << " " << step;
        }
    }
}

}  // namespace
