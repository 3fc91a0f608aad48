// Culling, the draw list with its keys, the far-to-near order with its tie
// rule, and what the solid frame paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

#include "render/draw_order.h"
#include "render/rasteriser.h"
#include "render/solid_frame.h"
#include "render_support.h"
#include "sample_objects.h"

namespace {

class SolidFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_core_state();
        fill_texture_with_columns();
        build_trig_tables();
        // The initial view of an object of extent 100: the viewer stands at
        // (128, 0, 75).
        g_view.yaw = 0;
        g_view.pitch = 60;
        g_view.distance = 150;
        compute_view_transform();
    }

    static void set_vertices(std::initializer_list<Vertex> vertices) {
        g_mesh.vertex_count = 0;
        for (const Vertex& v : vertices) g_mesh.vertices[g_mesh.vertex_count++] = v;
    }

    // A triangle with its face normal and centroid given outright, so the
    // facing value is what the test says.
    static void add_triangle(Triangle t, Vector3 normal, Vector3 centroid) {
        const int32_t i = g_mesh.triangle_count++;
        g_mesh.triangles[i] = t;
        g_mesh.face_normals[i] = normal;
        g_mesh.centroids[i] = centroid;
        g_mesh.drawn_triangle_count = g_mesh.triangle_count;
    }

    static void set_normal(int32_t vertex, Vector3 n) {
        g_mesh.normal_x[vertex] = n.x;
        g_mesh.normal_y[vertex] = n.y;
        g_mesh.normal_z[vertex] = n.z;
    }

    static void draw() {
        compute_env_coords();
        draw_solid_frame();
    }

    static std::vector<int32_t> drawn_order() {
        std::vector<int32_t> order;
        for (int32_t i = 0; i < g_draw_list.count; ++i) order.push_back(g_draw_list.entries[i].triangle_index);
        return order;
    }
};

TEST_F(SolidFrameTest, FacingZeroIsDrawnAndFacingOneIsCulled) {
    set_vertices({{0, 0, 0}, {0, 100, 0}, {10, 0, 20}});
    add_triangle({0, 1, 2}, {0, 0, 1}, {128, 0, 75});  // facing 0: edge-on
    add_triangle({0, 1, 2}, {0, 0, 1}, {128, 0, 74});  // facing 1
    add_triangle({0, 1, 2}, {0, 0, 0}, {0, 0, 0});     // degenerate: facing 0
    add_triangle({0, 1, 2}, {0, 0, -1}, {0, 0, 0});    // facing -75
    project_vertices(true);
    EXPECT_TRUE(triangle_visible(0));
    EXPECT_FALSE(triangle_visible(1));
    EXPECT_TRUE(triangle_visible(2));
    EXPECT_TRUE(triangle_visible(3));
}

TEST_F(SolidFrameTest, ZeroLengthNormalAdmitsNoBackFace) {
    // The flags of zero-length vertex normals play no part in the test.
    set_vertices({{0, 0, 0}, {0, 100, 0}, {10, 0, 20}});
    add_triangle({0, 1, 2}, {0, 0, 1}, {128, 0, 74});
    g_mesh.zero_normal[0] = 1;
    g_mesh.zero_normal[1] = 1;
    g_mesh.zero_normal[2] = 1;
    project_vertices(true);
    EXPECT_FALSE(triangle_visible(0));
}

TEST_F(SolidFrameTest, VertexBehindTheViewerHidesTheWholeTriangle) {
    // (0, 0, 300) has depth exactly 0; the other two are well on screen.
    set_vertices({{0, -50, 0}, {0, 50, 0}, {0, 0, 300}, {0, 0, 100}});
    add_triangle({0, 1, 2}, {0, 0, 0}, {0, 0, 0});
    project_vertices(true);
    EXPECT_FALSE(triangle_visible(0));
    draw();
    EXPECT_EQ(g_draw_list.count, 0);
    EXPECT_EQ(count_nonzero_pixels(), 0);

    // With the third vertex in front the same triangle is drawn.
    g_mesh.triangles[0].third = 3;
    draw();
    EXPECT_EQ(g_draw_list.count, 1);
    EXPECT_GT(count_nonzero_pixels(), 0);
}

