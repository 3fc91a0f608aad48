// The projection and environment-coordinate passes on every path (the plain
// one and, where it runs, AVX2) against their formulas: products that wrap,
// divisors of 0, -1 and 1, INT32_MIN numerators, exact and nearly exact
// quotients, and counts beyond the store.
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
// The projection.

struct ProjectedVertex {
    // The screen values are a result only when in_front is 1; otherwise they are the old ones
    // passed in. The key is the squared distance to the viewer, reduced to 32 bits.
    int32_t screen_x, screen_y, depth_key;
    uint8_t in_front;
};

// The projection of one vertex; screen values behind the viewer are the
// ones given (what was there before).
ProjectedVertex expected_projection(const ViewTransform& t, const Vertex& v, int32_t old_x, int32_t old_y) {
    // The sums are unsigned because wrapping is part of the expected result and signed overflow
    // would be undefined. The shift by 8 also drops high bits. The x row takes two factors only;
    // v.z has no part in it.
    const uint32_t x = (u(t.rot[0][0]) * u(v.x) + u(t.rot[0][1]) * u(v.y)) << 8;
    const uint32_t y = (u(t.rot[1][0]) * u(v.x) + u(t.rot[1][1]) * u(v.y) + u(t.rot[1][2]) * u(v.z)) << 8;
    const int32_t z =
        s(u(t.rot[2][0]) * u(v.x) + u(t.rot[2][1]) * u(v.y) + u(t.rot[2][2]) * u(v.z) + u(t.depth_offset));
    ProjectedVertex p{old_x, old_y, 0, 0};
    // A z of exactly 0 counts as behind the viewer. The divisor is therefore at least 1, which
    // rules out division by zero and INT32_MIN / -1.
    if (z > 0) {
        p.in_front = 1;
        // The quotient truncates toward zero: a sum of 3 with z = 2 gives 768 / 2 + 300 = 684,
        // while -1 with z = 257 gives -256 / 257 = 0 and so 300. The centre is added unsigned
        // because it can wrap: the largest numerator, 2147483392, over 1 passes INT32_MAX once 300
        // is added.
        p.screen_x = s(u(static_cast<int32_t>(static_cast<int64_t>(s(x)) / z)) + 300u);
        p.screen_y = s(u(static_cast<int32_t>(static_cast<int64_t>(s(y)) / z)) + 200u);
    }
    // The key is worked out for vertices behind the viewer too. Differences of 3, 4 and 0 give 25,
    // and a difference of 65536 contributes 0, as its square is 2 to the power 32.
    const uint32_t dx = u(t.viewer_x) - u(v.x), dy = u(t.viewer_y) - u(v.y), dz = u(t.viewer_z) - u(v.z);
    p.depth_key = s(dx * dx + dy * dy + dz * dz);
    return p;
}

// Before each run the outputs hold a pattern, so that whatever a path
// leaves alone can be told from what it wrote.
int32_t old_screen_x(int32_t i) { return s(u(i) * 2654435761u + 17u); }
// The multipliers of all three patterns are odd, so within an array no two indices share a value,
// and a result left at the wrong index can be noticed.
int32_t old_screen_y(int32_t i) { return s(u(i) * 40503u - 99u); }
int32_t old_depth_key(int32_t i) { return s(u(i) * 69069u + 5u); }

// The whole store is filled, not just the vertices in use, so that writes past the count can be
// seen. The flag 7 is neither of the two values the projection gives.
void fill_old_projection() {
    for (int32_t i = 0; i < MAX_VERTICES; ++i) {
        g_vertex_projection.screen_x[i] = old_screen_x(i);
        g_vertex_projection.screen_y[i] = old_screen_y(i);
        g_vertex_projection.depth_key[i] = old_depth_key(i);
        g_vertex_projection.in_front[i] = 7;
    }
}

