// The framing rule: the nearest distance from which every vertex is in
// front of the eye and the margin inside the frame, at the view's own yaw
// and pitch; the frame drawn from there keeps a border of background on
// every side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "render/frame_driver.h"
#include "render/framing.h"
#include "render_support.h"
#include "sample_objects.h"

namespace {

// A flat square plate (seen from both sides) and a long thin bar: shapes whose framing depends
// most on the direction they are seen from.
std::string plate_plg() {
    return "plate 4 2\n"
           "-300 0 -300\n"
           "300 0 -300\n"
           "300 0 300\n"
           "-300 0 300\n"
           "1 4 0 1 2 3\n"
           "1 4 3 2 1 0\n";
}

std::string bar_plg() {
    return "bar 8 6\n"
           "-600 -20 -20\n600 -20 -20\n600 20 -20\n-600 20 -20\n"
           "-600 -20 20\n600 -20 20\n600 20 20\n-600 20 20\n"
           "1 4 0 1 2 3\n1 4 7 6 5 4\n1 4 4 5 1 0\n1 4 5 6 2 1\n1 4 6 7 3 2\n1 4 7 4 0 3\n";
}

struct FramedView {
    int32_t yaw, pitch;
};

// The frame's covered box; first > last when nothing is drawn.
struct Cover {
    int32_t left = FRAME_WIDTH, right = -1, top = FRAME_HEIGHT, bottom = -1;
};

Cover covered_box() {
    Cover c;
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
        for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
            if (pixel(x, y) == 0) continue;
            c.left = std::min(c.left, x), c.right = std::max(c.right, x);
            c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
        }
    }
    return c;
}

class FramingTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_core_state();
        fill_texture_with_tiles();
    }
};

TEST_F(FramingTest, TheNearestWholeDistanceLeavesABorderOnEverySide) {
    const std::string objects[] = {cube_plg(), octahedron_plg(), ring_plg(), plate_plg(), bar_plg()};
    const FramedView views[] = {{0, 60}, {45, 30}, {-120, 100}, {90, 0}, {200, -45}, {-360, 360}, {7, 120}};
    for (const std::string& object : objects) {
        for (const FramedView& view : views) {
            for (const uint8_t wireframe : {0, 1}) {
                SCOPED_TRACE(object.substr(0, object.find(' ')) + " at yaw " + std::to_string(view.yaw) + ", pitch " +
                             std::to_string(view.pitch) + (wireframe ? ", wireframe" : ""));
                reset_frame();
                ASSERT_EQ(load_object_text(object), 0);
                g_view.wireframe = wireframe;
                g_view.yaw = view.yaw;
                g_view.pitch = view.pitch;
                const ViewState before = g_view;
                const int32_t distance = framing_distance();
                EXPECT_EQ(g_view.distance, before.distance) << "the rule only answers";
                EXPECT_EQ(g_view.yaw, before.yaw);
                EXPECT_EQ(g_view.pitch, before.pitch);
                EXPECT_EQ(g_view.step_zoom, before.step_zoom);
                ASSERT_TRUE(object_inside_frame(distance));
                EXPECT_FALSE(object_inside_frame(distance - 1)) << "one nearer is already cut off";
                g_view.distance = distance;
                render_frame();
                const Cover c = covered_box();
                ASSERT_LE(c.left, c.right) << "something is drawn";
                EXPECT_GE(c.left, FRAMING_MARGIN);
                EXPECT_GE(c.top, FRAMING_MARGIN);
                EXPECT_LT(c.right, FRAME_WIDTH - FRAMING_MARGIN);
                EXPECT_LT(c.bottom, FRAME_HEIGHT - FRAMING_MARGIN);
            }
        }
    }
}