TEST_F(SolidFrameTest, KeyIsTheSumOfTheThreeDepthKeys) {
    set_vertices({{0, 0, 0}, {0, 100, 0}, {10, 0, 20}});
    add_triangle({0, 1, 2}, {0, 0, 0}, {0, 0, 0});
    draw();
    ASSERT_EQ(g_draw_list.count, 1);
    EXPECT_EQ(g_draw_list.entries[0].key, 22009 + 32009 + 16949);
    EXPECT_EQ(g_draw_list.entries[0].triangle_index, 0);
}

TEST_F(SolidFrameTest, CompareDrawEntries) {
    const DrawEntry far{100, 0}, near{50, 1}, same{100, 7}, negative{-5, 2};
    EXPECT_EQ(compare_draw_entries(&far, &near), -1);
    EXPECT_EQ(compare_draw_entries(&near, &far), 1);
    EXPECT_EQ(compare_draw_entries(&far, &same), 0);
    // Keys compare as signed 32-bit integers.
    EXPECT_EQ(compare_draw_entries(&near, &negative), -1);
    const DrawEntry lowest{INT32_MIN, 0}, highest{INT32_MAX, 0};
    EXPECT_EQ(compare_draw_entries(&highest, &lowest), -1);
}

TEST_F(SolidFrameTest, SortGivesDescendingKeysWithTiesInIndexOrder) {
    std::mt19937 random(4);
    const int32_t sizes[] = {0, 1, 2, 3, 100, 5000, MAX_TRIANGLES};
    for (int32_t size : sizes) {
        SCOPED_TRACE(size);
        std::vector<DrawEntry> entries;
        for (int32_t i = 0; i < size; ++i) {
            int32_t key;
            switch (random() % 5) {
                case 0: key = static_cast<int32_t>(random()); break;             // anything, sign included
                case 1: key = static_cast<int32_t>(random() % 8); break;         // many ties
                case 2: key = static_cast<int32_t>(random() % 20000000); break;  // frame-sized keys
                case 3: key = (random() & 1) ? INT32_MIN : INT32_MAX; break;
                default: key = -static_cast<int32_t>(random() % 3000); break;
            }
            entries.push_back({key, i});
        }
        std::copy(entries.begin(), entries.end(), g_draw_list.entries);
        g_draw_list.count = size;
        sort_draw_list();
        std::stable_sort(entries.begin(), entries.end(),
                         [](const DrawEntry& p, const DrawEntry& q) { return compare_draw_entries(&p, &q) < 0; });
        for (int32_t i = 0; i < size; ++i) {
            ASSERT_EQ(g_draw_list.entries[i].key, entries[i].key) << i;
            ASSERT_EQ(g_draw_list.entries[i].triangle_index, entries[i].triangle_index) << i;
        }
    }
}

TEST_F(SolidFrameTest, SortOfKeysThatShareTheirHighDigits) {
    // Every key differs only in its lowest bits, so the higher passes are
    // skipped; the order must still come out right.
    for (int32_t i = 0; i < 10; ++i) g_draw_list.entries[i] = {1000 + (i % 3), i};
    g_draw_list.count = 10;
    sort_draw_list();
    const int32_t expected[] = {2, 5, 8, 1, 4, 7, 0, 3, 6, 9};
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(g_draw_list.entries[i].triangle_index, expected[i]) << i;
}

