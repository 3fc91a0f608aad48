// Every key ends with its effect on the view and exactly one frame.
#include "tests/shell/shell_fixture.h"

namespace {

class KeysTest : public OpenCubeTest {};

// The view expected after a single key, counted from yaw 0, pitch 60, distance 375 and solid
// drawing. The name goes into the failure messages.
struct KeyCase {
    uint32_t key;
    const char* name;
    int32_t yaw, pitch, distance;
    uint8_t wireframe;
};

class KeyEffectTest : public KeysTest, public ::testing::WithParamInterface<KeyCase> {};

// All the fields a key can reach are compared, so a key that also changes something else fails.
// The step is included because keys use it but must not alter it.
TEST_P(KeyEffectTest, ChangesTheViewAndDrawsOneFrame) {
    const KeyCase c = GetParam();
    key(c.key);
    EXPECT_EQ(g_view.yaw, c.yaw) << c.name;
    EXPECT_EQ(g_view.pitch, c.pitch) << c.name;
    EXPECT_EQ(g_view.distance, c.distance) << c.name;
    EXPECT_EQ(g_view.wireframe, c.wireframe) << c.name;
    EXPECT_EQ(g_view.step_left_right, 2) << c.name;
    EXPECT_EQ(frames_since_setup(), 1) << c.name;
}

// The steps are 2 for the angles and 3 for the distance: Left and Up subtract, Right and Down add,
// Space goes from 375 to 372 and V to 378. Key codes are not characters, so 118 does not act as V
// although it is the code of a small v.
INSTANTIATE_TEST_SUITE_P(
    EveryKey, KeyEffectTest,
    ::testing::Values(KeyCase{KEY_SPACE, "space", 0, 60, 372, 0}, KeyCase{KEY_LEFT, "left", -2, 60, 375, 0},
                      KeyCase{KEY_UP, "up", 0, 58, 375, 0}, KeyCase{KEY_RIGHT, "right", 2, 60, 375, 0},
                      KeyCase{KEY_DOWN, "down", 0, 62, 375, 0}, KeyCase{KEY_V, "V", 0, 60, 378, 0},
                      KeyCase{KEY_W, "W", 0, 60, 375, 1},
                      // keys without a function still draw one frame
                      KeyCase{65, "A", 0, 60, 375, 0}, KeyCase{118, "lower-case v code", 0, 60, 375, 0},
                      KeyCase{112, "F1", 0, 60, 375, 0}, KeyCase{16, "shift", 0, 60, 375, 0},
                      KeyCase{0, "code 0", 0, 60, 375, 0}, KeyCase{0xFFFF, "code 65535", 0, 60, 375, 0}));

// One key press from a chosen start angle. The flag is_yaw says which of the two angles is set and
// checked.
struct WrapCase {
    int32_t start;
    uint32_t key;
    int32_t step;
    int32_t expected;
    bool is_yaw;
};

class WrapTest : public KeysTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, AnglesWrapAfterTheStep) {
    const WrapCase c = GetParam();
    // A reference, so that the start value and the final check use the same field of the view.
    int32_t& angle = c.is_yaw ? g_view.yaw : g_view.pitch;
    angle = c.start;
    // Both steps get the value, so the key finds it whichever axis it turns.
    g_view.step_left_right = c.step;
    g_view.step_up_down = c.step;
    key(c.key);
    EXPECT_EQ(angle, c.expected);
    EXPECT_EQ(frames_since_setup(), 1);
}

// 360 and -360 are allowed angles, and wrapping starts beyond them: 359 + 2 = 361 becomes 1, while
// 358 + 2 stays 360. One turn is removed first and a remainder is taken if that is not enough:
// 1000 becomes 640 and then 280, -725 becomes -365 and then -5. From 360 a step of 360 gives 720,
// which is back at 360 after one turn; a bare remainder would give 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(WrapCase{359, KEY_RIGHT, 2, 1, true}, WrapCase{-359, KEY_LEFT, 2, -1, true},
                      WrapCase{358, KEY_RIGHT, 2, 360, true}, WrapCase{-358, KEY_LEFT, 2, -360, true},
                      WrapCase{359, KEY_DOWN, 2, 1, false}, WrapCase{-359, KEY_UP, 2, -1, false},
                      // -3 turns the other way
                      WrapCase{0, KEY_RIGHT, -3, -3, true},
                      // steps beyond 360: wrapped once, then reduced keeping the sign
                      WrapCase{0, KEY_RIGHT, 1000, 280, true}, WrapCase{0, KEY_LEFT, 1000, -280, true},
                      WrapCase{360, KEY_DOWN, 360, 360, false}, WrapCase{0, KEY_UP, 725, -5, false}));

