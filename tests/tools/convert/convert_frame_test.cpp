// Converted models drawn the way `glint render` draws them (the viewer's
// own open steps, display start-up and frame): the first frame shows the
// outside of a closed model, and a simplified model covers about the same
// part of the screen as the model it came from.
#include <gtest/gtest.h>

#include <cstring>

#include "display/display_surface.h"
#include "model/mesh.h"
#include "render/frame_driver.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "tests/tools/convert/convert_fixtures.h"
#include "tools/glint/frames/render_session.h"
#include "view/view_state.h"

namespace convert_test {
namespace {

// One stored block holding the 32-byte header, a grey ramp of colours and
// a texture of colour 5: every filled pixel comes out as entry 15, the
// background stays 0.
void write_env_map(const std::string& path) {
    std::string image(32 + 768 + 65536, '\0');
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) image[32 + 3 * i + c] = static_cast<char>(i);
    }
    std::memset(image.data() + 800, 5, 65536);
    const int32_t stored = -static_cast<int32_t>(image.size());
    const int32_t end = 0;
    std::string file(reinterpret_cast<const char*>(&stored), 4);
    file += image;
    file.append(reinterpret_cast<const char*>(&end), 4);
    write_text(path, file);
}

struct FirstFrame {
    int32_t triangles = 0;
    std::vector<int32_t> drawn;  // triangles the frame's visibility test admits
    int32_t covered_pixels = 0;
    Point viewer{0, 0, 0};
    std::vector<uint8_t> pixels;
};

// Opens the object as `glint render` does and draws its first frame (from
// `distance` instead of the first one when one is given).
FirstFrame first_frame(const ScratchFolder& scratch, const std::string& plg, int32_t distance = 0) {
    FirstFrame frame;
    write_env_map(scratch.file("env.map"));
    FILE* quiet = std::fopen("/dev/null", "w");
    const int status = open_viewer_object("convert-test", plg.c_str(), scratch.file("env.map").c_str(), quiet);
    std::fclose(quiet);
    EXPECT_EQ(status, 0);
    if (status != 0) return frame;
    if (distance != 0) g_view.distance = distance;
    render_frame();
    frame.triangles = g_mesh.triangle_count;
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        if (triangle_visible(t)) frame.drawn.push_back(t);
    }
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) frame.covered_pixels += g_frame_buffer.pixels[i] != 0;
    frame.pixels.assign(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS);
    frame.viewer = {double(g_view_transform.viewer_x), double(g_view_transform.viewer_y),
                    double(g_view_transform.viewer_z)};
    return frame;
}

// Whether triangle t of a convex model centred on the origin turns its
// outside towards the eye: its face normal, made to point away from the
// centre, leans towards the viewer. This is geometry alone; the winding
// decides only which way the viewer's normal points.
bool outside_faces_the_eye(const FirstFrame& frame, int32_t t) {
    const Vector3& n = g_mesh.face_normals[t];
    const Vector3& c = g_mesh.centroids[t];
    const Point g{double(c.x), double(c.y), double(c.z)};
    Point outward{double(n.x), double(n.y), double(n.z)};
    if (dot(outward, g) < 0) outward = {-outward[0], -outward[1], -outward[2]};
    return dot(outward, minus(frame.viewer, g)) > 0;
}

int32_t drawn_facing_the_eye(const FirstFrame& frame) {
    int32_t facing = 0;
    for (int32_t t : frame.drawn) facing += outside_faces_the_eye(frame, t);
    return facing;
}

int32_t all_facing_the_eye(const FirstFrame& frame) {
    int32_t facing = 0;
    for (int32_t t = 0; t < frame.triangles; ++t) facing += outside_faces_the_eye(frame, t);
    return facing;
}

std::string convert(const ScratchFolder& scratch, const std::string& model, const std::string& plg,
                    std::initializer_list<std::string> options = {}) {
    std::vector<std::string> arguments = {"convert", model, "-o", plg};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string command = shell_quoted(GLINT_EXE);
    for (const std::string& argument : arguments) command += " " + shell_quoted(argument);
    command += " >" + shell_quoted(scratch.file("out")) + " 2>&1";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << read_text(scratch.file("out"));
    return read_text(scratch.file("out"));
}

TEST(ConvertFrame, ACubeShowsTheSideThatFacesTheEye) {
    ScratchFolder scratch;
    write_obj(scratch.file("cube.obj"), {cube_shape()});
    // Extent 500 keeps the facing values of its big triangles exact. From
    // the first view's direction at 750 the eye stands at (649, 0, 375):
    // beyond the +x side only (the first view itself stands farther off,
    // where the whole cube is in the frame, and sees its top too).
    convert(scratch, scratch.file("cube.obj"), scratch.file("cube.plg"), {"--extent", "500"});
    const FirstFrame frame = first_frame(scratch, scratch.file("cube.plg"), 750);
    ASSERT_EQ(frame.triangles, 12);
    ASSERT_EQ(frame.drawn.size(), 2u);
    for (int32_t t : frame.drawn) {
        const Triangle& tri = g_mesh.triangles[t];
        for (int32_t i : {tri.first, tri.second, tri.third}) EXPECT_EQ(g_mesh.vertices[i].x, 500);
    }
    EXPECT_GT(frame.covered_pixels, 0);
}

