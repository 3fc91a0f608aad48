// The mouse wheel: whole notches of 120 are SPACE (towards the screen) and
// V presses with the current zoom step, parts of a notch are kept, and each
// turn that completes a notch draws one frame.
#include <vector>

#include "resources/resources.h"
#include "tests/shell/shell_fixture.h"

namespace {

class WheelTest : public OpenCubeTest {
protected:
    void wheel(int32_t delta) { send(MSG_MOUSE_WHEEL, static_cast<uintptr_t>(static_cast<uint32_t>(delta))); }
};

struct WheelCase {
    const char* name;
    std::vector<int32_t> deltas;
    int32_t distance;
    int frames;
};

class WheelTurnTest : public WheelTest, public ::testing::WithParamInterface<WheelCase> {};

TEST_P(WheelTurnTest, MovesByWholeNotchesAndKeepsTheRest) {
    const WheelCase& c = GetParam();
    for (const int32_t delta : c.deltas) wheel(delta);
    EXPECT_EQ(g_view.distance, c.distance) << c.name;
    EXPECT_EQ(frames_since_setup(), c.frames) << c.name;
    EXPECT_EQ(g_view.yaw, 0) << c.name;
    EXPECT_EQ(g_view.pitch, 60) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Turns, WheelTurnTest,
                         ::testing::Values(WheelCase{"one notch towards the screen", {120}, 372, 1},
                                           WheelCase{"one notch away", {-120}, 378, 1},
                                           WheelCase{"three notches in one turn, one frame", {360}, 366, 1},
                                           WheelCase{"thirds of a notch add up", {40, 40, 40}, 372, 1},
                                           WheelCase{"less than a notch moves nothing", {40, 40}, 375, 0},
                                           WheelCase{"the rest stays for the next turn", {90, 90, 60}, 369, 2},
                                           WheelCase{"turning back takes the rest back", {100, -100, 119}, 375, 0},
                                           WheelCase{"a notch and a half, then half back", {180, -60}, 372, 1},
                                           WheelCase{"away, parts and whole", {-50, -50, -140}, 381, 1},
                                           // 17 895 697 notches, the distance keeping its low 32 bits
                                           WheelCase{"the largest turn", {INT32_MAX}, -53686716, 1},
                                           WheelCase{"the largest turn away", {INT32_MIN}, 53687466, 1},
                                           WheelCase{"zero", {0}, 375, 0}));

TEST_F(WheelTest, ANotchDrawsTheFrameOfTheKeyItStandsFor) {
    key(KEY_SPACE);
    key(KEY_SPACE);
    key(KEY_V);
    const ViewState by_keys = g_view;
    const std::vector<uint8_t> frame_by_keys = scripted_last_frame_indices();
    g_view.distance = 375;
    wheel(240);
    wheel(-120);
    expect_same_view(by_keys, g_view);
    EXPECT_EQ(scripted_last_frame_indices(), frame_by_keys);
}

TEST_F(WheelTest, UsesTheZoomStepOfTheMoment) {
    g_view.step_zoom = 50;
    wheel(240);
    EXPECT_EQ(g_view.distance, 275);
}

TEST_F(WheelTest, ReadsTheDeltaFromTheLow32BitsOfWparam) {
    // A backend may widen a negative delta with its sign or without.
    send(MSG_MOUSE_WHEEL, static_cast<uintptr_t>(intptr_t{-120}));
    EXPECT_EQ(g_view.distance, 378);
    send(MSG_MOUSE_WHEEL, static_cast<uintptr_t>(uint32_t{0xFFFFFF88u}));
    EXPECT_EQ(g_view.distance, 381);
}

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

TEST_F(WheelBeforeOpenTest, ChangesNothingVisibleLikeTheKeys) {
    send(MSG_MOUSE_WHEEL, 120);
    EXPECT_EQ(g_view.distance, 0);
    EXPECT_EQ(scripted_present_count(), 0);
}

}  // namespace
