// One-time preparation of a freshly read mesh, so that every frame only
// rotates what is computed here. All sums and products are signed 32-bit and
// keep their low 32 bits (the build uses -fwrapv): objects big enough to
// overflow them get the same wrapped numbers on every machine.
#include "model/mesh_preparation.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/arith.h"
#include "model/mesh.h"

namespace {

// The bounds start at ±2100000000, not at the extremes of int32, as they
// always have; coordinates beyond them are left to the 32-bit arithmetic.
constexpr int32_t BOUND_START = 2100000000;

struct Bounds {
    int32_t min, max;
};

void widen(Bounds& bounds, int32_t value) {
    if (value > bounds.max) bounds.max = value;
    if (value < bounds.min) bounds.min = value;
}

int32_t middle(const Bounds& bounds) { return div_trunc(bounds.max + bounds.min, 2); }

Vector3 difference(const Vertex& a, const Vertex& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }

Vector3 cross(const Vector3& u, const Vector3& w) {
    return Vector3{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

void add_to_vertex_normal(int32_t vertex, const Vector3& n) {
    g_mesh.normal_x[vertex] += n.x;
    g_mesh.normal_y[vertex] += n.y;
    g_mesh.normal_z[vertex] += n.z;
}

// The length is rounded to single precision, but the division and the
// scaling to 127 stay in double: a sum of (149, -2050, 949) gives y = -114
// this way and -115 with a float division.
int32_t scale_component(int32_t sum, float length) {
    const double scaled = (static_cast<double>(sum) / static_cast<double>(length)) * 127.0;
    // |sum| <= length up to rounding, so this lies within -127..127.
    return static_cast<int32_t>(scaled);
}

void normalise_vertex_normal(int32_t vertex) {
    const double x = g_mesh.normal_x[vertex];
    const double y = g_mesh.normal_y[vertex];
    const double z = g_mesh.normal_z[vertex];
    const double length = std::sqrt((z * z + y * y) + x * x);
    float rounded = static_cast<float>(length);
    g_mesh.zero_normal[vertex] = 0;
    if (length == 0.0) {
        rounded = 1.0f;
        g_mesh.zero_normal[vertex] = 1;
    }
    g_mesh.normal_x[vertex] = scale_component(g_mesh.normal_x[vertex], rounded);
    g_mesh.normal_y[vertex] = scale_component(g_mesh.normal_y[vertex], rounded);
    g_mesh.normal_z[vertex] = scale_component(g_mesh.normal_z[vertex], rounded);
}

}  // namespace

void centre_mesh() {
    if (g_mesh.vertex_count == 0) return;
    Bounds x{BOUND_START, -BOUND_START};
    Bounds y{BOUND_START, -BOUND_START};
    Bounds z{BOUND_START, -BOUND_START};
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        widen(x, g_mesh.vertices[i].x);
        widen(y, g_mesh.vertices[i].y);
        widen(z, g_mesh.vertices[i].z);
    }
    const int32_t cx = middle(x);
    const int32_t cy = middle(y);
    const int32_t cz = middle(z);
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        g_mesh.vertices[i].x -= cx;
        g_mesh.vertices[i].y -= cy;
        g_mesh.vertices[i].z -= cz;
    }
}

void compute_normals() {
    std::memset(g_mesh.normal_x, 0, sizeof g_mesh.normal_x);
    std::memset(g_mesh.normal_y, 0, sizeof g_mesh.normal_y);
    std::memset(g_mesh.normal_z, 0, sizeof g_mesh.normal_z);
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        const Triangle& triangle = g_mesh.triangles[t];
        const Vertex& p = g_mesh.vertices[triangle.first];
        const Vertex& q = g_mesh.vertices[triangle.second];
        const Vertex& r = g_mesh.vertices[triangle.third];
        const Vector3 n = cross(difference(r, p), difference(r, q));
        g_mesh.face_normals[t] = n;
        add_to_vertex_normal(triangle.first, n);
        add_to_vertex_normal(triangle.second, n);
        add_to_vertex_normal(triangle.third, n);
    }
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) normalise_vertex_normal(i);
}

void compute_centroids() {
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        const Triangle& triangle = g_mesh.triangles[t];
        const Vertex& p = g_mesh.vertices[triangle.first];
        const Vertex& q = g_mesh.vertices[triangle.second];
        const Vertex& r = g_mesh.vertices[triangle.third];
        g_mesh.centroids[t] = Vector3{(p.x + q.x + r.x) / 3, (p.y + q.y + r.y) / 3, (p.z + q.z + r.z) / 3};
    }
}