// A large triangle around the origin and a small one half way to the viewer,
// in front of it on screen. Vertex normals give the far one texture column
// 127 and the near one 253.
void set_far_and_near(int32_t far_index) {
    const int32_t near_index = 1 - far_index;
    const int32_t far_first = 3 * far_index, near_first = 3 * near_index;
    g_mesh.vertex_count = 6;
    g_mesh.vertices[far_first + 0] = {0, -100, -80};
    g_mesh.vertices[far_first + 1] = {0, 100, -80};
    g_mesh.vertices[far_first + 2] = {0, 0, 100};
    g_mesh.vertices[near_first + 0] = {64, -10, 29};
    g_mesh.vertices[near_first + 1] = {64, 10, 29};
    g_mesh.vertices[near_first + 2] = {64, 0, 47};
    for (int32_t i = 0; i < 3; ++i) {
        g_mesh.normal_x[far_first + i] = 0, g_mesh.normal_y[far_first + i] = 0, g_mesh.normal_z[far_first + i] = 0;
        g_mesh.normal_x[near_first + i] = 0, g_mesh.normal_y[near_first + i] = 127, g_mesh.normal_z[near_first + i] = 0;
    }
    g_mesh.triangle_count = 0;
    for (int32_t t = 0; t < 2; ++t) {
        g_mesh.triangles[t] = {3 * t, 3 * t + 1, 3 * t + 2};
        g_mesh.face_normals[t] = {0, 0, 0};
        g_mesh.centroids[t] = {0, 0, 0};
    }
    g_mesh.triangle_count = g_mesh.drawn_triangle_count = 2;
}

TEST_F(SolidFrameTest, FartherTriangleIsPaintedFirstWhateverItsIndex) {
    for (int32_t far_index = 0; far_index < 2; ++far_index) {
        SCOPED_TRACE(far_index);
        reset_frame();
        set_far_and_near(far_index);
        draw();
        ASSERT_EQ(g_draw_list.count, 2);
        EXPECT_EQ(g_draw_list.entries[0].triangle_index, far_index);
        EXPECT_GT(g_draw_list.entries[0].key, g_draw_list.entries[1].key);
        EXPECT_EQ(pixel(300, 200), 253 + 1);  // the near one covers the centre
        int32_t far_pixels = 0;
        for (int32_t i = 0; i < FRAME_PIXELS; ++i) far_pixels += g_frame_buffer.pixels[i] == 127 + 1;
        EXPECT_GT(far_pixels, 1000);
    }
}

