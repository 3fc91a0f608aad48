// The left-button drag: angles recomputed from the anchor of the last press.
#include "tests/shell/shell_fixture.h"

namespace {

// cube250.plg open: yaw 0, pitch 60, drag fields untouched (all zero).
class DragTest : public ShellTest {
protected:
    // The expected pitches below count from 60, so another start value stops the test here, before
    // its body runs. The frame count is taken last, to leave out the frame of the open.
    void SetUp() override {
        ShellTest::SetUp();
        open_object(fixture_path("cube250.plg"));
        ASSERT_EQ(g_view.pitch, 60);
        frames_before_ = scripted_present_count();
    }
    int frames_since_setup() const { return scripted_present_count() - frames_before_; }
    int frames_before_ = 0;
};

// A pointer position and the angles it must give after a press at (300, 200) with yaw 0 and pitch
// 60.
struct MoveCase {
    uint16_t x, y;
    int32_t yaw, pitch;
};

class DragMoveTest : public DragTest, public ::testing::WithParamInterface<MoveCase> {};

// Each angle is the anchor's angle plus a third of the distance from the pointer back to the
// anchor, the fraction dropped towards zero. For (599, 399) yaw is (300 - 599) / 3 = -99 and pitch
// is 60 + (200 - 399) / 3 = -6. Moving right or down therefore lowers the angles.
TEST_P(DragMoveTest, AMoveAfterAPressTurnsFromTheAnchorAndDrawsOneFrame) {
    const MoveCase c = GetParam();
    press(300, 200);
    EXPECT_EQ(g_view.dragging, 1);
    EXPECT_EQ(frames_since_setup(), 0);  // a press draws nothing
    move(c.x, c.y);
    EXPECT_EQ(g_view.yaw, c.yaw);
    EXPECT_EQ(g_view.pitch, c.pitch);
    EXPECT_EQ(frames_since_setup(), 1);
}

INSTANTIATE_TEST_SUITE_P(FromThreeHundredTwoHundred, DragMoveTest,
                         ::testing::Values(MoveCase{303, 197, -1, 61}, MoveCase{301, 200, 0, 60},  // -1 / 3 is 0
                                           MoveCase{302, 198, 0, 60}, MoveCase{297, 203, 1, 59},
                                           MoveCase{0, 0, 100, 126}, MoveCase{599, 399, -99, -6},
                                           MoveCase{300, 200, 0, 60}));

// The last move alone decides the result. Adding up the three moves would give yaw 3 + 6 - 1 = 8
// instead of -1. The moves in between still draw their frames.
TEST_F(DragTest, MovesAreNotAccumulated) {
    press(300, 200);
    move(290, 190);
    move(280, 180);
    move(303, 197);
    EXPECT_EQ(g_view.yaw, -1);
    EXPECT_EQ(g_view.pitch, 61);
    EXPECT_EQ(frames_since_setup(), 3);
}

// A release computes the angles without asking whether a drag is on. The anchor is zero in its
// angles as well, so pitch is 0 + (0 - 200) / 3 = -66 and the 60 of the open is lost.
TEST_F(DragTest, AReleaseWithoutAnyPressUsesTheAllZeroAnchor) {
    release(300, 200);
    EXPECT_EQ(g_view.yaw, -100);
    EXPECT_EQ(g_view.pitch, -66);
    EXPECT_EQ(g_view.dragging, 0);
    EXPECT_EQ(frames_since_setup(), 1);
}

// The first release leaves the anchor as it was, so the second one measures from (300, 200) again:
// (300 - 306) / 3 = -2. Each release draws a frame.
TEST_F(DragTest, AReleaseWithoutANewPressUsesTheLastPress) {
    press(300, 200);
    release(303, 197);
    EXPECT_EQ(g_view.yaw, -1);
    EXPECT_EQ(g_view.pitch, 61);
    release(306, 194);
    EXPECT_EQ(g_view.yaw, -2);
    EXPECT_EQ(g_view.pitch, 62);
    EXPECT_EQ(frames_since_setup(), 2);
}

// Unlike a release, a move is ignored while the dragging flag is 0.
TEST_F(DragTest, MovesWithoutAPressDoNothing) {
    move(303, 197);
    move(0, 0);
    EXPECT_EQ(g_view.yaw, 0);
    EXPECT_EQ(g_view.pitch, 60);
    EXPECT_EQ(frames_since_setup(), 0);
}

TEST_F(DragTest, AfterTheReleaseMovesDoNothing) {
    press(300, 200);
    release(303, 197);
    // Were the drag still on, this move would give yaw -10 and pitch 70.
    move(330, 170);
    EXPECT_EQ(g_view.yaw, -1);
    EXPECT_EQ(g_view.pitch, 61);
    EXPECT_EQ(frames_since_setup(), 1);
}

TEST_F(DragTest, AReleaseOutsideTheWindowLeavesTheDragGoing) {
    press(300, 200);
    move(303, 197);
    // the release happens outside the client area and never arrives
    move(309, 194);
    EXPECT_EQ(g_view.dragging, 1);
    EXPECT_EQ(g_view.yaw, -3);
    EXPECT_EQ(g_view.pitch, 62);
    EXPECT_EQ(frames_since_setup(), 2);
}

// Read as -1, the coordinates would give (0 + 1) / 3 = 0 and leave both angles where they were, so
// the large values tell the two readings apart.
TEST_F(DragTest, CoordinatesAreUnsignedSixteenBitNumbers) {
    press(0, 0);
    // 65535 must not be read as -1: (0 - 65535) / 3 is -21845, which the
    // angle rule brings back to -245; pitch 60 - 21845 becomes -185.
    release(65535, 65535);
    EXPECT_EQ(g_view.yaw, -245);
    EXPECT_EQ(g_view.pitch, -185);
}

// The press copies the current angles next to the position. The move then changes yaw by (10 - 13)
// / 3 = -1 from 100, and the unchanged y leaves pitch at -40.
TEST_F(DragTest, TheAnchorTakesTheAnglesOfThePress) {
    g_view.yaw = 100;
    g_view.pitch = -40;
    press(10, 20);
    EXPECT_EQ(g_view.anchor_x, 10);
    EXPECT_EQ(g_view.anchor_y, 20);
    EXPECT_EQ(g_view.anchor_yaw, 100);
    EXPECT_EQ(g_view.anchor_pitch, -40);
    move(13, 20);
    EXPECT_EQ(g_view.yaw, 99);
    EXPECT_EQ(g_view.pitch, -40);
}

using DragBeforeOpenTest = ShellTest;

// Without an object the pitch starts at 0 and not at 60, so the move gives 1. The fields follow
// the mouse as usual; drawing is what has to wait for an open.
TEST_F(DragBeforeOpenTest, DragsChangeTheAnglesButDrawNothing) {
    press(300, 200);
    move(303, 197);
    EXPECT_EQ(g_view.yaw, -1);
    EXPECT_EQ(g_view.pitch, 1);
    release(300, 200);
    EXPECT_EQ(scripted_present_count(), 0);
}

}  // namespace
