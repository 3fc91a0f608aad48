// Culling and the draw list on every path against the formula: vertices
// behind the viewer or outside the object, facings of exactly zero in each
// position of a vector block, and counts that leave a partial vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kernel_paths_fixture.h"
#include "render/draw_order.h"
#include "render/kernel_path.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "render_support.h"
#include "sample_objects.h"

namespace {

// ---------------------------------------------------------------------------
// Culling and the draw list.

bool expected_visible(int32_t t) {
    const ViewTransform& view = g_view_transform;
    const Vector3& n = g_mesh.face_normals[t];
    const Vector3& g = g_mesh.centroids[t];
    const int32_t facing = s((u(view.viewer_x) - u(g.x)) * u(n.x) + (u(view.viewer_y) - u(g.y)) * u(n.y) +
                             (u(view.viewer_z) - u(g.z)) * u(n.z));
    if (facing > 0) return false;
    const Triangle& tri = g_mesh.triangles[t];
    for (int32_t i : {tri.first, tri.second, tri.third})
        if (i < 0 || i >= MAX_VERTICES || g_vertex_projection.in_front[i] != 1) return false;
    return true;
}

std::vector<DrawEntry> expected_draw_list(int32_t count) {
    std::vector<DrawEntry> list;
    const int32_t* key = g_vertex_projection.depth_key;
    for (int32_t t = 0; t < count; ++t) {
        if (!expected_visible(t)) continue;
        const Triangle& tri = g_mesh.triangles[t];
        list.push_back({s(u(key[tri.first]) + u(key[tri.second]) + u(key[tri.third])), t});
    }
    return list;
}

void check_draw_list_on_every_path(const std::string& what) {
    const int32_t count = std::clamp(g_mesh.drawn_triangle_count, 0, MAX_TRIANGLES);
    const std::vector<DrawEntry> expected = expected_draw_list(count);
    for (KernelPath path : paths()) {
        SCOPED_TRACE(what + " path " + name(path));
        set_kernel_path(path);
        g_draw_list.count = -5;
        build_draw_list();
        ASSERT_EQ(g_draw_list.count, static_cast<int32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(g_draw_list.entries[i].triangle_index, expected[i].triangle_index) << i;
            ASSERT_EQ(g_draw_list.entries[i].key, expected[i].key) << i;
        }
        for (int32_t t = 0; t < count; ++t) ASSERT_EQ(triangle_visible(t), expected_visible(t)) << t;
    }
    set_kernel_path(KernelPath::best);
}

// Random triangles over vertices 0 to vertices - 1, face values of the size
// a real object has or of any size at all.
void random_triangles(std::mt19937& random, int32_t count, int32_t vertices, bool wild) {
    for (int32_t t = 0; t < count; ++t) {
        auto index = [&] {
            return vertices > 0 ? static_cast<int32_t>(random() % static_cast<uint32_t>(vertices)) : 0;
        };
        g_mesh.triangles[t] = {index(), index(), index()};
        auto value = [&] { return wild ? edgy_int(random) : static_cast<int32_t>(random() % 2001) - 1000; };
        g_mesh.face_normals[t] = {value(), value(), value()};
        g_mesh.centroids[t] = {value(), value(), value()};
    }
    g_mesh.triangle_count = count;
    g_mesh.drawn_triangle_count = count;
}

void set_viewer(std::mt19937& random, bool wild) {
    ViewTransform& t = g_view_transform;
    t.viewer_x = wild ? edgy_int(random) : static_cast<int32_t>(random() % 4001) - 2000;
    t.viewer_y = wild ? edgy_int(random) : static_cast<int32_t>(random() % 4001) - 2000;
    t.viewer_z = wild ? edgy_int(random) : static_cast<int32_t>(random() % 4001) - 2000;
}

TEST_F(KernelPathTest, DrawListWithEveryVertexInFront) {
    std::mt19937 random(31);
    const int32_t counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 1000, MAX_TRIANGLES - 1, MAX_TRIANGLES};
    for (int32_t round = 0; round < 22; ++round) {
        const int32_t count = counts[round % (sizeof counts / sizeof counts[0])];
        const int32_t vertices = 1 + static_cast<int32_t>(random() % MAX_VERTICES);
        g_mesh.vertex_count = vertices;
        random_triangles(random, count, vertices, round % 2 == 1);
        set_viewer(random, round % 2 == 1);
        for (int32_t i = 0; i < MAX_VERTICES; ++i) {
            g_vertex_projection.in_front[i] = i < vertices ? 1 : 0;
            g_vertex_projection.depth_key[i] = round % 2 ? edgy_int(random) : static_cast<int32_t>(random() % 5000000);
        }
        check_draw_list_on_every_path("round " + std::to_string(round));
    }
}