// Runs the projection on every path, with and without keys, and checks
// every vertex in use against the formula and every other one untouched.
void check_projection_on_every_path(const std::string& what) {
    const ViewTransform t = g_view_transform;
    const int32_t count = g_mesh.vertex_count;
    for (KernelPath path : paths()) {
        for (bool with_keys : {true, false}) {
            SCOPED_TRACE(what + " path " + name(path) + (with_keys ? " with keys" : " without keys"));
            set_kernel_path(path);
            fill_old_projection();
            // Without keys the pass must leave depth_key alone, so the check below then expects
            // the old pattern there.
            project_vertices(with_keys);
            const VertexProjection& p = g_vertex_projection;
            int32_t failures = 0;
            // Reporting stops after ten failures for each path and mode, which keeps a broken path
            // from printing a message for every vertex in the store.
            for (int32_t i = 0; i < MAX_VERTICES && failures < 10; ++i) {
                if (i >= count) {
                    const bool untouched = p.screen_x[i] == old_screen_x(i) && p.screen_y[i] == old_screen_y(i) &&
                                           p.depth_key[i] == old_depth_key(i) && p.in_front[i] == 7;
                    if (!untouched) {
                        ADD_FAILURE() << "vertex " << i << " beyond the count was written";
                        ++failures;
                    }
                    continue;
                }
                // The old screen values go into the formula, so for a vertex behind the viewer
                // this also checks that the path did not write them.
                const ProjectedVertex e = expected_projection(t, g_mesh.vertices[i], old_screen_x(i), old_screen_y(i));
                const int32_t key = with_keys ? e.depth_key : old_depth_key(i);
                if (p.in_front[i] != e.in_front || p.screen_x[i] != e.screen_x || p.screen_y[i] != e.screen_y ||
                    p.depth_key[i] != key) {
                    const Vertex& v = g_mesh.vertices[i];
                    ADD_FAILURE() << "vertex " << i << " (" << v.x << ", " << v.y << ", " << v.z << "): got in_front "
                                  << int(p.in_front[i]) << " screen " << p.screen_x[i] << ", " << p.screen_y[i]
                                  << " key " << p.depth_key[i] << "; expected " << int(e.in_front) << " screen "
                                  << e.screen_x << ", " << e.screen_y << " key " << key;
                    ++failures;
                }
            }
        }
    }
    set_kernel_path(KernelPath::best);
}

// A transform that hands the vertex through: x and y are the vertex's x and
// y shifted left by 8, z is its z; so the vertices choose the numerators and
// divisors outright.
void set_pass_through_transform() {
    ViewTransform& t = g_view_transform;
    t = ViewTransform{};
    t.rot[0][0] = 1;
    t.rot[1][1] = 1;
    t.rot[2][2] = 1;
    t.depth_offset = 0;
    // A viewer at the ends of the range makes the key differences wrap: a vertex x of -1 gives a
    // difference of 2 to the power 31, whose square is 0 in 32 bits.
    t.viewer_x = INT32_MAX;
    t.viewer_y = INT32_MIN;
    t.viewer_z = 12345;
}

TEST_F(KernelPathTest, ProjectionOfEdgeNumeratorsAndDivisors) {
    set_pass_through_transform();
    // 0x800000 << 8 is INT32_MIN, 0x7FFFFF << 8 the largest numerator.
    const int32_t numerators[] = {0x800000, -0x800000, 0x7FFFFF, -0x7FFFFF, 0x400000, -1,
                                  0,        1,         3,        255,       0xFFFFFF, 77777};
    // The divisors up to 0 must come out as behind the viewer with the screen values untouched;
    // the positive ones are really divided by.
    const int32_t divisors[] = {INT32_MIN, INT32_MIN + 1, -256,          -2,       -1, 0, 1, 2, 3, 7, 255, 256, 257,
                                65536,     0x7FFFFF00,    INT32_MAX - 1, INT32_MAX};
    int32_t n = 0;
    // Each divisor meets each numerator, 17 * 12 = 204 vertices, which is 25 blocks of eight and 4
    // left over. The y value is (-x) ^ 0x5A5A, so 0 becomes 23130 and 1 becomes -23131, and the
    // two quotients of a vertex differ.
    for (int32_t z : divisors)
        for (int32_t x : numerators) g_mesh.vertices[n++] = {x, -x ^ 0x5A5A, z};
    g_mesh.vertex_count = n;
    check_projection_on_every_path("edges");
}