// The border is a twentieth of the frame's height, 20 of its 400 pixels,
// on the sides as at the top and bottom (a twentieth of the width would
// leave 30 at the sides and shrink every framed object): at the framing
// distance the object comes that close to the edge on its tightest side.
TEST_F(FramingTest, TheTightestBorderIsATwentiethOfTheHeight) {
    ASSERT_EQ(FRAME_HEIGHT, 400);
    const FramedView views[] = {{0, 60}, {45, 30}, {90, 0}, {200, -45}};
    for (const std::string& object : {cube_plg(), octahedron_plg(), plate_plg(), bar_plg()}) {
        for (const FramedView& view : views) {
            SCOPED_TRACE(object.substr(0, object.find(' ')) + " at yaw " + std::to_string(view.yaw) + ", pitch " +
                         std::to_string(view.pitch));
            reset_frame();
            ASSERT_EQ(load_object_text(object), 0);
            g_view.yaw = view.yaw;
            g_view.pitch = view.pitch;
            g_view.distance = framing_distance();
            render_frame();
            const Cover c = covered_box();
            ASSERT_LE(c.left, c.right) << "something is drawn";
            const int32_t tightest = std::min({c.left, c.top, FRAME_WIDTH - 1 - c.right, FRAME_HEIGHT - 1 - c.bottom});
            EXPECT_GE(tightest, 20);
            EXPECT_LE(tightest, 22);
        }
    }
}

// Every distance nearer than the one found cuts the object off or puts
// part of it behind the eye, counted one by one.
TEST_F(FramingTest, NoNearerDistanceShowsTheObjectWhole) {
    for (const std::string& object : {cube_plg(), octahedron_plg(), bar_plg()}) {
        ASSERT_EQ(load_object_text(object), 0);
        g_view.yaw = 30;
        g_view.pitch = 75;
        const int32_t distance = framing_distance();
        for (int32_t nearer = -10; nearer < distance; ++nearer) {
            ASSERT_FALSE(object_inside_frame(nearer)) << nearer << " of " << distance;
        }
        for (int32_t farther = distance; farther < distance + 2000; farther += 7) {
            ASSERT_TRUE(object_inside_frame(farther)) << farther;
        }
    }
}

// The framing of the first view is the frame File / Open draws from that
// distance: the rule works through the frame's own projection.
TEST_F(FramingTest, AtTheFramingDistanceTheFrameIsTheFrameOfThatDistance) {
    ASSERT_EQ(load_object_text(ring_plg()), 0);
    const int32_t distance = framing_distance();
    g_view.distance = distance;
    render_frame();
    const std::vector<uint8_t> framed(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS);
    reset_frame();
    ASSERT_EQ(load_object_text(ring_plg()), 0);
    g_view.distance = 5000;
    object_inside_frame(distance);  // leaves the projection of `distance` behind
    g_view.distance = distance;
    render_frame();
    EXPECT_EQ(std::vector<uint8_t>(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS), framed);
}

struct Unframed {
    const char* name;
    std::string plg;
    int32_t expected;  // -1: the current distance
};

// Nothing to frame, or nothing a 32-bit frame can show exactly: the view
// stays where it is; an object too large for any exact distance to show it
// whole gets the farthest exact one.
TEST_F(FramingTest, ObjectsWithoutAnExactFramingKeepTheirDistanceOrGoAsFarAsIsExact) {
    const Unframed cases[] = {
        {"no vertices", "empty 0 0\n", -1},
        {"a coordinate beyond 8191 once centred", "far 3 1\n-8192 0 0\n8192 0 0\n0 10 0\n1 3 0 1 2\n", -1},
        {"a cube of 16382",
         "big 8 6\n-8191 -8191 -8191\n8191 -8191 -8191\n8191 8191 -8191\n-8191 8191 -8191\n"
         "-8191 -8191 8191\n8191 -8191 8191\n8191 8191 8191\n-8191 8191 8191\n"
         "1 4 0 1 2 3\n1 4 7 6 5 4\n1 4 4 5 1 0\n1 4 5 6 2 1\n1 4 6 7 3 2\n1 4 7 4 0 3\n",
         26754 - 8191},
    };
    for (const Unframed& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(load_object_text(c.plg), 0);
        g_view.distance = 4321;
        EXPECT_EQ(framing_distance(), c.expected < 0 ? 4321 : c.expected);
        EXPECT_EQ(g_view.distance, 4321);
    }
}

}  // namespace