TEST(ConvertFrame, AClosedSphereShowsItsOutside) {
    ScratchFolder scratch;
    write_obj(scratch.file("sphere.obj"), {sphere_shape(24, 12)});
    convert(scratch, scratch.file("sphere.obj"), scratch.file("sphere.plg"));
    const FirstFrame frame = first_frame(scratch, scratch.file("sphere.plg"));
    ASSERT_EQ(frame.triangles, 24 * 2 + 24 * 2 * 10);
    // From 3/2 of its radius the eye sees the cap where cos > 2/3, a sixth
    // of the sphere; every drawn triangle lies on that cap.
    EXPECT_GT(frame.drawn.size(), frame.triangles * 0.1);
    EXPECT_LT(frame.drawn.size(), frame.triangles * 0.3);
    EXPECT_EQ(drawn_facing_the_eye(frame), static_cast<int32_t>(frame.drawn.size()));
    EXPECT_EQ(all_facing_the_eye(frame), static_cast<int32_t>(frame.drawn.size()));
    EXPECT_GT(frame.covered_pixels, 10000);
}

// Each polygon as a fan of triangles, so that turning the faces round
// keeps the same triangles (a quad turned round would be split along its
// other diagonal).
SourceShape triangulated(SourceShape shape) {
    std::vector<Face> triangles;
    for (const Face& face : shape.faces) {
        for (size_t k = 1; k + 1 < face.size(); ++k) triangles.push_back({face[0], face[k], face[k + 1]});
    }
    shape.faces = triangles;
    return shape;
}

// A closed model wound inside out shows its outside all the same: its
// frames are the outward model's, pixel for pixel, and the summary says
// what was turned. A mirroring node keeps the outside (ConvertCommand).
TEST(ConvertFrame, AClosedShellWoundInsideOutGivesTheFramesOfTheOutwardOne) {
    struct Case {
        const char* label;
        SourceShape shape;
    };
    const std::vector<Case> cases = {{"cube", triangulated(cube_shape())}, {"sphere", sphere_shape(24, 12)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder scratch;
        write_obj(scratch.file("outward.obj"), {c.shape});
        write_obj(scratch.file("inward.obj"), {turned_inside_out(c.shape)});
        const std::string outward_report = convert(scratch, scratch.file("outward.obj"), scratch.file("outward.plg"));
        const std::string inward_report = convert(scratch, scratch.file("inward.obj"), scratch.file("inward.plg"));
        EXPECT_EQ(outward_report.find("turned"), std::string::npos) << outward_report;
        EXPECT_NE(inward_report.find("turned 1 closed shell outward"), std::string::npos) << inward_report;
        const FirstFrame outward = first_frame(scratch, scratch.file("outward.plg"));
        const FirstFrame inward = first_frame(scratch, scratch.file("inward.plg"));
        ASSERT_GT(outward.covered_pixels, 0);
        EXPECT_EQ(inward.drawn, outward.drawn);
        EXPECT_TRUE(inward.pixels == outward.pixels);
    }
}

TEST(ConvertFrame, AnOpenSurfaceWoundInsideOutIsLeftAsItsFileSays) {
    // A bowl (the sphere without its lower cap) has no inside to go by:
    // its winding comes from the file, so the outside of the sphere above
    // is the converter's doing and not an accident.
    SourceShape bowl = sphere_shape(24, 12);
    bowl.faces.resize(bowl.faces.size() - 24);
    ScratchFolder scratch;
    write_obj(scratch.file("inside.obj"), {turned_inside_out(bowl)});
    const std::string report = convert(scratch, scratch.file("inside.obj"), scratch.file("inside.plg"));
    EXPECT_EQ(report.find("turned"), std::string::npos) << report;
    const FirstFrame frame = first_frame(scratch, scratch.file("inside.plg"));
    ASSERT_FALSE(frame.drawn.empty());
    EXPECT_EQ(drawn_facing_the_eye(frame), 0);
}

TEST(ConvertFrame, AHundredThousandTrianglesFitAndCoverTheSameScreen) {
    ScratchFolder scratch;
    // 250 x 200 quads: 100000 triangles, 50000 vertices.
    write_binary_stl(scratch.file("dense.stl"), torus_shape(250, 200));
    const std::string report = convert(scratch, scratch.file("dense.stl"), scratch.file("dense.plg"));
    EXPECT_NE(report.find("50000 vertices, 100000 triangles"), std::string::npos) << report;
    EXPECT_NE(report.find("simplified to fit 15000 vertices and 15000 triangles"), std::string::npos) << report;
    const FirstFrame dense = first_frame(scratch, scratch.file("dense.plg"));
    EXPECT_LE(g_mesh.vertex_count, MAX_VERTICES);
    EXPECT_LE(dense.triangles, MAX_TRIANGLES);
    EXPECT_GT(dense.triangles, 14000) << "the budget is used, not thrown away";

    // The same torus made coarse enough to need no simplification.
    write_binary_stl(scratch.file("coarse.stl"), torus_shape(100, 60));
    convert(scratch, scratch.file("coarse.stl"), scratch.file("coarse.plg"));
    const FirstFrame coarse = first_frame(scratch, scratch.file("coarse.plg"));
    ASSERT_EQ(coarse.triangles, 12000);
    ASSERT_GT(coarse.covered_pixels, 20000);
    EXPECT_NEAR(dense.covered_pixels, coarse.covered_pixels, coarse.covered_pixels * 0.02);
}

}  // namespace
}  // namespace convert_test
