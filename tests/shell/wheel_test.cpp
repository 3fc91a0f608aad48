// The mouse wheel: whole notches of 120 move nearer (towards the screen) by
// a tenth of the distance or farther by a ninth, never by less than the
// zoom step; parts of a notch are kept, and each turn that completes a
// notch draws one frame.
#include <vector>

#include "resources/resources.h"
#include "tests/shell/shell_fixture.h"

namespace {

class WheelTest : public OpenCubeTest {
protected:
    // Going through uint32_t keeps the upper half of a 64-bit wparam zero: -120 arrives as
    // 0xFFFFFF88, not sign-extended.
    void wheel(int32_t delta) { send(MSG_MOUSE_WHEEL, static_cast<uintptr_t>(static_cast<uint32_t>(delta))); }
};

struct WheelCase {
    const char* name;
    int32_t start;  // 0: the cube's first distance, 375
    int32_t step;   // 0: the cube's zoom step, 3
    std::vector<int32_t> deltas;
    int32_t distance;
    int frames;
};

class WheelTurnTest : public WheelTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelTurnTest, MovesByWholeNotchesAndKeepsTheRest) {
    const WheelCase& c = GetParam();
    if (c.start != 0) g_view.distance = c.start;
    if (c.step != 0) g_view.step_zoom = c.step;
    const int32_t step = g_view.step_zoom;
    for (const int32_t delta : c.deltas) wheel(delta);
    EXPECT_EQ(g_view.distance, c.distance) << c.name;
    EXPECT_EQ(frames_since_setup(), c.frames) << c.name;
    EXPECT_EQ(g_view.yaw, 0) << c.name;
    EXPECT_EQ(g_view.pitch, 60) << c.name;
    EXPECT_EQ(g_view.step_zoom, step) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Turns, WheelTurnTest,
    ::testing::Values(WheelCase{"one notch towards the screen: a tenth of 375", 0, 0, {120}, 338, 1},
                      WheelCase{"one notch away: a ninth of 375", 0, 0, {-120}, 416, 1},
                      WheelCase{"in and out again", 0, 0, {120, -120}, 375, 2},
                      WheelCase{"three notches in one turn, each from the last, one frame", 0, 0, {360}, 275, 1},
                      WheelCase{"thirds of a notch add up", 0, 0, {40, 40, 40}, 338, 1},
                      WheelCase{"less than a notch moves nothing", 0, 0, {40, 40}, 375, 0},
                      WheelCase{"the rest stays for the next turn", 0, 0, {90, 90, 60}, 305, 2},
                      WheelCase{"turning back takes the rest back", 0, 0, {100, -100, 119}, 375, 0},
                      WheelCase{"a notch and a half, then half back", 0, 0, {180, -60}, 338, 1},
                      WheelCase{"away, parts and whole", 0, 0, {-50, -50, -140}, 462, 1},
                      WheelCase{"near the centre the zoom step is the least move", 20, 0, {120, 120}, 14, 2},
                      WheelCase{"a large zoom step is the move", 0, 50, {240}, 275, 1},
                      WheelCase{"a negative step reverses the wheel as it does the keys", 0, -3, {120}, 416, 1},
                      WheelCase{"past the centre, nearer still is a tenth further", -100, 0, {120}, -110, 1},
                      // 17 895 697 notches: the distance stops at the ends of
                      // its range instead of wrapping round
                      WheelCase{"the largest turn", 0, 0, {INT32_MAX}, INT32_MIN, 1},
                      WheelCase{"the largest turn away", 0, 0, {INT32_MIN}, INT32_MAX, 1},
                      WheelCase{"away from the far end", INT32_MAX - 5, 0, {-120}, INT32_MAX, 1},
                      WheelCase{"zero", 0, 0, {0}, 375, 0}));

// A notch away lands where one notch in from there comes back to, at every
// distance; a notch in and one out again come back within one unit.
TEST_F(WheelTest, ANotchOutAndANotchInUndoEachOther) {
    for (int32_t start = 1; start <= 5000; ++start) {
        g_view.distance = start;
        wheel(-120);
        wheel(120);
        ASSERT_EQ(g_view.distance, start) << "out and in from " << start;
        wheel(120);
        wheel(-120);
        ASSERT_GE(g_view.distance, start) << "in and out from " << start;
        ASSERT_LE(g_view.distance, start + 1) << "in and out from " << start;
    }
}

TEST_F(WheelTest, ATurnDrawsTheFrameOfTheDistanceItReaches) {
    wheel(240);
    wheel(-120);
    const ViewState by_wheel = g_view;
    const std::vector<uint8_t> frame_by_wheel = scripted_last_frame_indices();
    ASSERT_EQ(by_wheel.distance, 338);
    g_view.distance = 338;
    key(0);  // a key without a function: one frame of the view as it is
    expect_same_view(by_wheel, g_view);
    EXPECT_EQ(scripted_last_frame_indices(), frame_by_wheel);
}

TEST_F(WheelTest, ReadsTheDeltaFromTheLow32BitsOfWparam) {
    // A backend may widen a negative delta with its sign or without.
    send(MSG_MOUSE_WHEEL, static_cast<uintptr_t>(intptr_t{-120}));
    EXPECT_EQ(g_view.distance, 416);
    send(MSG_MOUSE_WHEEL, static_cast<uintptr_t>(uint32_t{0xFFFFFF88u}));
    EXPECT_EQ(g_view.distance, 462);
}

// If MSG_CREATE kept the rest, the two turns would add up to 200, a whole notch, and the distance
// would be 372.
TEST_F(WheelTest, ANewWindowStartsWithNoPartOfANotch) {
    wheel(100);
    ASSERT_EQ(send(MSG_CREATE), 0);
    wheel(100);
    EXPECT_EQ(g_view.distance, 375);
    EXPECT_EQ(frames_since_setup(), 0);
}

// A part of a notch belongs to the object it was turned at: an open starts
// the new one from none, and a cancelled chooser opens nothing.
TEST_F(WheelTest, AnOpenClearsThePartOfANotch) {
    wheel(100);
    open_object(fixture_path("cube250.plg"));
    const ViewState opened = g_view;
    const int frames = scripted_present_count();
    wheel(100);
    expect_same_view(opened, g_view);
    EXPECT_EQ(scripted_present_count(), frames);
    wheel(20);  // the whole notch, counted from the open
    EXPECT_NE(g_view.distance, opened.distance);
}

TEST_F(WheelTest, ACancelledChooserKeepsThePartOfANotch) {
    wheel(100);
    scripted_queue_chooser_cancel();
    command(CMD_OPEN);
    wheel(20);
    EXPECT_NE(g_view.distance, 375);
    EXPECT_EQ(frames_since_setup(), 1);
}

using WheelBeforeOpenTest = ShellTest;

// The zoom step is still 0 here, so a notch cannot move the distance; the present count shows that
// no frame is drawn either.
TEST_F(WheelBeforeOpenTest, ChangesNothingVisibleLikeTheKeys) {
    send(MSG_MOUSE_WHEEL, 120);
    EXPECT_EQ(g_view.distance, 0);
    EXPECT_EQ(scripted_present_count(), 0);
}

}  // namespace
