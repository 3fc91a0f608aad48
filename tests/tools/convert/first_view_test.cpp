// Every object glint writes opens whole: the six samples and models of ten
// formats converted by glint convert, each opened as `glint render` opens
// it, show a border of background on all four sides of their first frame,
// as wide as the framing margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "display/display_surface.h"
#include "model/plg_reader.h"
#include "render/frame_driver.h"
#include "render/framing.h"
#include "tests/tools/convert/convert_fixtures.h"
#include "tests/tools/convert/first_view_models.h"
#include "tests/tools/tool_support.h"
#include "tools/glint/frames/render_session.h"
#include "view/view_state.h"

namespace convert_test {
namespace {

struct Border {
    int32_t covered = 0;
    int32_t left = 0, right = 0, top = 0, bottom = 0;  // background rows and columns on each side
    bool moved = false;   // the file's extent is beyond the object's own reach from its centre
    int32_t farther = 0;  // how much farther than the framing distance the first view stands
};

// The first frame of the file as glint render draws it, measured.
Border first_frame_border(const ScratchFolder& scratch, const std::string& plg) {
    tool_support::write_fixture_env_map(scratch.file("env.map"));
    FILE* quiet = std::fopen("/dev/null", "w");
    const int status = open_viewer_object("first-view-test", plg.c_str(), scratch.file("env.map").c_str(), quiet);
    std::fclose(quiet);
    EXPECT_EQ(status, 0) << plg;
    Border border;
    if (status != 0) return border;
    EXPECT_EQ(g_view.yaw, 0);
    EXPECT_EQ(g_view.pitch, 60);
    EXPECT_EQ(g_view.distance, g_mesh.extent * 3 / 2);
    int32_t reach = 0;
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        const Vertex& v = g_mesh.vertices[i];
        reach = std::max({reach, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    }
    const bool moved = g_mesh.extent > reach + 1;
    const int32_t farther = g_view.distance - framing_distance();
    render_frame();
    int32_t left = FRAME_WIDTH, right = -1, top = FRAME_HEIGHT, bottom = -1;
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
        for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
            if (g_frame_buffer.pixels[y * FRAME_WIDTH + x] == 0) continue;
            ++border.covered;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    border = {border.covered, left, FRAME_WIDTH - 1 - right, top, FRAME_HEIGHT - 1 - bottom, moved, farther};
    present_to_offscreen();
    return border;
}

void expect_whole(const Border& border) {
    EXPECT_GT(border.covered, 2000) << "the object shows, not a speck";
    EXPECT_GE(border.left, FRAMING_MARGIN);
    EXPECT_GE(border.right, FRAMING_MARGIN);
    EXPECT_GE(border.top, FRAMING_MARGIN);
    EXPECT_GE(border.bottom, FRAMING_MARGIN);
}

TEST(FirstView, EverySampleOpensWhole) {
    ScratchFolder scratch;
    for (const char* name : {"torus15k.plg", "knot.plg", "sphere.plg", "vase.plg", "cube.plg", "several.plg"}) {
        SCOPED_TRACE(name);
        expect_whole(first_frame_border(scratch, tool_support::sample_object(name)));
    }
}

// The ten formats' models of first_view_models.h, converted by glint.
TEST(FirstView, ConvertedModelsOfTenFormatsOpenWhole) {
    ScratchFolder scratch;
    int32_t moved = 0;
    for (const FirstViewModel& model : first_view_models()) {
        SCOPED_TRACE(model.file);
        const std::string path = scratch.file(model.file);
        model.write(path);
        const std::string plg = path + ".plg";
        const RunResult run = run_glint(scratch, {"convert", path, "-o", plg});
        ASSERT_EQ(run.status, 0) << run.err;
        const Border border = first_frame_border(scratch, plg);
        expect_whole(border);
        // A model the first view of its own extent would cut off is moved
        // just far enough: its first view is the framing distance, or one
        // farther where two thirds of it is not a whole number.
        if (border.moved) {
            EXPECT_GE(border.farther, 0);
            EXPECT_LE(border.farther, 1);
        }
        moved += border.moved;
    }
    EXPECT_GE(moved, 5) << "most of these shapes need moving";
}

}  // namespace
}  // namespace convert_test
