// Every path of the per-frame passes (the plain one and, on a processor
// that has it, the AVX2 one) held to the formulas written out here once
// more in unsigned 32-bit arithmetic, on inputs chosen to break vector code:
// products that wrap, divisors of 0, -1 and 1, INT32_MIN numerators, exact
// and nearly exact quotients, counts that leave a partial vector, vertex
// indices outside the object, and whole frames compared pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "render/draw_order.h"
#include "render/kernel_path.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "render_support.h"
#include "sample_objects.h"

namespace {

// Holds the projection, environment coordinates, draw list, sort and whole solid frames to the
// same results on each kernel path the processor offers. A test fills the global mesh, transform
// or projection, and a checking loop selects each path with set_kernel_path, runs the pass and
// compares the global output with expected values. Those come from scalar formulas here, except
// for the sort, which is compared with std::stable_sort, and whole frames, where one path is
// compared with another. Outputs are preset or inputs restored before each run, since the paths
// share the same globals and one run could otherwise hide another's error.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
// Reads the 32 bits back as two's complement, so a sum that wrapped in unsigned arithmetic gets
// its signed value: s(0xFFFFFFFF) is -1.
int32_t s(uint32_t v) { return static_cast<int32_t>(v); }

// The paths to compare: plain always, AVX2 where it runs.
std::vector<KernelPath> paths() {
    std::vector<KernelPath> result{KernelPath::plain};
    if (kernel_path_available(KernelPath::avx2)) result.push_back(KernelPath::avx2);
    return result;
}

const char* name(KernelPath path) { return path == KernelPath::avx2 ? "avx2" : "plain"; }

// The generator yields 32 random bits, so every int32_t value can occur, negative ones included.
int32_t random_int(std::mt19937& random) { return static_cast<int32_t>(random()); }

// Values at and around the edges of the 32-bit range and of the divisors.
constexpr int32_t EDGES[] = {
    INT32_MIN, INT32_MIN + 1, -65536, -257,     -256,     -255,          -2,       -1, 0, 1, 2, 3, 255, 256,
    257,       65535,         65536,  0x7FFFFF, 0x800000, INT32_MAX - 1, INT32_MAX};

// A quarter of the values come from EDGES, a quarter lie between -1000 and 1000, and the remaining
// half are any 32 bits, so extreme, ordinary and wrapping operands meet in the same vector.
int32_t edgy_int(std::mt19937& random) {
    switch (random() % 4) {
        case 0: return EDGES[random() % (sizeof EDGES / sizeof EDGES[0])];
        case 1: return static_cast<int32_t>(random() % 2001) - 1000;
        default: return random_int(random);
    }
}

class KernelPathTest : public ::testing::Test {
protected:
    // Only the trig tables, the mesh and the chosen path are set up afresh. The view transform,
    // the projection and the draw list keep what an earlier test in the same process left there,
    // so a new test must set whatever its expectations depend on.
    void SetUp() override {
        build_trig_tables();
        g_mesh = Mesh{};
        set_kernel_path(KernelPath::best);
    }
    // A failed ASSERT returns from a checking function before the line that restores the path, so
    // the restoration is repeated here for the next test.
    void TearDown() override { set_kernel_path(KernelPath::best); }
};

// ---------------------------------------------------------------------------
// The projection.

struct ProjectedVertex {
    int32_t screen_x, screen_y, depth_key;
    uint8_t in_front;
};

// The projection of one vertex; screen values behind the viewer are the
// ones given (what was there before).
ProjectedVertex expected_projection(const ViewTransform& t, const Vertex& v, int32_t old_x, int32_t old_y) {
    // The shift by 8 is done in unsigned arithmetic and drops the high bits. The x row uses only
    // the vertex's x and y, whereas the y row also takes z.
    const uint32_t x = (u(t.rot[0][0]) * u(v.x) + u(t.rot[0][1]) * u(v.y)) << 8;
    const uint32_t y = (u(t.rot[1][0]) * u(v.x) + u(t.rot[1][1]) * u(v.y) + u(t.rot[1][2]) * u(v.z)) << 8;
    const int32_t z =
        s(u(t.rot[2][0]) * u(v.x) + u(t.rot[2][1]) * u(v.y) + u(t.rot[2][2]) * u(v.z) + u(t.depth_offset));
    // Starting from the old screen values makes the expectation for a vertex at z <= 0 "left as it
    // was", with in_front 0.
    ProjectedVertex p{old_x, old_y, 0, 0};
    if (z > 0) {
        p.in_front = 1;
        // z is at least 1 here, so neither a zero divisor nor INT32_MIN / -1 arises and the
        // quotient fits 32 bits. Division truncates toward zero, and the centre is added unsigned
        // because the sum may wrap. With x = 3 << 8 = 768 and z = 2 the result is 384 + 300 = 684.
        p.screen_x = s(u(static_cast<int32_t>(static_cast<int64_t>(s(x)) / z)) + 300u);
        p.screen_y = s(u(static_cast<int32_t>(static_cast<int64_t>(s(y)) / z)) + 200u);
    }
    // The key does not depend on the vertex being in front. It is the squared distance to the
    // viewer modulo 2^32, so it can turn negative: a distance of 46341 along one axis squares to
    // 2147488281, which reads as -2147479015.
    const uint32_t dx = u(t.viewer_x) - u(v.x), dy = u(t.viewer_y) - u(v.y), dz = u(t.viewer_z) - u(v.z);
    p.depth_key = s(dx * dx + dy * dy + dz * dz);
    return p;
}

// Before each run the outputs hold a pattern, so that whatever a path
// leaves alone can be told from what it wrote.
int32_t old_screen_x(int32_t i) { return s(u(i) * 2654435761u + 17u); }
int32_t old_screen_y(int32_t i) { return s(u(i) * 40503u - 99u); }
int32_t old_depth_key(int32_t i) { return s(u(i) * 69069u + 5u); }

void fill_old_projection() {
    for (int32_t i = 0; i < MAX_VERTICES; ++i) {
        g_vertex_projection.screen_x[i] = old_screen_x(i);
        g_vertex_projection.screen_y[i] = old_screen_y(i);
        g_vertex_projection.depth_key[i] = old_depth_key(i);
        // 7 is neither of the flags the projection writes, so a flag that was left alone can be
        // told from a written 0 or 1.
        g_vertex_projection.in_front[i] = 7;
    }
}

// Runs the projection on every path, with and without keys, and checks
// every vertex in use against the formula and every other one untouched.
void check_projection_on_every_path(const std::string& what) {
    // A copy taken before the runs, so the expectations rest on the transform as it was given.
    const ViewTransform t = g_view_transform;
    const int32_t count = g_mesh.vertex_count;
    for (KernelPath path : paths()) {
        for (bool with_keys : {true, false}) {
            SCOPED_TRACE(what + " path " + name(path) + (with_keys ? " with keys" : " without keys"));
            set_kernel_path(path);
            fill_old_projection();
            project_vertices(with_keys);
            const VertexProjection& p = g_vertex_projection;
            int32_t failures = 0;
            // The loop covers the whole store and not just the object, and it gives up after ten
            // failures per run to keep the output readable.
            for (int32_t i = 0; i < MAX_VERTICES && failures < 10; ++i) {
                // Slots past the count must still hold the pattern. With a count of 9, for
                // example, a path that stored whole blocks of eight would spill into slots 10 to
                // 15 and be caught here.
                if (i >= count) {
                    const bool untouched = p.screen_x[i] == old_screen_x(i) && p.screen_y[i] == old_screen_y(i) &&
                                           p.depth_key[i] == old_depth_key(i) && p.in_front[i] == 7;
                    if (!untouched) {
                        ADD_FAILURE() << "vertex " << i << " beyond the count was written";
                        ++failures;
                    }
                    continue;
                }
                const ProjectedVertex e = expected_projection(t, g_mesh.vertices[i], old_screen_x(i), old_screen_y(i));
                // Without keys the pass must leave depth_key alone, so the old pattern is what is
                // expected.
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
    // Viewer coordinates at the ends of the range make the differences in the depth key wrap:
    // INT32_MAX minus a vertex x of -1 becomes INT32_MIN.
    t.viewer_x = INT32_MAX;
    t.viewer_y = INT32_MIN;
    t.viewer_z = 12345;
}

TEST_F(KernelPathTest, ProjectionOfEdgeNumeratorsAndDivisors) {
    set_pass_through_transform();
    // 0x800000 << 8 is INT32_MIN, 0x7FFFFF << 8 the largest numerator.
    const int32_t numerators[] = {0x800000, -0x800000, 0x7FFFFF, -0x7FFFFF, 0x400000, -1,
                                  0,        1,         3,        255,       0xFFFFFF, 77777};
    const int32_t divisors[] = {INT32_MIN, INT32_MIN + 1, -256,          -2,       -1, 0, 1, 2, 3, 7, 255, 256, 257,
                                65536,     0x7FFFFF00,    INT32_MAX - 1, INT32_MAX};
    int32_t n = 0;
    // Every divisor meets every numerator, 17 times 12 or 204 vertices, which leaves four over
    // after blocks of eight. Negation binds tighter than the exclusive or, so y gets a numerator
    // different from x: for x = 1 it is -1 ^ 0x5A5A = -23131.
    for (int32_t z : divisors)
        for (int32_t x : numerators) g_mesh.vertices[n++] = {x, -x ^ 0x5A5A, z};
    g_mesh.vertex_count = n;
    check_projection_on_every_path("edges");
}

TEST_F(KernelPathTest, ProjectionOfExactAndNearlyExactQuotients) {
    set_pass_through_transform();
    std::mt19937 random(11);
    int32_t n = 0;
    while (n + 3 <= MAX_VERTICES) {
        // x << 8 = q * (256 d) exactly, and the divisors one either side.
        const int32_t d = static_cast<int32_t>(random() % (random() % 2 ? 100u : 0x7FFFFFu)) + 1;
        // Bounds q so that q * d stays within 0x7FFFFF in size and the later shift by 8 cannot
        // wrap. For d = 100 the bound is 83886, and q is then drawn from -83886 to 83886.
        const int32_t largest_q = 0x7FFFFF / d;
        const int32_t q = static_cast<int32_t>(random() % (2u * static_cast<uint32_t>(largest_q) + 1u)) - largest_q;
        const int32_t x = q * d;
        const int32_t y = -x;
        // With d = 3 and q = 5, x is 15 and its numerator 3840. The divisors 768, 767 and 769 then
        // give 5, 5 and 4, so a quotient rounded the wrong way by even one shows up. y is the same
        // case with the sign turned.
        g_mesh.vertices[n++] = {x, y, 256 * d};
        g_mesh.vertices[n++] = {x, y, 256 * d - 1};
        g_mesh.vertices[n++] = {x, y, 256 * d + 1};
    }
    g_mesh.vertex_count = n;
    check_projection_on_every_path("quotients");
}

TEST_F(KernelPathTest, ProjectionWithWrappingTransformsAndCoordinates) {
    std::mt19937 random(12);
    // Twelve counts over 24 rounds use each count twice. As 12 is divisible by both 2 and 3, a
    // count meets the same kind of transform and coordinates both times, with new random values;
    // adding or removing a count changes that pairing.
    const int32_t counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 23, 1001, MAX_VERTICES - 1, MAX_VERTICES};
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
            // One third of the rounds take distances from -1000 to 3999, which can put vertices
            // behind the viewer, and another third take edge values that make the transform's sums
            // wrap.
            g_view.distance = round % 3 == 1 ? static_cast<int32_t>(random() % 5000) - 1000 : edgy_int(random);
            compute_view_transform();
        }
        for (int32_t i = 0; i < count; ++i) {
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
    // The pass has to cut this count down to MAX_VERTICES. Every slot of the store then counts as
    // in use, so all of them are held to the formula and none to the old pattern.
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
        // Even rounds use factors from -512 to 512 with normals from -127 to 127, and odd rounds
        // use edge values whose products wrap.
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
            // Slots beyond the count must still hold -42 afterwards, which shows that a partial
            // last block did not write past the object.
            for (int32_t i = 0; i < MAX_VERTICES; ++i) g_env_coords.env_u[i] = g_env_coords.env_v[i] = -42;
            compute_env_coords();
            for (int32_t i = 0; i < MAX_VERTICES; ++i) {
                int32_t eu = -42, ev = -42;
                if (i < count) {
                    const uint32_t nx = u(g_mesh.normal_x[i]), ny = u(g_mesh.normal_y[i]), nz = u(g_mesh.normal_z[i]);
                    // The sum is made signed before the shift, so the shift rounds down: a sum of
                    // -1 gives -1 and then 126, not 127. A factor of 512 with a normal of 127
                    // gives 65024 >> 9 = 127 and so 254, while a normal of -127 gives 0.
                    eu = s(u(s(u(t.rot[0][0]) * nx + u(t.rot[0][1]) * ny) >> 9) + 127u);
                    ev = s(u(s(u(t.rot[1][0]) * nx + u(t.rot[1][1]) * ny + u(t.rot[1][2]) * nz) >> 9) + 127u);
                }
                ASSERT_EQ(g_env_coords.env_u[i], eu) << i;
                ASSERT_EQ(g_env_coords.env_v[i], ev) << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Culling and the draw list.

bool expected_visible(int32_t t) {
    const ViewTransform& view = g_view_transform;
    const Vector3& n = g_mesh.face_normals[t];
    const Vector3& g = g_mesh.centroids[t];
    // The dot product of the normal with the direction from centroid to viewer, modulo 2^32; a
    // positive result hides the triangle. With a normal of (1, 0, 0), a viewer x of 1000 and a
    // centroid x of 999 it is +1 and hidden, while a centroid x of 1001 gives -1 and is drawn.
    const int32_t facing = s((u(view.viewer_x) - u(g.x)) * u(n.x) + (u(view.viewer_y) - u(g.y)) * u(n.y) +
                             (u(view.viewer_z) - u(g.z)) * u(n.z));
    if (facing > 0) return false;
    const Triangle& tri = g_mesh.triangles[t];
    // The range test has to come before the flag is read, since an index may lie outside the
    // store. An index past the object but inside the store is not refused for that; its flag
    // decides, and only exactly 1 counts as in front.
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
        // The key is the sum of the three vertex keys and may wrap. The lookups stay inside the
        // store because expected_visible has already refused other indices. Entries are in rising
        // triangle order, which the paths must reproduce before any sorting.
        list.push_back({s(u(key[tri.first]) + u(key[tri.second]) + u(key[tri.third])), t});
    }
    return list;
}

void check_draw_list_on_every_path(const std::string& what) {
    // The drawn count may be negative or larger than the store in some tests, so it is brought
    // into range before the expectation is built.
    const int32_t count = std::clamp(g_mesh.drawn_triangle_count, 0, MAX_TRIANGLES);
    const std::vector<DrawEntry> expected = expected_draw_list(count);
    for (KernelPath path : paths()) {
        SCOPED_TRACE(what + " path " + name(path));
        set_kernel_path(path);
        // An impossible count, so a path that never sets it fails even when the expected list is
        // empty.
        g_draw_list.count = -5;
        build_draw_list();
        ASSERT_EQ(g_draw_list.count, static_cast<int32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(g_draw_list.entries[i].triangle_index, expected[i].triangle_index) << i;
            ASSERT_EQ(g_draw_list.entries[i].key, expected[i].key) << i;
        }
        // The single-triangle test must agree with the list built in bulk, so both are held to the
        // same expectation.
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
        // The elements of a braced list are evaluated from left to right, so a given seed yields
        // the same triangles with every compiler. Plain function arguments would not promise that.
        g_mesh.triangles[t] = {index(), index(), index()};
        auto value = [&] { return wild ? edgy_int(random) : static_cast<int32_t>(random() % 2001) - 1000; };
        g_mesh.face_normals[t] = {value(), value(), value()};
        g_mesh.centroids[t] = {value(), value(), value()};
    }
    g_mesh.triangle_count = count;
    // check_draw_list_on_every_path takes its count from this field, not from triangle_count, so
    // both are set.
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
    // Eleven counts over 22 rounds: because 11 is odd, each count comes up once with ordinary
    // values and once with wild ones.
    const int32_t counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 1000, MAX_TRIANGLES - 1, MAX_TRIANGLES};
    for (int32_t round = 0; round < 22; ++round) {
        const int32_t count = counts[round % (sizeof counts / sizeof counts[0])];
        const int32_t vertices = 1 + static_cast<int32_t>(random() % MAX_VERTICES);
        g_mesh.vertex_count = vertices;
        random_triangles(random, count, vertices, round % 2 == 1);
        set_viewer(random, round % 2 == 1);
        for (int32_t i = 0; i < MAX_VERTICES; ++i) {
            // Flags beyond the object are 0, and random_triangles names only vertices below this
            // count, so facing alone decides here which triangles are kept.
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
            // Odd rounds mix the flags over the whole store, about 90 in 100 being 1, 7 being 0
            // and 3 being 2. Even rounds put the entire object in front, so only stray indices can
            // bring in another flag.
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
            // -1, INT32_MIN and MAX_VERTICES have to be refused without a lookup. MAX_VERTICES - 1
            // and the first index past the object, where they lie in the store, are settled by
            // whatever stale flag is there.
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
        // 40 is five whole blocks of eight, 41 leaves a single triangle over, and 3000 is a longer
        // run.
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
            // The flag in the store decides, not the object's size. A path that skipped the flags
            // because the whole object is in front would draw this triangle in the round with
            // stale 0 as well.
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
        // The zero sits at position block % 8. In block 10 it is triangle 82, where 65536 * 65536
        // wraps to 0, and it is the only one of its block to be drawn because its neighbours face
        // +1. In block 3 it is triangle 27, and its neighbours at -1 are drawn too.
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
        // Checks the construction itself before any path runs: the zeros and all of the odd blocks
        // must come out visible by the formula.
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
    // A negative count must behave as 0 and give an empty list.
    g_mesh.drawn_triangle_count = -3;
    check_draw_list_on_every_path("negative");
}

// ---------------------------------------------------------------------------
// The sort.

void check_sort_on_every_path(const std::vector<DrawEntry>& entries, const std::string& what) {
    std::vector<DrawEntry> expected = entries;
    // Entries that compare equal must stay in the order they came in, and the check on
    // triangle_index below would show a path that swapped them.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const DrawEntry& p, const DrawEntry& q) { return compare_draw_entries(&p, &q) < 0; });
    for (KernelPath path : paths()) {
        SCOPED_TRACE(what + " path " + name(path));
        set_kernel_path(path);
        // sort_draw_list works in place, so the unsorted entries are copied in again for each
        // path; otherwise the second path would be given a list already in order.
        std::copy(entries.begin(), entries.end(), g_draw_list.entries);
        g_draw_list.count = static_cast<int32_t>(entries.size());
        sort_draw_list();
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(g_draw_list.entries[i].key, expected[i].key) << i;
            ASSERT_EQ(g_draw_list.entries[i].triangle_index, expected[i].triangle_index) << i;
        }
    }
    set_kernel_path(KernelPath::best);
}

TEST_F(KernelPathTest, SortOfEverySpanWidth) {
    // Spans of 1 to 32 bits give one, two or three passes of every digit
    // width; sizes around 8 and 16 leave partial vectors.
    std::mt19937 random(41);
    const int32_t sizes[] = {2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1000, 6219, MAX_TRIANGLES};
    for (int32_t bits = 1; bits <= 32; ++bits) {
        for (int32_t size : sizes) {
            // Shifting a 32-bit value by 32 is undefined, so the full width is written out. For 3
            // bits the mask is 7.
            const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            // The offset is added unsigned and may pass INT32_MAX, which puts keys at both ends of
            // the signed range: a base of INT32_MAX with 1 bit gives INT32_MAX and INT32_MIN.
            const int32_t base = random_int(random);
            std::vector<DrawEntry> entries;
            for (int32_t i = 0; i < size; ++i) entries.push_back({s(u(base) + (random() & mask)), i});
            // The whole span, so the widest digit is in use.
            entries[random() % static_cast<uint32_t>(size)].key = base;
            entries[random() % static_cast<uint32_t>(size)].key = s(u(base) + mask);
            check_sort_on_every_path(entries, "bits " + std::to_string(bits) + " size " + std::to_string(size));
        }
    }
}

TEST_F(KernelPathTest, SortOfTiesExtremesAndFrameKeys) {
    std::mt19937 random(42);
    for (int32_t round = 0; round < 40; ++round) {
        const int32_t size = round % 5 == 0 ? MAX_TRIANGLES : static_cast<int32_t>(random() % 3000);
        std::vector<DrawEntry> entries;
        for (int32_t i = 0; i < size; ++i) {
            int32_t key;
            // Few distinct keys, the constant 77 and the two extremes give many ties, mixed with
            // keys of any size, so equal and widely separated keys occur in the same list.
            switch ((random() + static_cast<uint32_t>(round)) % 6) {
                case 0: key = random_int(random); break;
                case 1: key = static_cast<int32_t>(random() % 4); break;
                case 2: key = static_cast<int32_t>(random() % 14000000); break;
                case 3: key = random() % 2 ? INT32_MIN : INT32_MAX; break;
                case 4: key = 77; break;
                default: key = -static_cast<int32_t>(random() % 3000); break;
            }
            // The indices are random and may repeat, unlike the rising ones of the width test.
            // Ties kept in input order and ties ordered by index therefore give different lists.
            entries.push_back({key, static_cast<int32_t>(random() % MAX_TRIANGLES)});
        }
        check_sort_on_every_path(entries, "round " + std::to_string(round));
    }
    // Every key equal, and keys that differ only in the lowest bit.
    check_sort_on_every_path(std::vector<DrawEntry>(100, DrawEntry{INT32_MIN, 3}), "equal");
    std::vector<DrawEntry> alternating;
    for (int32_t i = 0; i < 100; ++i) alternating.push_back({i % 2, i});
    check_sort_on_every_path(alternating, "alternating");
}

// ---------------------------------------------------------------------------
// Whole frames.

struct FrameCase {
    std::string object;                      // PLG text
    int32_t yaw, pitch, distance_per_mille;  // distance as a fraction of the extent
};

// Returns an empty string when the file cannot be opened, which the frame test turns into a
// failure before loading.
std::string read_file(const std::string& path) {
    std::string text;
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    std::fclose(stream);
    return text;
}

TEST_F(KernelPathTest, WholeFramesAreTheSameOnEveryPath) {
    fill_texture_with_tiles();
    const std::string objects[] = {cube_plg(), octahedron_plg(),
                                   read_file(std::string(GLINT_SOURCE_DIR) + "/assets/objects/torus15k.plg"),
                                   read_file(std::string(GLINT_SOURCE_DIR) + "/assets/objects/knot.plg"),
                                   read_file(std::string(GLINT_SOURCE_DIR) + "/assets/objects/vase.plg")};
    const int32_t views[][3] = {{0, 60, 1500}, {37, 30, 1500}, {200, -60, 400}, {359, 90, 1000},
                                {90, 0, 250},  {10, 45, 30},   {123, 17, 0},    {300, 70, -900}};
    for (const std::string& object : objects) {
        ASSERT_FALSE(object.empty());
        ASSERT_EQ(load_object_text(object), 0);
        for (const auto& view : views) {
            g_view.yaw = view[0];
            g_view.pitch = view[1];
            // The product is formed in 64 bits so that a large extent cannot overflow before the
            // division. An extent of 100 with 1500 per mille gives 150, and -900 gives -90, which
            // is a negative distance.
            g_view.distance = static_cast<int32_t>(static_cast<int64_t>(g_mesh.extent) * view[2] / 1000);
            std::vector<uint8_t> first_frame;
            std::vector<int32_t> first_order;
            for (KernelPath path : paths()) {
                SCOPED_TRACE(std::string(name(path)) + " yaw " + std::to_string(view[0]) + " pitch " +
                             std::to_string(view[1]) + " distance " + std::to_string(g_view.distance));
                set_kernel_path(path);
                reset_frame();
                // Vertices behind the viewer keep their old screen values, so without this reset a
                // path could pass by inheriting results from the one before it.
                g_vertex_projection = VertexProjection{};
                // This has to come before the next call, which reads the rotation it stores.
                compute_view_transform();
                compute_env_coords();
                draw_solid_frame();
                const std::vector<uint8_t> frame(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS);
                std::vector<int32_t> order;
                for (int32_t i = 0; i < g_draw_list.count; ++i) order.push_back(g_draw_list.entries[i].triangle_index);
                // The plain path comes first in paths() and provides the reference. Without AVX2
                // there is no second run, so nothing is compared for the view.
                if (first_frame.empty()) {
                    first_frame = frame;
                    first_order = order;
                } else {
                    EXPECT_TRUE(frame == first_frame);
                    EXPECT_TRUE(order == first_order);
                }
            }
        }
    }
}

TEST_F(KernelPathTest, BestIsTheWidestAvailablePath) {
    set_kernel_path(KernelPath::best);
    EXPECT_EQ(kernel_path(), kernel_path_available(KernelPath::avx2) ? KernelPath::avx2 : KernelPath::plain);
    set_kernel_path(KernelPath::plain);
    EXPECT_EQ(kernel_path(), KernelPath::plain);
    // Asking for AVX2 is allowed on any processor; where it is not available, plain must be in
    // force afterwards.
    set_kernel_path(KernelPath::avx2);
    EXPECT_EQ(kernel_path(), kernel_path_available(KernelPath::avx2) ? KernelPath::avx2 : KernelPath::plain);
}

}  // namespace