TEST_F(SolidFrameTest, EqualKeysArePaintedInIndexOrder) {
    // Two triangles on the same three points: the later index is painted
    // last, whichever of them carries which texture column.
    for (int32_t later_has_253 = 0; later_has_253 < 2; ++later_has_253) {
        reset_frame();
        set_vertices({{0, -100, -80}, {0, 100, -80}, {0, 0, 100}, {0, -100, -80}, {0, 100, -80}, {0, 0, 100}});
        g_mesh.triangle_count = 0;
        add_triangle({0, 1, 2}, {0, 0, 0}, {0, 0, 0});
        add_triangle({3, 4, 5}, {0, 0, 0}, {0, 0, 0});
        for (int32_t i = 0; i < 6; ++i) set_normal(i, {0, 0, 0});
        for (int32_t i = 0; i < 3; ++i) set_normal(later_has_253 ? 3 + i : i, {0, 127, 0});
        draw();
        EXPECT_EQ(drawn_order(), (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(pixel(300, 200), (later_has_253 ? 253 : 127) + 1);
    }
}

TEST_F(SolidFrameTest, EmptyObjectDrawsNothing) {
    set_vertices({{0, 0, 0}, {0, 100, 0}, {10, 0, 20}});
    add_triangle({0, 1, 2}, {0, 0, 0}, {0, 0, 0});
    g_mesh.drawn_triangle_count = 0;
    draw();
    EXPECT_EQ(g_draw_list.count, 0);
    EXPECT_EQ(count_nonzero_pixels(), 0);
}

TEST_F(SolidFrameTest, NoVisibleTriangleDrawsNothing) {
    set_vertices({{0, 0, 0}, {0, 100, 0}, {10, 0, 20}});
    add_triangle({0, 1, 2}, {0, 0, 1}, {0, 0, 0});  // facing 75: a back face
    draw();
    EXPECT_EQ(g_draw_list.count, 0);
    EXPECT_EQ(count_nonzero_pixels(), 0);
}

TEST_F(SolidFrameTest, FillsEachTriangleInItsStoredVertexOrder) {
    // The same frame as filling the one visible triangle by hand with the
    // projected vertices in stored order.
    set_vertices({{0, -60, 0}, {0, 70, -10}, {20, 0, 90}});
    for (int32_t i = 0; i < 3; ++i) set_normal(i, {static_cast<int32_t>(40 * i - 40), 90, 50});
    add_triangle({2, 0, 1}, {0, 0, 0}, {0, 0, 0});
    draw();
    std::vector<uint8_t> framed(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS);
    reset_frame();
    auto vertex = [](int32_t i) {
        return RasterVertex{g_vertex_projection.screen_x[i], g_vertex_projection.screen_y[i], g_env_coords.env_u[i],
                            g_env_coords.env_v[i]};
    };
    fill_triangle(vertex(2), vertex(0), vertex(1));
    EXPECT_EQ(std::memcmp(framed.data(), g_frame_buffer.pixels, FRAME_PIXELS), 0);
    EXPECT_GT(count_nonzero_pixels(), 100);
}

// Normals that put env_v at -1 on every vertex: the whole triangle reads
// texture row 0 (the clamp), never row 255 or a byte before the texture.
TEST_F(SolidFrameTest, AnEnvVOfMinusOneReadsRowZeroAcrossTheFrame) {
    fill_texture_with_rows();  // texel = row + 1, so row 255 would show as background
    set_vertices({{0, -60, 0}, {0, 70, -10}, {20, 0, 90}});
    const int32_t r12 = g_view_transform.rot[1][2];
    ASSERT_NE(r12, 0);
    // The normal along z whose product lands in [-65536, -65025], where
    // the shift by 9 gives -128 and env_v is -1.
    int32_t nz = -65536 / r12;
    while ((r12 * nz) >> 9 != -128) nz += r12 > 0 ? 1 : -1;
    for (int32_t i = 0; i < 3; ++i) set_normal(i, {0, 0, nz});
    add_triangle({2, 0, 1}, {0, 0, 0}, {0, 0, 0});
    draw();
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(g_env_coords.env_v[i], -1);
    EXPECT_GT(count_nonzero_pixels(), 100);
    for (int32_t p = 0; p < FRAME_PIXELS; ++p) {
        const uint8_t index = g_frame_buffer.pixels[p];
        if (index != 0) {
            ASSERT_EQ(index, 1) << "pixel " << p;
        }
    }
    // Every covered pixel was drawn: none reads as background inside.
    const RowCover middle = row_cover(200);
    EXPECT_FALSE(middle.gap);
}

}  // namespace

namespace {

TEST(SolidFrameObjectTest, CubeShowsTheFacesTowardsTheViewer) {
    // At yaw 0, pitch 60 the viewer is above the cube on the +x side: the
    // top (model z = 100, file y = 100) and the +x face are drawn, two
    // triangles each, and nothing else.
    reset_frame();
    fill_texture_with_tiles();
    ASSERT_EQ(load_object_text(cube_plg()), 0);
    g_view.distance = 600;
    compute_view_transform();
    compute_env_coords();
    draw_solid_frame();
    ASSERT_EQ(g_draw_list.count, 4);
    for (int32_t e = 0; e < g_draw_list.count; ++e) {
        const Triangle& t = g_mesh.triangles[g_draw_list.entries[e].triangle_index];
        const Vertex* v[] = {&g_mesh.vertices[t.first], &g_mesh.vertices[t.second], &g_mesh.vertices[t.third]};
        const bool top = v[0]->z == 100 && v[1]->z == 100 && v[2]->z == 100;
        const bool front = v[0]->x == 100 && v[1]->x == 100 && v[2]->x == 100;
        EXPECT_TRUE(top || front) << "triangle " << g_draw_list.entries[e].triangle_index;
    }
}

}  // namespace
