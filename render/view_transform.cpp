// The camera: a viewer on a sphere of radius distance around the origin,
// looking at it, with a focal length of 256 pixels. All per-frame work is
// 32-bit integer arithmetic (wrapping, -fwrapv); floating point only fills
// the tables.
#include "render/view_transform.h"

#include <cmath>

#include "base/arith.h"
#include "shell/view_state.h"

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

// The number of vertices the per-vertex loops walk, never beyond the arrays.
int32_t vertices_in_use() {
    const int32_t count = g_mesh.vertex_count;
    if (count < 0) return 0;
    return count < MAX_VERTICES ? count : MAX_VERTICES;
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

void project_vertices(bool with_depth_keys) {
    const ViewTransform& t = g_view_transform;
    const int32_t r00 = t.rot[0][0], r01 = t.rot[0][1];
    const int32_t r10 = t.rot[1][0], r11 = t.rot[1][1], r12 = t.rot[1][2];
    const int32_t r20 = t.rot[2][0], r21 = t.rot[2][1], r22 = t.rot[2][2];
    const int32_t offset = t.depth_offset;
    const int32_t vx = t.viewer_x, vy = t.viewer_y, vz = t.viewer_z;
    VertexProjection& p = g_vertex_projection;
    const int32_t count = vertices_in_use();

    for (int32_t i = 0; i < count; ++i) {
        const Vertex& v = g_mesh.vertices[i];
        const int32_t x = shl32(r00 * v.x + r01 * v.y, 8);
        const int32_t y = shl32(r10 * v.x + r11 * v.y + r12 * v.z, 8);
        const int32_t z = r20 * v.x + r21 * v.y + r22 * v.z + offset;
        if (z > 0) {
            // z > 0 rules out both a zero divisor and INT32_MIN / -1.
            p.in_front[i] = 1;
            p.screen_x[i] = x / z + 300;
            p.screen_y[i] = y / z + 200;
        } else {
            p.in_front[i] = 0;
        }
        if (with_depth_keys) {
            const int32_t dx = vx - v.x, dy = vy - v.y, dz = vz - v.z;
            p.depth_key[i] = dx * dx + dy * dy + dz * dz;
        }
    }
}

void compute_env_coords() {
    const ViewTransform& t = g_view_transform;
    const int32_t r00 = t.rot[0][0], r01 = t.rot[0][1];
    const int32_t r10 = t.rot[1][0], r11 = t.rot[1][1], r12 = t.rot[1][2];
    const int32_t count = vertices_in_use();

    for (int32_t i = 0; i < count; ++i) {
        const int32_t nx = g_mesh.normal_x[i], ny = g_mesh.normal_y[i], nz = g_mesh.normal_z[i];
        g_env_coords.env_u[i] = ((r00 * nx + r01 * ny) >> 9) + 127;
        g_env_coords.env_v[i] = ((r10 * nx + r11 * ny + r12 * nz) >> 9) + 127;
    }
}
