// Outcodes, clipping and the one-pixel-per-row line drawer, with the frame's
// right column 600 and bottom row 400 that the clip window includes but the
// frame does not.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "render/solid_frame.h"
#include "render/wireframe_frame.h"
#include "render_support.h"
#include "sample_objects.h"

namespace {

using Points = std::set<std::pair<int32_t, int32_t>>;

Points set_pixels() {
    Points points;
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y)
        for (int32_t x = 0; x < FRAME_WIDTH; ++x)
            if (pixel(x, y) != 0) points.insert({x, y});
    return points;
}

class WireframeTest : public ::testing::Test {
protected:
    void SetUp() override { reset_frame(); }

    static void expect_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Points& expected) {
        reset_frame();
        draw_line(x0, y0, x1, y1, 255);
        EXPECT_EQ(set_pixels(), expected) << "draw_line(" << x0 << ", " << y0 << ", " << x1 << ", " << y1 << ")";
        for (const auto& p : expected) EXPECT_EQ(pixel(p.first, p.second), 255);
    }

    // The row table must come out of every call as it went in.
    static void expect_row_table_intact() {
        for (int32_t y = 0; y < FRAME_HEIGHT; ++y) ASSERT_EQ(g_frame_buffer.row_offsets[y], y * FRAME_WIDTH);
    }
};

TEST_F(WireframeTest, Outcodes) {
    struct Case {
        int32_t x, y;
        uint8_t code;
    };
    const Case cases[] = {
        {0, 0, 0},
        {600, 400, 0},
        {-1, 0, OUT_LEFT},
        {601, 0, OUT_RIGHT},
        {0, -1, OUT_ABOVE},
        {0, 401, OUT_BELOW},
        {-5, -5, OUT_LEFT | OUT_ABOVE},
        {700, 500, OUT_RIGHT | OUT_BELOW},
        {INT32_MIN, INT32_MAX, OUT_LEFT | OUT_BELOW},
    };
    for (const Case& c : cases) EXPECT_EQ(line_outcode(c.x, c.y), c.code) << c.x << ", " << c.y;
}

TEST_F(WireframeTest, HorizontalLinesLeaveOutTheRightEnd) {
    Points run;
    for (int32_t x = 10; x <= 19; ++x) run.insert({x, 50});
    expect_line(10, 50, 20, 50, run);
    expect_line(20, 50, 10, 50, run);
    expect_line(15, 15, 15, 15, {});
}

TEST_F(WireframeTest, VerticalLineLeavesOutTheLowerEnd) {
    Points column;
    for (int32_t y = 10; y <= 19; ++y) column.insert({100, y});
    expect_line(100, 10, 100, 20, column);
    expect_line(100, 20, 100, 10, column);
}

TEST_F(WireframeTest, SlopedLinesSetOnePixelPerRow) {
    Points diagonal, dots, back;
    for (int32_t i = 0; i < 10; ++i) {
        diagonal.insert({i, i});
        dots.insert({10 * i, i});
        back.insert({100 - 10 * i, i});
    }
    expect_line(0, 0, 10, 10, diagonal);
    expect_line(0, 0, 100, 10, dots);
    expect_line(100, 0, 0, 10, back);
    expect_line(0, 0, 5, 3, {{0, 0}, {1, 1}, {3, 2}});
    expect_line(5, 0, 0, 3, {{5, 0}, {3, 1}, {1, 2}});
}

TEST_F(WireframeTest, ClipMovesBothEndsToTheSides) {
    clip_line(-100, 50, 700, 250, 255);
    const Points pixels = set_pixels();
    EXPECT_EQ(pixels.size(), 150u);
    // The ends land on (0, 75) and (600, 225): one pixel per row from 75 to
    // 224, four columns apart.
    for (int32_t i = 0; i < 150; ++i) EXPECT_TRUE(pixels.count({4 * i, 75 + i})) << i;
}

TEST_F(WireframeTest, ClipOfAColumnThroughTheFrame) {
    clip_line(300, 450, 300, -50, 255);
    Points column;
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) column.insert({300, y});
    EXPECT_EQ(set_pixels(), column);
}

TEST_F(WireframeTest, LinesOutsideTheFrameDrawNothing) {
    clip_line(-10, 10, -50, 300, 255);    // both left
    clip_line(10, 450, 500, 410, 255);    // both below
    clip_line(-200, 300, 100, 700, 255);  // left to below, passing the corner
    clip_line(700, -10, 650, 500, 255);   // both right
    clip_line(-5, -5, 700, -1, 255);      // both above
    EXPECT_EQ(count_nonzero_pixels(), 0);
}

