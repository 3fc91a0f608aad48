// The solid frame: back faces culled, the rest painted far to near (there is
// no depth buffer), each filled with the environment map.
#include "render/solid_frame.h"

#include "display/display_surface.h"
#include "render/draw_list_filler.h"
#include "render/draw_order.h"
#include "render/kernel_path.h"
#include "render/mesh_in_use.h"
#include "render/solid_frame_avx2.h"
#include "render/view_transform.h"

namespace {

// The facing value of triangle t: the scalar product of its face normal with
// the way from its centroid to the viewer; 0 or less faces the viewer.
inline int32_t facing_value(int32_t t) {
    const Vector3& n = g_mesh.face_normals[t];
    const Vector3& g = g_mesh.centroids[t];
    const ViewTransform& view = g_view_transform;
    return (view.viewer_x - g.x) * n.x + (view.viewer_y - g.y) * n.y + (view.viewer_z - g.z) * n.z;
}

// The plain path: triangle_visible on each triangle in turn.
int32_t build_plain(int32_t first, int32_t end, int32_t used) {
    const VertexProjection& p = g_vertex_projection;
    DrawEntry* entries = g_draw_list.entries;
    for (int32_t t = first; t < end; ++t) {
        if (!triangle_visible(t)) continue;
        const Triangle& tri = g_mesh.triangles[t];
        entries[used].key = p.depth_key[tri.second] + p.depth_key[tri.third] + p.depth_key[tri.first];
        entries[used].triangle_index = t;
        ++used;
    }
    return used;
}

}  // namespace

void build_draw_list() {
    const int32_t count = triangles_in_use();
    DrawListProgress done{0, 0};
#if GLINT_HAS_AVX2_KERNELS
    if (kernel_path() == KernelPath::avx2) done = build_draw_list_avx2(count);
#endif
    g_draw_list.count = build_plain(done.triangles, count, done.entries);
}

namespace {

// The rasteriser's vertices, x, y, u, v side by side, so that a triangle's
// three are three reads instead of twelve scattered ones.
RasterVertex g_raster_vertices[MAX_VERTICES];

void pack_plain(int32_t first, int32_t end) {
    const VertexProjection& p = g_vertex_projection;
    for (int32_t i = first; i < end; ++i)
        g_raster_vertices[i] = {p.screen_x[i], p.screen_y[i], g_env_coords.env_u[i], g_env_coords.env_v[i]};
}

void pack_raster_vertices() {
    const int32_t count = vertices_in_use();
    int32_t done = 0;
#if GLINT_HAS_AVX2_KERNELS
    if (kernel_path() == KernelPath::avx2) done = pack_raster_vertices_avx2(g_raster_vertices, count);
#endif
    pack_plain(done, count);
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
    if (facing_value(t) > 0) return false;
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

void draw_solid_frame() {
    project_vertices(true);
    build_draw_list();
    sort_draw_list();
    fill_draw_list();
}
