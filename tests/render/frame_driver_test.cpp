// draw_frame: nothing while no object is loaded; otherwise one presented
// frame that depends on the view alone, with the frame buffer left cleared.
#include <gtest/gtest.h>

#include <vector>

#include "platform/offscreen/offscreen.h"
#include "render/frame_driver.h"
#include "render_support.h"
#include "sample_objects.h"

namespace {

class FrameDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_core_state();
        fill_texture_with_tiles();
        // A palette in which every index has its own colour, so the target
        // shows every difference in the indices.
        for (int32_t i = 0; i < 256; ++i) g_palette_rgb32[i] = 0xFF000000u | (static_cast<uint32_t>(i) * 0x010203u);
    }

    static std::vector<uint32_t> presented() {
        const DrawingTarget* target = offscreen_target(offscreen_window());
        std::vector<uint32_t> image;
        for (int32_t y = 0; y < target->height; ++y)
            image.insert(image.end(), target->pixels + y * target->stride,
                         target->pixels + y * target->stride + target->width);
        return image;
    }

    static void clear_target() {
        const DrawingTarget* target = offscreen_target(offscreen_window());
        for (int32_t y = 0; y < target->height; ++y)
            for (int32_t x = 0; x < target->width; ++x) target->pixels[y * target->stride + x] = 0x12345678u;
    }
};

TEST_F(FrameDriverTest, NothingHappensWhileNoObjectIsLoaded) {
    ASSERT_EQ(load_object_text(cube_plg()), 0);
    g_view.object_loaded = 0;
    clear_target();
    g_frame_buffer.pixels[1234] = 99;
    draw_frame(offscreen_window());
    EXPECT_EQ(g_frame_buffer.pixels[1234], 99);
    EXPECT_EQ(count_nonzero_pixels(), 1);
    for (uint32_t p : presented()) ASSERT_EQ(p, 0x12345678u);
}

TEST_F(FrameDriverTest, PresentsTheRenderedFrameAndLeavesTheBufferClear) {
    ASSERT_EQ(load_object_text(cube_plg()), 0);
    render_frame();
    std::vector<uint32_t> expected;
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) expected.push_back(g_palette_rgb32[g_frame_buffer.pixels[i]]);
    reset_frame();
    draw_frame(offscreen_window());
    EXPECT_EQ(count_nonzero_pixels(), 0);
    EXPECT_EQ(presented(), expected);
}

TEST_F(FrameDriverTest, TwoCallsWithTheSameViewPresentTheSameImage) {
    ASSERT_EQ(load_object_text(octahedron_plg()), 0);
    g_view.yaw = 33;
    g_view.pitch = 71;
    draw_frame(offscreen_window());
    const std::vector<uint32_t> first = presented();
    clear_target();
    draw_frame(offscreen_window());
    EXPECT_EQ(presented(), first);
}

TEST_F(FrameDriverTest, SolidFrameAfterAWireframeFrameIsTheSame) {
    ASSERT_EQ(load_object_text(octahedron_plg()), 0);
    draw_frame(offscreen_window());
    const std::vector<uint32_t> solid = presented();
    g_view.wireframe = 1;
    draw_frame(offscreen_window());
    const std::vector<uint32_t> wireframe = presented();
    EXPECT_NE(wireframe, solid);
    g_view.wireframe = 0;
    draw_frame(offscreen_window());
    EXPECT_EQ(presented(), solid);
}

TEST_F(FrameDriverTest, WireframeFrameUsesColour255Only) {
    ASSERT_EQ(load_object_text(cube_plg()), 0);
    g_view.wireframe = 1;
    render_frame();
    int32_t lit = 0;
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) {
        const uint8_t p = g_frame_buffer.pixels[i];
        ASSERT_TRUE(p == 0 || p == 255) << i;
        lit += p == 255;
    }
    EXPECT_GT(lit, 200);
}

TEST_F(FrameDriverTest, EveryAngleAndSmallDistanceStaysInside) {
    // A sweep of views, the object partly behind the viewer at the small
    // distances: only checks that nothing outside the frame is touched
    // (the sanitizer build catches the reads) and the row table survives.
    ASSERT_EQ(load_object_text(octahedron_plg()), 0);
    const int32_t distances[] = {-300, 0, 1, 60, 200, 100000};
    for (int32_t distance : distances) {
        for (int32_t angle = -720; angle < 720; angle += 45) {
            g_view.yaw = angle;
            g_view.pitch = -angle / 3;
            g_view.distance = distance;
            g_view.wireframe = static_cast<uint8_t>((angle / 45) & 1);
            draw_frame(offscreen_window());
        }
    }
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) ASSERT_EQ(g_frame_buffer.row_offsets[y], y * FRAME_WIDTH);
    EXPECT_EQ(count_nonzero_pixels(), 0);
}

}  // namespace
