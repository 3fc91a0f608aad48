// Every object glint writes opens whole: the six samples and models of ten
// formats converted by glint convert, each opened as `glint render` opens
// it, show a border of background on all four sides of their first frame,
// as wide as the framing margin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "display/display_surface.h"
#include "model/plg_reader.h"
#include "render/frame_driver.h"
#include "render/framing.h"
#include "tests/tools/convert/convert_fixtures.h"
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

struct Model {
    const char* file;
    std::function<void(const std::string&)> write;
    std::vector<std::string> options;
};

// Shapes the first view cuts off most easily: a cube (the eye starts
// inside a cube's corners), tall, wide and flat ones, several apart.
TEST(FirstView, ConvertedModelsOfTenFormatsOpenWhole) {
    ScratchFolder scratch;
    const Model models[] = {
        {"cube.obj", [](const std::string& p) { write_obj(p, {cube_shape()}); }, {}},
        {"tower.stl",
         [](const std::string& p) {
             write_ascii_stl(p, {reshaped(cube_shape(), "tower", {0.3, 2, 0.3})});
         },
         {}},
        {"ball.stl", [](const std::string& p) { write_binary_stl(p, sphere_shape(24, 12)); }, {}},
        {"ring.ply", [](const std::string& p) { write_ply_file(p, torus_shape(32, 12), false); }, {}},
        {"bar.ply",
         [](const std::string& p) {
             write_ply_file(p, reshaped(cube_shape(), "bar", {3, 0.2, 0.2}), true);
         },
         {}},
        {"slab.off",
         [](const std::string& p) {
             write_off(p, reshaped(cube_shape(), "slab", {1, 0.05, 1}));
         },
         {}},
        {"tet.gltf",
         [](const std::string& p) {
             write_gltf(p, tetrahedron_shape("tet", {0, 0, 0}, 1), false);
         },
         {}},
        {"deep.glb",
         [](const std::string& p) {
             write_gltf(p, reshaped(cube_shape(), "deep", {0.5, 0.5, 3}), true);
         },
         {}},
        {"wedge.3ds",
         [](const std::string& p) {
             write_3ds(p, reshaped(tetrahedron_shape("wedge", {0, 0, 0}, 1), "wedge", {2, 1, 1}));
         },
         {}},
        {"pair.dae",
         [](const std::string& p) {
             SourceShape pair = reshaped(cube_shape(), "pair", {1, 1, 1}, {-3, 0, 0});
             const SourceShape other = reshaped(cube_shape(), "other", {1, 1, 1}, {3, 1, 2});
             for (const Face& f : other.faces) {
                 Face moved = f;
                 for (int& i : moved) i += 8;
                 pair.faces.push_back(moved);
             }
             pair.points.insert(pair.points.end(), other.points.begin(), other.points.end());
             write_collada(p, pair);
         },
         {}},
    };
    int32_t moved = 0;
    for (const Model& model : models) {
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