TEST_F(KernelPathTest, ProjectionOfExactAndNearlyExactQuotients) {
    set_pass_through_transform();
    std::mt19937 random(11);
    int32_t n = 0;
    // Vertices are added three at a time, so the loop stops while a whole group still fits.
    while (n + 3 <= MAX_VERTICES) {
        // x << 8 = q * (256 d) exactly, and the divisors one either side.
        const int32_t d = static_cast<int32_t>(random() % (random() % 2 ? 100u : 0x7FFFFFu)) + 1;
        // Bounding q this way keeps x within 0x7FFFFF either side of 0, so x << 8 does not wrap.
        // For d = 100 the bound is 83886 and x is at most 8388600.
        const int32_t largest_q = 0x7FFFFF / d;
        const int32_t q = static_cast<int32_t>(random() % (2u * static_cast<uint32_t>(largest_q) + 1u)) - largest_q;
        const int32_t x = q * d;
        const int32_t y = -x;
        // With d = 1 and q = 3 the numerator is 768 and the divisors are 256, 255 and 257. The
        // quotients are 3, 3 and 2, so an estimate off by the smallest amount near a whole number
        // gives a wrong pixel.
        g_mesh.vertices[n++] = {x, y, 256 * d};
        g_mesh.vertices[n++] = {x, y, 256 * d - 1};
        g_mesh.vertices[n++] = {x, y, 256 * d + 1};
    }
    g_mesh.vertex_count = n;
    check_projection_on_every_path("quotients");
}

TEST_F(KernelPathTest, ProjectionWithWrappingTransformsAndCoordinates) {
    std::mt19937 random(12);
    const int32_t counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 23, 1001, MAX_VERTICES - 1, MAX_VERTICES};
    // The 24 rounds use each of the 12 counts twice. The transform and the range of the vertices
    // also follow from the round number, so changing the length of the list changes which
    // combinations are met.
    for (int32_t round = 0; round < 24; ++round) {
        const int32_t count = counts[round % (sizeof counts / sizeof counts[0])];
        ViewTransform& t = g_view_transform;
        if (round % 3 == 0) {
            // Every factor anything at all.
            for (auto& row : t.rot)
                for (int32_t& r : row) r = edgy_int(random);
            t.depth_offset = edgy_int(random);
            t.viewer_x = edgy_int(random);
            t.viewer_y = edgy_int(random);
            t.viewer_z = edgy_int(random);
        } else {
            // The viewer's own transforms, distances that wrap included.
            g_view.yaw = static_cast<int32_t>(random() % 720) - 360;
            g_view.pitch = static_cast<int32_t>(random() % 720) - 360;
            g_view.distance = round % 3 == 1 ? static_cast<int32_t>(random() % 5000) - 1000 : edgy_int(random);
            // This turns the yaw, pitch and distance just set into the transform that both the
            // projection and the formula read, so it has to run before the check.
            compute_view_transform();
        }
        for (int32_t i = 0; i < count; ++i) {
            // Even rounds use coordinates that can wrap the products, odd rounds stay within 2000
            // of the origin.
            if (round % 2 == 0)
                g_mesh.vertices[i] = {edgy_int(random), edgy_int(random), edgy_int(random)};
            else
                g_mesh.vertices[i] = {static_cast<int32_t>(random() % 4001) - 2000,
                                      static_cast<int32_t>(random() % 4001) - 2000,
                                      static_cast<int32_t>(random() % 4001) - 2000};
        }
        g_mesh.vertex_count = count;
        check_projection_on_every_path("round " + std::to_string(round));
    }
}

