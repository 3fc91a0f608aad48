// Whole frames of small objects, compared index for index with frames kept
// in goldens/ as indexed PNGs. A missing or different frame fails; the frame
// actually drawn is then written next to the expected one as
// NAME.actual.png. GLINT_UPDATE_GOLDENS=1 writes the frames as the new
// goldens instead: look at every one before committing it.
//
// How each golden was checked by eye (viewed whole and zoomed with
// ImageMagick, wireframes laid over the solid frame of the same view):
// - cube_initial: the cube at its own initial view (distance 150 for an
//   extent of 100), so near that its top and +x faces fill the frame; flat
//   tiles of the texture, seams only along the faces' edges.
// - cube_far: the same view from distance 600: the top face above the +x
//   face, a cube's outline in perspective, tiles running straight across
//   each triangle and continuing across the shared edges.
// - cube_wireframe: yaw 40, pitch 75, distance 600: the top face seen
//   almost edge-on as dotted flat edges, the two side faces with the
//   diagonals of their split quads, the steep edges connected, the lower
//   ends left out; no hidden edge.
// - octahedron: yaw -30, pitch 110 (from below), distance 500: four faces,
//   tiles bending only at the edges.
// - octahedron_near and octahedron_wireframe_clipped: the same view from
//   distance 130, reaching past every side of the frame; laid over each
//   other, every change of the tiles' direction lies on a drawn edge, and
//   both are cut cleanly at the frame's sides with nothing wrapped from
//   column 600 into column 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render/frame_driver.h"
#include "render_support.h"
#include "sample_objects.h"
#include "tests/support/png_files.h"

namespace {

// A palette for looking at the goldens: black background, white lines and
// well separated colours for the texture's tiles (10 to 73).
std::vector<uint8_t> viewing_palette() {
    std::vector<uint8_t> rgb(768);
    for (int32_t i = 0; i < 256; ++i) {
        rgb[3 * i] = static_cast<uint8_t>((i * 67) % 256);
        rgb[3 * i + 1] = static_cast<uint8_t>((i * 151 + 40) % 256);
        rgb[3 * i + 2] = static_cast<uint8_t>((i * 29 + 90) % 256);
    }
    rgb[0] = rgb[1] = rgb[2] = 0;
    rgb[765] = rgb[766] = rgb[767] = 255;
    return rgb;
}

struct GoldenCase {
    const char* name;
    std::string (*object)();
    int32_t yaw, pitch, distance;  // distance 0: the initial one
    bool wireframe;
};

const GoldenCase CASES[] = {
    {"cube_initial", cube_plg, 0, 60, 0, false},
    {"cube_far", cube_plg, 0, 60, 600, false},
    {"cube_wireframe", cube_plg, 40, 75, 600, true},
    {"octahedron", octahedron_plg, -30, 110, 500, false},
    {"octahedron_near", octahedron_plg, -30, 110, 130, false},
    {"octahedron_wireframe_clipped", octahedron_plg, -30, 110, 130, true},
};

class GoldenFrameTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenFrameTest, MatchesTheFrameKeptInGoldens) {
    const GoldenCase& c = GetParam();
    reset_core_state();
    fill_texture_with_tiles();
    ASSERT_EQ(load_object_text(c.object()), 0);
    g_view.yaw = c.yaw;
    g_view.pitch = c.pitch;
    if (c.distance != 0) g_view.distance = c.distance;
    g_view.wireframe = c.wireframe ? 1 : 0;
    render_frame();

    const std::string base = std::string(GLINT_SOURCE_DIR) + "/tests/render/goldens/" + c.name;
    const std::vector<uint8_t> palette = viewing_palette();
    std::string error;
    const char* update = std::getenv("GLINT_UPDATE_GOLDENS");
    if (update != nullptr && std::string(update) == "1") {
        ASSERT_TRUE(save_indexed_png((base + ".png").c_str(), g_frame_buffer.pixels, FRAME_WIDTH, FRAME_HEIGHT,
                                     palette.data(), &error))
            << error;
        GTEST_SKIP() << "wrote " << base << ".png";
    }

    std::vector<uint8_t> expected, expected_palette;
    int32_t width = 0, height = 0;
    const bool read = read_indexed_png((base + ".png").c_str(), &expected, &width, &height, &expected_palette, &error);
    int32_t differing = -1;
    if (read && width == FRAME_WIDTH && height == FRAME_HEIGHT) {
        differing = 0;
        for (int32_t i = 0; i < FRAME_PIXELS; ++i) differing += expected[i] != g_frame_buffer.pixels[i];
    }
    if (differing != 0) {
        save_indexed_png((base + ".actual.png").c_str(), g_frame_buffer.pixels, FRAME_WIDTH, FRAME_HEIGHT,
                         palette.data(), &error);
    }
    ASSERT_TRUE(read) << "missing golden " << base << ".png: " << error;
    ASSERT_EQ(width, FRAME_WIDTH);
    ASSERT_EQ(height, FRAME_HEIGHT);
    EXPECT_EQ(differing, 0) << "pixels differ from " << base << ".png; the frame drawn is in " << base << ".actual.png";
}

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Frames, GoldenFrameTest, ::testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
