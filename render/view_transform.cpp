// The camera: a viewer on a sphere of radius distance around the origin,
// looking at it, with a focal length of 256 pixels. All per-frame work is
// 32-bit integer arithmetic (wrapping, -fwrapv); floating point fills the
// tables, and in the AVX2 path stands in for the integer division of the
// projection, where it gives the same quotient (see divide8 in
// view_transform_avx2.cpp).
#include "render/view_transform.h"

#include <cmath>

#include "base/arith.h"
#include "render/kernel_path.h"
#include "render/mesh_in_use.h"
#include "render/view_transform_avx2.h"
#include "view/view_state.h"

TrigTables g_trig_tables;
ViewTransform g_view_transform;
VertexProjection g_vertex_projection;
EnvCoords g_env_coords;

namespace {

// Degrees to radians with pi shortened to 3.1415926: the tables are built
// from this factor, so they are neither exactly periodic nor symmetric.
constexpr double DEGREES_TO_RADIANS = 3.1415926 / 180.0;

// Index of an angle in the tables. The controls keep angles within
// -720..719; an angle beyond that (which nothing should hand us) is reduced
// modulo 360 rather than read outside the tables.
int32_t table_index(int32_t angle) {
    if (angle < -TRIG_ANGLE_OFFSET || angle >= TRIG_TABLE_SIZE - TRIG_ANGLE_OFFSET) angle %= 360;
    return angle + TRIG_ANGLE_OFFSET;
}

}  // namespace

void build_trig_tables() {
    for (int32_t i = 0; i < TRIG_TABLE_SIZE; ++i) {
        const double angle = i * DEGREES_TO_RADIANS;
        g_trig_tables.sin_table[i] = static_cast<int32_t>(std::sin(angle) * 256.0);
        g_trig_tables.cos_table[i] = static_cast<int32_t>(std::cos(angle) * 256.0);
    }
}

void compute_view_transform() {
    const int32_t yaw = table_index(g_view.yaw);
    const int32_t pitch = table_index(g_view.pitch);
    const int32_t sy = g_trig_tables.sin_table[yaw];
    const int32_t cy = g_trig_tables.cos_table[yaw];
    const int32_t sp = g_trig_tables.sin_table[pitch];
    const int32_t cp = g_trig_tables.cos_table[pitch];
    const int32_t distance = g_view.distance;

    ViewTransform& t = g_view_transform;
    t.rot[0][0] = -(2 * sy);
    t.rot[0][1] = 2 * cy;
    t.rot[0][2] = 0;
    t.rot[1][0] = (cp * cy) >> 7;
    t.rot[1][1] = (cp * sy) >> 7;
    t.rot[1][2] = -(2 * sp);
    // Negated before the shift, so the quotient rounds toward minus infinity.
    t.rot[2][0] = (-(sp * cy)) >> 7;
    t.rot[2][1] = (-(sp * sy)) >> 7;
    t.rot[2][2] = -(2 * cp);
    t.depth_offset = shl32(distance, 9);
    // The two table values first, then the distance, then one shift.
    t.viewer_x = (distance * (sp * cy)) >> 16;
    t.viewer_y = (distance * (sp * sy)) >> 16;
    t.viewer_z = (distance * cp) >> 8;
}

namespace {

// The view transform's factors in locals, read once per pass.
struct ProjectionTerms {
    int32_t r00, r01, r10, r11, r12, r20, r21, r22;
    int32_t offset;
    int32_t vx, vy, vz;
};

ProjectionTerms projection_terms() {
    const ViewTransform& t = g_view_transform;
    return {t.rot[0][0], t.rot[0][1], t.rot[1][0],    t.rot[1][1], t.rot[1][2], t.rot[2][0],
            t.rot[2][1], t.rot[2][2], t.depth_offset, t.viewer_x,  t.viewer_y,  t.viewer_z};
}

// The projection of vertices first to end - 1 one at a time: the formula
// itself, which the vector path must match in every bit. It also finishes
// the few vertices that do not fill a whole vector. Kept out of line: inlined
// into project_vertices, the loop is laid out around the dispatch's
// registers and runs about a tenth slower.
template <bool WithKeys>
[[gnu::noinline]] void project_plain(const ProjectionTerms& c, int32_t first, int32_t end) {
    VertexProjection& p = g_vertex_projection;
    for (int32_t i = first; i < end; ++i) {
        const Vertex& v = g_mesh.vertices[i];
        const int32_t x = shl32(c.r00 * v.x + c.r01 * v.y, 8);
        const int32_t y = shl32(c.r10 * v.x + c.r11 * v.y + c.r12 * v.z, 8);
        const int32_t z = c.r20 * v.x + c.r21 * v.y + c.r22 * v.z + c.offset;
        if (z > 0) {
            // z > 0 rules out both a zero divisor and INT32_MIN / -1.
            p.in_front[i] = 1;
            p.screen_x[i] = x / z + 300;
            p.screen_y[i] = y / z + 200;
        } else {
            p.in_front[i] = 0;
        }
        if (WithKeys) {
            const int32_t dx = c.vx - v.x, dy = c.vy - v.y, dz = c.vz - v.z;
            p.depth_key[i] = dx * dx + dy * dy + dz * dz;
        }
    }
}

void env_coords_plain(int32_t first, int32_t end) {
    const ProjectionTerms c = projection_terms();
    for (int32_t i = first; i < end; ++i) {
        const int32_t nx = g_mesh.normal_x[i], ny = g_mesh.normal_y[i], nz = g_mesh.normal_z[i];
        g_env_coords.env_u[i] = ((c.r00 * nx + c.r01 * ny) >> 9) + 127;
        g_env_coords.env_v[i] = ((c.r10 * nx + c.r11 * ny + c.r12 * nz) >> 9) + 127;
    }
}

}  // namespace

void project_vertices(bool with_depth_keys) {
    const int32_t count = vertices_in_use();
    int32_t done = 0;
#if GLINT_HAS_AVX2_KERNELS
    if (kernel_path() == KernelPath::avx2) done = project_vertices_avx2(count, with_depth_keys);
#endif
    const ProjectionTerms c = projection_terms();
    if (with_depth_keys)
        project_plain<true>(c, done, count);
    else
        project_plain<false>(c, done, count);
}

void compute_env_coords() {
    const int32_t count = vertices_in_use();
    int32_t done = 0;
#if GLINT_HAS_AVX2_KERNELS
    if (kernel_path() == KernelPath::avx2) done = env_coords_avx2(count);
#endif
    env_coords_plain(done, count);
}
