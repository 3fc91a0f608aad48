// The solid frame: back faces culled, the rest painted far to near (there is
// no depth buffer), each filled with the environment map.
#include "render/solid_frame.h"

#include <cstring>

#include "render/rasteriser.h"
#include "render/view_transform.h"

DrawList g_draw_list;

namespace {

// The entries of g_draw_list between the passes of the radix sort.
DrawEntry g_sort_scratch[MAX_TRIANGLES];

constexpr int RADIX_BITS = 11;
constexpr uint32_t RADIX_BUCKETS = 1u << RADIX_BITS;
constexpr int RADIX_PASSES = 3;  // 33 bits cover the 32-bit key
uint32_t g_radix_counts[RADIX_PASSES][RADIX_BUCKETS];

// Maps a key so that ascending unsigned order is descending signed order:
// flipping the sign bit orders signed values as unsigned, and flipping all
// the bits reverses that order.
inline uint32_t descending_sort_key(int32_t key) { return static_cast<uint32_t>(key) ^ 0x7FFFFFFFu; }

inline uint32_t radix_digit(uint32_t sort_key, int pass) {
    return (sort_key >> (pass * RADIX_BITS)) & (RADIX_BUCKETS - 1);
}

int32_t triangles_in_use() {
    const int32_t count = g_mesh.drawn_triangle_count;
    if (count < 0) return 0;
    return count < MAX_TRIANGLES ? count : MAX_TRIANGLES;
}

inline bool vertex_in_store(int32_t i) { return static_cast<uint32_t>(i) < static_cast<uint32_t>(MAX_VERTICES); }

}  // namespace

// A least-significant-digit radix sort: linear in the number of entries and
// stable by construction, so equal keys keep ascending triangle index and
// every frame is reproducible. Passes whose digit is the same for every
// entry would move nothing and are skipped.
void sort_draw_list() {
    const int32_t count = g_draw_list.count;
    if (count < 2) return;
    std::memset(g_radix_counts, 0, sizeof g_radix_counts);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t key = descending_sort_key(g_draw_list.entries[i].key);
        for (int pass = 0; pass < RADIX_PASSES; ++pass) ++g_radix_counts[pass][radix_digit(key, pass)];
    }

    DrawEntry* from = g_draw_list.entries;
    DrawEntry* to = g_sort_scratch;
    for (int pass = 0; pass < RADIX_PASSES; ++pass) {
        uint32_t* counts = g_radix_counts[pass];
        const uint32_t first_digit = radix_digit(descending_sort_key(from[0].key), pass);
        if (counts[first_digit] == static_cast<uint32_t>(count)) continue;
        uint32_t offset = 0;
        for (uint32_t d = 0; d < RADIX_BUCKETS; ++d) {
            const uint32_t n = counts[d];
            counts[d] = offset;
            offset += n;
        }
        for (int32_t i = 0; i < count; ++i) {
            const DrawEntry entry = from[i];
            to[counts[radix_digit(descending_sort_key(entry.key), pass)]++] = entry;
        }
        DrawEntry* swap = from;
        from = to;
        to = swap;
    }
    if (from != g_draw_list.entries) std::memcpy(g_draw_list.entries, from, sizeof(DrawEntry) * count);
}

void build_draw_list() {
    const VertexProjection& p = g_vertex_projection;
    const int32_t count = triangles_in_use();
    int32_t used = 0;
    for (int32_t t = 0; t < count; ++t) {
        if (!triangle_visible(t)) continue;
        const Triangle& tri = g_mesh.triangles[t];
        g_draw_list.entries[used].key = p.depth_key[tri.second] + p.depth_key[tri.third] + p.depth_key[tri.first];
        g_draw_list.entries[used].triangle_index = t;
        ++used;
    }
    g_draw_list.count = used;
}

namespace {

inline RasterVertex raster_vertex(int32_t i) {
    return {g_vertex_projection.screen_x[i], g_vertex_projection.screen_y[i], g_env_coords.env_u[i],
            g_env_coords.env_v[i]};
}

}  // namespace

void fill_draw_list() {
    for (int32_t e = 0; e < g_draw_list.count; ++e) {
        const Triangle& tri = g_mesh.triangles[g_draw_list.entries[e].triangle_index];
        fill_triangle(raster_vertex(tri.first), raster_vertex(tri.second), raster_vertex(tri.third));
    }
}

bool triangle_visible(int32_t t) {
    const Triangle& tri = g_mesh.triangles[t];
    // A triangle naming a vertex outside the store (which the reader never
    // lets through) is not drawn, rather than read past the arrays.
    if (!vertex_in_store(tri.first) || !vertex_in_store(tri.second) || !vertex_in_store(tri.third)) return false;
    const uint8_t* in_front = g_vertex_projection.in_front;
    if (in_front[tri.first] != 1 || in_front[tri.second] != 1 || in_front[tri.third] != 1) return false;
    const Vector3& n = g_mesh.face_normals[t];
    const Vector3& g = g_mesh.centroids[t];
    const ViewTransform& view = g_view_transform;
    const int32_t facing = (view.viewer_x - g.x) * n.x + (view.viewer_y - g.y) * n.y + (view.viewer_z - g.z) * n.z;
    return facing <= 0;
}

int compare_draw_entries(const DrawEntry* p, const DrawEntry* q) {
    if (p->key > q->key) return -1;
    if (p->key < q->key) return 1;
    return 0;
}

void draw_solid_frame() {
    project_vertices(true);
    build_draw_list();
    sort_draw_list();
    fill_draw_list();
}