// The steps lie at the edges of 32 bits, where adding to an angle or negating the step can
// overflow: 0 - INT32_MIN does not fit. The angles are not reset between steps, so each round
// starts from what the last one left. Both ends of the range are allowed.
TEST_F(KeysTest, HugeStepsNeverLeaveTheAnglesOutsideTheTables) {
    for (const int32_t step : {INT32_MAX, INT32_MIN, INT32_MAX - 7, 123456789, -987654321}) {
        g_view.step_left_right = step;
        g_view.step_up_down = step;
        for (const uint32_t k : {KEY_RIGHT, KEY_RIGHT, KEY_LEFT, KEY_DOWN, KEY_UP, KEY_UP}) {
            key(k);
            ASSERT_GE(g_view.yaw, -360);
            ASSERT_LE(g_view.yaw, 360);
            ASSERT_GE(g_view.pitch, -360);
            ASSERT_LE(g_view.pitch, 360);
        }
    }
    // Five steps times six keys, one frame for each press.
    EXPECT_EQ(frames_since_setup(), 30);
}

// 375 - 200 - 200 gives -25, so zooming in may pass zero. At the upper end INT32_MAX + 1 wraps to
// INT32_MIN and is not held at the limit.
TEST_F(KeysTest, DistanceHasNoBoundsAndKeepsTheLow32Bits) {
    g_view.step_zoom = 200;
    key(KEY_SPACE);
    key(KEY_SPACE);
    EXPECT_EQ(g_view.distance, -25);
    g_view.distance = INT32_MAX;
    g_view.step_zoom = 1;
    key(KEY_V);
    EXPECT_EQ(g_view.distance, INT32_MIN);
}

TEST_F(KeysTest, EachWPressSwitchesTheModeOfTheFrameItDraws) {
    key(KEY_W);
    EXPECT_EQ(g_view.wireframe, 1);
    // Taken as a copy, so that the frame of the second W cannot replace it before the comparison.
    const std::vector<uint8_t> wire = scripted_last_frame_indices();
    key(KEY_W);
    EXPECT_EQ(g_view.wireframe, 0);
    const std::vector<uint8_t> solid = scripted_last_frame_indices();
    EXPECT_EQ(frames_since_setup(), 2);
    int wire_pixels = 0, solid_pixels = 0;
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) {
        // The two modes share no colour but the background 0: edges are drawn with 255, filled
        // faces with the texture's index plus 10. A mixed frame therefore fails in one of these
        // two checks.
        ASSERT_TRUE(wire[i] == 0 || wire[i] == 255) << "wireframe pixel " << i << " is " << int(wire[i]);
        ASSERT_TRUE(solid[i] == 0 || solid[i] == TEST_TEXEL + 10) << "solid pixel " << i << " is " << int(solid[i]);
        wire_pixels += wire[i] != 0;
        solid_pixels += solid[i] != 0;
    }
    EXPECT_GT(wire_pixels, 0);
    // Filled faces cover more pixels than their edges do. The check above it keeps an empty
    // wireframe from passing.
    EXPECT_GT(solid_pixels, wire_pixels);
}

using KeysBeforeOpenTest = ShellTest;

// Keys are handled before an open too, but Right and V add steps of 0 and leave their fields
// alone. W needs no step and switches the flag.
TEST_F(KeysBeforeOpenTest, KeysChangeTheFieldsButDrawNothing) {
    key(KEY_W);
    key(KEY_RIGHT);  // steps are still 0
    key(KEY_V);
    EXPECT_EQ(g_view.wireframe, 1);
    EXPECT_EQ(g_view.yaw, 0);
    EXPECT_EQ(g_view.distance, 0);
    EXPECT_EQ(scripted_present_count(), 0);
}

TEST_F(KeysBeforeOpenTest, WBeforeTheFirstOpenMakesTheFirstFrameAWireframe) {
    key(KEY_W);
    open_object(fixture_path("cube250.plg"));
    EXPECT_EQ(g_view.wireframe, 1);
    // The open has to have drawn exactly one frame, so that the pixels read below are those of the
    // first frame.
    ASSERT_EQ(scripted_present_count(), 1);
    const std::vector<uint8_t>& frame = scripted_last_frame_indices();
    int lit = 0;
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) {
        ASSERT_TRUE(frame[i] == 0 || frame[i] == 255) << "pixel " << i << " is " << int(frame[i]);
        lit += frame[i] == 255;
    }
    EXPECT_GT(lit, 0);
}

}  // namespace
