// The solid frame: back faces culled, the rest painted far to near (there is
// no depth buffer), each filled with the environment map.
#include "render/solid_frame.h"

#include <cstring>

#include "display/display_surface.h"
#include "render/rasteriser.h"
#include "render/view_transform.h"

DrawList g_draw_list;

namespace {

// The entries of g_draw_list between the passes of the radix sort.
DrawEntry g_sort_scratch[MAX_TRIANGLES];

// Wide digits keep the passes few (two for the keys of a usual frame) and
// spread neighbouring entries over many buckets, so that one bucket's count
// is seldom incremented twice in a row, which would chain the stores.
constexpr int RADIX_BITS = 12;
constexpr uint32_t RADIX_BUCKETS = 1u << RADIX_BITS;
constexpr int RADIX_PASSES = 3;  // 36 bits cover every 32-bit span
uint32_t g_radix_counts[RADIX_PASSES][RADIX_BUCKETS];

// The distance of a key below the largest key of the frame, as an unsigned
// number: ascending distance is descending key, and the difference of two
// signed 32-bit values always fits 32 unsigned bits. The keys of a frame
// span far less than 32 bits, so fewer passes are needed.
inline uint32_t distance_below(int32_t largest, int32_t key) {
    return static_cast<uint32_t>(largest) - static_cast<uint32_t>(key);
}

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
// every frame is reproducible.
void sort_draw_list() {
    const int32_t count = g_draw_list.count;
    if (count < 2) return;
    DrawEntry* entries = g_draw_list.entries;
    int32_t largest = entries[0].key, smallest = entries[0].key;
    for (int32_t i = 1; i < count; ++i) {
        const int32_t key = entries[i].key;
        largest = key > largest ? key : largest;
        smallest = key < smallest ? key : smallest;
    }
    const uint32_t span = distance_below(largest, smallest);
    int passes = 0;
    while (passes < RADIX_PASSES && (span >> (passes * RADIX_BITS)) != 0) ++passes;

    std::memset(g_radix_counts, 0, sizeof g_radix_counts[0] * passes);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t key = distance_below(largest, entries[i].key);
        for (int pass = 0; pass < passes; ++pass) ++g_radix_counts[pass][radix_digit(key, pass)];
    }

    DrawEntry* from = entries;
    DrawEntry* to = g_sort_scratch;
    for (int pass = 0; pass < passes; ++pass) {
        uint32_t* counts = g_radix_counts[pass];
        uint32_t offset = 0;
        for (uint32_t d = 0; d < RADIX_BUCKETS; ++d) {
            const uint32_t n = counts[d];
            counts[d] = offset;
            offset += n;
        }
        for (int32_t i = 0; i < count; ++i) {
            const DrawEntry entry = from[i];
            to[counts[radix_digit(distance_below(largest, entry.key), pass)]++] = entry;
        }
        DrawEntry* swap = from;
        from = to;
        to = swap;
    }
    if (from != entries) std::memcpy(entries, from, sizeof(DrawEntry) * count);
}

void build_draw_list() {
    const VertexProjection& p = g_vertex_projection;
    const int32_t count = triangles_in_use();
    DrawEntry* entries = g_draw_list.entries;
    int32_t used = 0;
    for (int32_t t = 0; t < count; ++t) {
        if (!triangle_visible(t)) continue;
        const Triangle& tri = g_mesh.triangles[t];
        entries[used].key = p.depth_key[tri.second] + p.depth_key[tri.third] + p.depth_key[tri.first];
        entries[used].triangle_index = t;
        ++used;
    }
    g_draw_list.count = used;
}

namespace {

// The rasteriser's vertices, x, y, u, v side by side, so that a triangle's
// three are three reads instead of twelve scattered ones.
RasterVertex g_raster_vertices[MAX_VERTICES];

void pack_raster_vertices() {
    const int32_t count = g_mesh.vertex_count < 0 ? 0 : (g_mesh.vertex_count < MAX_VERTICES ? g_mesh.vertex_count : MAX_VERTICES);
    const VertexProjection& p = g_vertex_projection;
    for (int32_t i = 0; i < count; ++i)
        g_raster_vertices[i] = {p.screen_x[i], p.screen_y[i], g_env_coords.env_u[i], g_env_coords.env_v[i]};
}

}  // namespace

void fill_draw_list() {
    pack_raster_vertices();
    fill_draw_entries(g_raster_vertices, g_mesh.triangles, g_draw_list.entries, g_draw_list.count);
}

bool triangle_visible(int32_t t) {
    // All conditions must hold; the facing value comes first because it
    // reads the triangle's own records in order, and for the half of the
    // triangles that face away neither their vertices nor the flags of
    // those are read.
    const Vector3& n = g_mesh.face_normals[t];
    const Vector3& g = g_mesh.centroids[t];
    const ViewTransform& view = g_view_transform;
    const int32_t facing = (view.viewer_x - g.x) * n.x + (view.viewer_y - g.y) * n.y + (view.viewer_z - g.z) * n.z;
    if (facing > 0) return false;
    const Triangle& tri = g_mesh.triangles[t];
    // A triangle naming a vertex outside the store (which the reader never
    // lets through) is not drawn, rather than read past the arrays.
    if (!vertex_in_store(tri.first) || !vertex_in_store(tri.second) || !vertex_in_store(tri.third)) return false;
    const uint8_t* in_front = g_vertex_projection.in_front;
    return in_front[tri.first] == 1 && in_front[tri.second] == 1 && in_front[tri.third] == 1;
}

void mark_visible_triangles(uint8_t* visible, int32_t count) {
    for (int32_t t = 0; t < count; ++t) visible[t] = triangle_visible(t) ? 1 : 0;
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