TEST_F(WireframeTest, ColumnSixHundredIsNeverDrawn) {
    // A vertical line on x = 600 is inside the clip window but outside the
    // frame; column 600 of a row would be column 0 of the next one, and for
    // row 399 one byte past the frame.
    clip_line(600, 0, 600, 400, 255);
    draw_line(600, 390, 600, 400, 255);
    EXPECT_EQ(count_nonzero_pixels(), 0);
    expect_row_table_intact();

    // A sloped line from (600, 0) draws its other rows, not the first.
    expect_line(600, 0, 590, 10,
                {{599, 1}, {598, 2}, {597, 3}, {596, 4}, {595, 5}, {594, 6}, {593, 7}, {592, 8}, {591, 9}});

    // Clipped to the right side at (600, 150): the rows 150..199 step two
    // columns left each; row 150 would be column 600, which is (0, 151).
    reset_frame();
    clip_line(700, 100, 500, 200, 255);
    Points expected;
    for (int32_t y = 151; y < 200; ++y) expected.insert({600 - 2 * (y - 150), y});
    EXPECT_EQ(set_pixels(), expected);
}

TEST_F(WireframeTest, RowFourHundredIsNeverDrawn) {
    clip_line(0, 400, 300, 400, 255);
    draw_line(0, 400, 599, 400, 255);
    EXPECT_EQ(count_nonzero_pixels(), 0);
    expect_row_table_intact();

    // A line clipped to the bottom stops on row 399.
    clip_line(100, 390, 100, 800, 255);
    Points column;
    for (int32_t y = 390; y < FRAME_HEIGHT; ++y) column.insert({100, y});
    EXPECT_EQ(set_pixels(), column);
}

TEST_F(WireframeTest, HorizontalClipAtTheRightDrawsUpToColumn599) {
    clip_line(700, 100, 500, 100, 255);
    Points run;
    for (int32_t x = 500; x < FRAME_WIDTH; ++x) run.insert({x, 100});
    EXPECT_EQ(set_pixels(), run);
}

TEST_F(WireframeTest, DrawLineKeepsInsideTheFrameForAnyEnds) {
    // draw_line is only handed clipped ends, but it stays inside the frame
    // even when it is not.
    draw_line(-1000, -1000, 5000, 5000, 255);
    draw_line(INT32_MIN, 5, INT32_MAX, 5, 255);
    draw_line(10, INT32_MIN, 20, INT32_MAX, 255);
    draw_line(0, 399, 600, 399, 255);
    expect_row_table_intact();
    EXPECT_EQ(pixel(0, 5), 255);
    EXPECT_EQ(pixel(599, 5), 255);
    EXPECT_EQ(pixel(599, 399), 255);
}

TEST_F(WireframeTest, WrappedClippingEndsAndStaysInside) {
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -70000, -1, 0, 300, 600, 601, 70000, INT32_MAX};
    for (int32_t x0 : values)
        for (int32_t y0 : values)
            for (int32_t x1 : values)
                for (int32_t y1 : values) clip_line(x0, y0, x1, y1, 255);
    expect_row_table_intact();
}

class WireframeFrameTest : public WireframeTest {
protected:
    void SetUp() override {
        reset_core_state();
        build_trig_tables();
        g_view.yaw = 0;
        g_view.pitch = 60;
        g_view.distance = 150;
        compute_view_transform();
    }
};

TEST_F(WireframeFrameTest, VisibleTriangleDrawsItsThreeEdges) {
    g_mesh.vertex_count = 3;
    g_mesh.vertices[0] = {0, -50, 0};
    g_mesh.vertices[1] = {0, 50, 0};
    g_mesh.vertices[2] = {0, 0, 100};
    g_mesh.triangles[0] = {0, 1, 2};
    g_mesh.triangle_count = g_mesh.drawn_triangle_count = 1;
    draw_wireframe_frame();
    project_vertices(false);
    const int32_t* sx = g_vertex_projection.screen_x;
    const int32_t* sy = g_vertex_projection.screen_y;
    const std::vector<uint8_t> frame(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS);
    reset_frame();
    clip_line(sx[0], sy[0], sx[1], sy[1], 255);
    clip_line(sx[1], sy[1], sx[2], sy[2], 255);
    clip_line(sx[2], sy[2], sx[0], sy[0], 255);
    EXPECT_EQ(std::memcmp(frame.data(), g_frame_buffer.pixels, FRAME_PIXELS), 0);
    EXPECT_GT(count_nonzero_pixels(), 100);
}

TEST_F(WireframeFrameTest, TriangleWithAVertexBehindTheViewerDrawsNoEdge) {
    g_mesh.vertex_count = 3;
    g_mesh.vertices[0] = {0, -50, 0};
    g_mesh.vertices[1] = {0, 50, 0};
    g_mesh.vertices[2] = {0, 0, 300};  // depth exactly 0
    g_mesh.triangles[0] = {0, 1, 2};
    g_mesh.triangle_count = g_mesh.drawn_triangle_count = 1;
    draw_wireframe_frame();
    EXPECT_EQ(count_nonzero_pixels(), 0);
}