TEST_F(KernelPathTest, DrawListWithVerticesBehindAndOutsideTheObject) {
    std::mt19937 random(32);
    for (int32_t round = 0; round < 24; ++round) {
        const int32_t count = round % 4 == 0 ? MAX_TRIANGLES : 1 + static_cast<int32_t>(random() % 3000);
        const int32_t vertices = 8 + static_cast<int32_t>(random() % 5000);
        g_mesh.vertex_count = vertices;
        random_triangles(random, count, vertices, round % 3 == 0);
        set_viewer(random, round % 3 == 0);
        for (int32_t i = 0; i < MAX_VERTICES; ++i) {
            // Flags other than 0 and 1 are not "in front" either. Beyond the
            // object the flags are stale: 0 in some rounds, 1 in others.
            const uint32_t r = random() % 100;
            if (round % 2 == 1)
                g_vertex_projection.in_front[i] = r < 90 ? 1 : (r < 97 ? 0 : 2);
            else
                g_vertex_projection.in_front[i] = i < vertices || round % 4 == 2 ? 1 : 0;
            g_vertex_projection.depth_key[i] = edgy_int(random);
        }
        // Some triangles name vertices beyond the object (in the store or
        // not at all), which only the fall-back test catches.
        const int32_t strays = round % 6 == 5 ? 0 : 1 + static_cast<int32_t>(random() % 20);
        for (int32_t k = 0; k < strays; ++k) {
            Triangle& tri = g_mesh.triangles[random() % static_cast<uint32_t>(count)];
            int32_t& index = random() % 3 == 0 ? tri.first : (random() % 2 ? tri.second : tri.third);
            switch (random() % 5) {
                case 0: index = -1; break;
                case 1: index = INT32_MIN; break;
                case 2: index = MAX_VERTICES; break;
                case 3: index = MAX_VERTICES - 1; break;
                default: index = vertices; break;
            }
        }
        check_draw_list_on_every_path("round " + std::to_string(round));
    }
}

TEST_F(KernelPathTest, DrawListWithOneTriangleNamingTheFirstVertexBeyondTheObject) {
    // Every vertex of the object in front, and one triangle among many that
    // names vertex_count, whose flag is stale: 0, then 1.
    std::mt19937 random(34);
    const int32_t vertices = 500;
    for (uint8_t stale : {0, 1}) {
        for (int32_t count : {40, 41, 3000}) {
            g_mesh.vertex_count = vertices;
            random_triangles(random, count, vertices, false);
            set_viewer(random, false);
            for (int32_t i = 0; i < MAX_VERTICES; ++i) {
                g_vertex_projection.in_front[i] = i < vertices ? 1 : stale;
                g_vertex_projection.depth_key[i] = static_cast<int32_t>(random() % 5000000);
            }
            // A triangle that faces the viewer whatever its centroid.
            const int32_t t = count / 2;
            g_mesh.face_normals[t] = {0, 0, 0};
            g_mesh.triangles[t].second = vertices;
            check_draw_list_on_every_path("stale " + std::to_string(stale) + " count " + std::to_string(count));
            EXPECT_EQ(expected_visible(t), stale == 1);
        }
    }
}

// A facing value of exactly 0 is visible. In blocks of eight, each block
// has its one zero at another position (reached directly, or by products
// that wrap to 0), among neighbours facing +1 or -1.
TEST_F(KernelPathTest, DrawListWithAFacingOfExactlyZeroInEachPositionOfABlock) {
    ViewTransform& view = g_view_transform;
    view.viewer_x = 1000;
    view.viewer_y = -7;
    view.viewer_z = 3;
    const int32_t blocks = 16;
    g_mesh.vertex_count = 3;
    for (int32_t i = 0; i < MAX_VERTICES; ++i) {
        g_vertex_projection.in_front[i] = i < 3 ? 1 : 0;
        g_vertex_projection.depth_key[i] = 1000 + i;
    }
    for (int32_t t = 0; t < blocks * 8; ++t) {
        const int32_t block = t / 8;
        g_mesh.triangles[t] = {0, 1, 2};
        g_mesh.centroids[t] = {view.viewer_x - (block % 2 == 0 ? 1 : -1), view.viewer_y, view.viewer_z};
        g_mesh.face_normals[t] = {1, 0, 0};  // facing +1 in even blocks, -1 in odd ones
        if (t % 8 == block % 8) {
            if (block < 8) {
                g_mesh.centroids[t] = {view.viewer_x, view.viewer_y, view.viewer_z};
            } else {
                // 65536 * 65536 wraps to 0 in 32 bits.
                g_mesh.centroids[t] = {view.viewer_x - 65536, view.viewer_y, view.viewer_z};
                g_mesh.face_normals[t] = {65536, 0, 0};
            }
        }
    }
    g_mesh.triangle_count = g_mesh.drawn_triangle_count = blocks * 8;
    for (int32_t t = 0; t < blocks * 8; ++t) {
        const bool zero = t % 8 == (t / 8) % 8;
        ASSERT_EQ(expected_visible(t), zero || (t / 8) % 2 == 1) << t;
    }
    check_draw_list_on_every_path("zero facing");
}

TEST_F(KernelPathTest, DrawListOfACountBeyondTheStore) {
    std::mt19937 random(33);
    g_mesh.vertex_count = 100;
    random_triangles(random, MAX_TRIANGLES, 100, false);
    g_mesh.drawn_triangle_count = MAX_TRIANGLES + 7;
    for (int32_t i = 0; i < MAX_VERTICES; ++i) g_vertex_projection.in_front[i] = 1;
    set_viewer(random, false);
    check_draw_list_on_every_path("beyond");
    g_mesh.drawn_triangle_count = -3;
    check_draw_list_on_every_path("negative");
}

}  // namespace