TEST_F(KernelPathTest, ProjectionOfACountBeyondTheStoreStopsAtTheStore) {
    set_pass_through_transform();
    std::mt19937 random(13);
    for (int32_t i = 0; i < MAX_VERTICES; ++i)
        g_mesh.vertices[i] = {edgy_int(random), edgy_int(random), edgy_int(random)};
    // The formula is applied to every vertex in the store, so all of them are set above. The pass
    // has to clamp this count itself.
    g_mesh.vertex_count = MAX_VERTICES + 100;
    const ViewTransform t = g_view_transform;
    for (KernelPath path : paths()) {
        SCOPED_TRACE(name(path));
        set_kernel_path(path);
        fill_old_projection();
        project_vertices(true);
        for (int32_t i = 0; i < MAX_VERTICES; ++i) {
            const ProjectedVertex e = expected_projection(t, g_mesh.vertices[i], old_screen_x(i), old_screen_y(i));
            ASSERT_EQ(g_vertex_projection.screen_x[i], e.screen_x) << i;
            ASSERT_EQ(g_vertex_projection.depth_key[i], e.depth_key) << i;
        }
    }
}

// ---------------------------------------------------------------------------
// The environment coordinates.

TEST_F(KernelPathTest, EnvironmentCoordinates) {
    std::mt19937 random(21);
    const int32_t counts[] = {0, 1, 7, 8, 9, 17, 4095, MAX_VERTICES};
    for (int32_t round = 0; round < 16; ++round) {
        const int32_t count = counts[round % (sizeof counts / sizeof counts[0])];
        ViewTransform& t = g_view_transform;
        // The rotation is written directly, without going through the view. Even rounds keep
        // factors within 512 and normals within 127 of 0; odd rounds take values that make the
        // sums wrap.
        for (auto& row : t.rot)
            for (int32_t& r : row) r = round % 2 ? edgy_int(random) : static_cast<int32_t>(random() % 1025) - 512;
        for (int32_t i = 0; i < MAX_VERTICES; ++i) {
            g_mesh.normal_x[i] = round % 2 ? edgy_int(random) : static_cast<int32_t>(random() % 255) - 127;
            g_mesh.normal_y[i] = round % 2 ? edgy_int(random) : static_cast<int32_t>(random() % 255) - 127;
            g_mesh.normal_z[i] = round % 2 ? edgy_int(random) : static_cast<int32_t>(random() % 255) - 127;
        }
        g_mesh.vertex_count = count;
        for (KernelPath path : paths()) {
            SCOPED_TRACE(std::string(name(path)) + " round " + std::to_string(round));
            set_kernel_path(path);
            // The marker lets the loop below check that entries from the count onward keep their
            // old value; with a count of 0 that is the whole store.
            for (int32_t i = 0; i < MAX_VERTICES; ++i) g_env_coords.env_u[i] = g_env_coords.env_v[i] = -42;
            compute_env_coords();
            for (int32_t i = 0; i < MAX_VERTICES; ++i) {
                int32_t eu = -42, ev = -42;
                if (i < count) {
                    const uint32_t nx = u(g_mesh.normal_x[i]), ny = u(g_mesh.normal_y[i]), nz = u(g_mesh.normal_z[i]);
                    // The sum wraps as unsigned but is shifted as signed, so it rounds down: a sum
                    // of -1 gives -1 + 127 = 126, where a division by 512 would give 127. A factor
                    // of 512 alone maps normals of -127 to 127 onto 0 to 254. The u coordinate
                    // leaves out nz; v uses all three components.
                    eu = s(u(s(u(t.rot[0][0]) * nx + u(t.rot[0][1]) * ny) >> 9) + 127u);
                    ev = s(u(s(u(t.rot[1][0]) * nx + u(t.rot[1][1]) * ny + u(t.rot[1][2]) * nz) >> 9) + 127u);
                }
                ASSERT_EQ(g_env_coords.env_u[i], eu) << i;
                ASSERT_EQ(g_env_coords.env_v[i], ev) << i;
            }
        }
    }
}

}  // namespace