TEST_F(WireframeFrameTest, BackFacesDrawNothing) {
    g_mesh.vertex_count = 3;
    g_mesh.vertices[0] = {0, -50, 0};
    g_mesh.vertices[1] = {0, 50, 0};
    g_mesh.vertices[2] = {0, 0, 100};
    g_mesh.triangles[0] = {0, 1, 2};
    g_mesh.face_normals[0] = {0, 0, 1};  // facing 75
    g_mesh.triangle_count = g_mesh.drawn_triangle_count = 1;
    draw_wireframe_frame();
    EXPECT_EQ(count_nonzero_pixels(), 0);
}

TEST_F(WireframeFrameTest, LeavesTheDepthKeysAlone) {
    g_mesh.vertex_count = 1;
    g_vertex_projection.depth_key[0] = 4242;
    draw_wireframe_frame();
    EXPECT_EQ(g_vertex_projection.depth_key[0], 4242);
}

}  // namespace

namespace {

// The wireframe frame as the plain rule states it: every edge of every
// visible triangle through clip_line, shared edges twice.
std::vector<uint8_t> plain_wireframe() {
    reset_frame();
    project_vertices(false);
    const int32_t* sx = g_vertex_projection.screen_x;
    const int32_t* sy = g_vertex_projection.screen_y;
    for (int32_t t = 0; t < g_mesh.drawn_triangle_count; ++t) {
        if (!triangle_visible(t)) continue;
        const Triangle& tri = g_mesh.triangles[t];
        clip_line(sx[tri.first], sy[tri.first], sx[tri.second], sy[tri.second], 255);
        clip_line(sx[tri.second], sy[tri.second], sx[tri.third], sy[tri.third], 255);
        clip_line(sx[tri.third], sy[tri.third], sx[tri.first], sy[tri.first], 255);
    }
    return std::vector<uint8_t>(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS);
}

std::vector<uint8_t> wireframe_frame() {
    reset_frame();
    draw_wireframe_frame();
    return std::vector<uint8_t>(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS);
}

// Three triangles on one edge, a triangle repeated, one wound the other
// way: edges with no single twin.
std::string odd_edges_plg() {
    return "odd 6 5\n"
           "0 0 0\n"
           "100 0 0\n"
           "50 80 0\n"
           "50 -80 0\n"
           "50 0 80\n"
           "50 0 -80\n"
           "1 3 0 1 2\n"
           "1 3 1 0 3\n"
           "1 3 0 1 4\n"
           "1 3 0 1 4\n"
           "1 3 2 1 5\n";
}

TEST(WireframeSharedEdgesTest, SameFrameAsDrawingEveryEdge) {
    fill_texture_with_tiles();
    const std::string objects[] = {cube_plg(), octahedron_plg(), ring_plg(), odd_edges_plg()};
    for (const std::string& object : objects) {
        ASSERT_EQ(load_object_text(object), 0);
        const int32_t initial = g_view.distance;
        const int32_t distances[] = {initial, initial / 3, initial * 4};
        for (int32_t distance : distances) {
            for (int32_t yaw = -360; yaw < 360; yaw += 73) {
                for (int32_t pitch = -90; pitch <= 270; pitch += 45) {
                    g_view.yaw = yaw;
                    g_view.pitch = pitch;
                    g_view.distance = distance;
                    compute_view_transform();
                    const std::vector<uint8_t> expected = plain_wireframe();
                    ASSERT_EQ(wireframe_frame(), expected) << "yaw " << yaw << " pitch " << pitch << " distance "
                                                           << distance << " object " << object.substr(0, 10);
                }
            }
        }
    }
}

TEST(WireframeSharedEdgesTest, ChangedTrianglesAreNoticed) {
    ASSERT_EQ(load_object_text(ring_plg()), 0);
    compute_view_transform();
    ASSERT_EQ(wireframe_frame(), plain_wireframe());
    // Same count, different triangles: every other one turned round and
    // some moved to other vertices.
    for (int32_t t = 0; t < g_mesh.drawn_triangle_count; t += 2)
        std::swap(g_mesh.triangles[t].second, g_mesh.triangles[t].third);
    for (int32_t t = 1; t < g_mesh.drawn_triangle_count; t += 7)
        g_mesh.triangles[t].first = (g_mesh.triangles[t].first + 5) % g_mesh.vertex_count;
    ASSERT_EQ(wireframe_frame(), plain_wireframe());
    // Fewer triangles.
    g_mesh.drawn_triangle_count /= 2;
    ASSERT_EQ(wireframe_frame(), plain_wireframe());
}

}  // namespace
