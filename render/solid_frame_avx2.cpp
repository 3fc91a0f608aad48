// The solid frame's draw list and the rasteriser's vertex records with
// AVX2, eight triangles or vertices at a time.
#include "render/solid_frame_avx2.h"

#include <immintrin.h>

#include "model/mesh.h"
#include "render/draw_order.h"
#include "render/mesh_in_use.h"
#include "render/view_transform.h"

namespace {

// Eight triangles' facing values from their records as they lie in memory.
// Three loads of normals hold x0 y0 z0 x1 y1 z1 x2 y2 | z2 x3 ... | ... z7,
// and the centroids lie the same way, so the products (viewer - centroid) *
// normal are formed in place, with the viewer's coordinates repeated in the
// same pattern. Two blends per coordinate then gather each coordinate's
// eight products into one register: lane k holds the x product of triangle
// X_LANES[k], and the y and z registers hold theirs one and two lanes
// further on, so rotating them by one and two lanes lines all three up.
// The sum is left in X_LANES order; the packing table below undoes it.
constexpr int32_t X_LANES[8] = {0, 3, 6, 1, 4, 7, 2, 5};

struct ViewerPattern {
    __m256i first, second, third;
};

GLINT_AVX2_TARGET inline ViewerPattern viewer_pattern() {
    const ViewTransform& v = g_view_transform;
    const int32_t x = v.viewer_x, y = v.viewer_y, z = v.viewer_z;
    return {_mm256_setr_epi32(x, y, z, x, y, z, x, y), _mm256_setr_epi32(z, x, y, z, x, y, z, x),
            _mm256_setr_epi32(y, z, x, y, z, x, y, z)};
}

// Bit k set when triangle t + X_LANES[k] faces the viewer (facing value 0
// or less).
GLINT_AVX2_TARGET inline uint32_t facing_lanes8(int32_t t, const ViewerPattern& viewer) {
    const __m256i* n = reinterpret_cast<const __m256i*>(&g_mesh.face_normals[t].x);
    const __m256i* g = reinterpret_cast<const __m256i*>(&g_mesh.centroids[t].x);
    const __m256i p0 = _mm256_mullo_epi32(_mm256_sub_epi32(viewer.first, _mm256_loadu_si256(g)), _mm256_loadu_si256(n));
    const __m256i p1 =
        _mm256_mullo_epi32(_mm256_sub_epi32(viewer.second, _mm256_loadu_si256(g + 1)), _mm256_loadu_si256(n + 1));
    const __m256i p2 =
        _mm256_mullo_epi32(_mm256_sub_epi32(viewer.third, _mm256_loadu_si256(g + 2)), _mm256_loadu_si256(n + 2));
    const __m256i x = _mm256_blend_epi32(_mm256_blend_epi32(p0, p1, 0x92), p2, 0x24);
    const __m256i y = _mm256_blend_epi32(_mm256_blend_epi32(p0, p1, 0x24), p2, 0x49);
    const __m256i z = _mm256_blend_epi32(_mm256_blend_epi32(p0, p1, 0x49), p2, 0x92);
    const __m256i facing =
        _mm256_add_epi32(_mm256_add_epi32(x, _mm256_permutevar8x32_epi32(y, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 0))),
                         _mm256_permutevar8x32_epi32(z, _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 0, 1)));
    const __m256i away = _mm256_cmpgt_epi32(facing, _mm256_setzero_si256());
    return ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(away))) & 0xFFu;
}

// For each mask of facing_lanes8, the offsets of the triangles it selects in
// ascending order, one per byte (the unused bytes 0): packed to the front,
// they keep the list in triangle order.
struct PackTable {
    uint64_t offsets[256];
};

constexpr PackTable make_pack_table() {
    PackTable table{};
    for (uint32_t mask = 0; mask < 256; ++mask) {
        uint64_t packed = 0;
        int filled = 0;
        for (int32_t offset = 0; offset < 8; ++offset)
            for (uint32_t lane = 0; lane < 8; ++lane)
                if ((mask & (1u << lane)) != 0 && X_LANES[lane] == offset)
                    packed |= static_cast<uint64_t>(offset) << (8 * filled++);
        table.offsets[mask] = packed;
    }
    return table;
}

constexpr PackTable PACK_TABLE = make_pack_table();

// The triangles that face the viewer, in ascending order, between the two
// passes of build_draw_list_avx2. Each block of eight writes all eight lanes at the
// count of those before it, which is at most the block's first index, so
// the writes stay inside the array.
int32_t g_facing_triangles[MAX_TRIANGLES];

GLINT_AVX2_TARGET bool all_in_front_avx2(int32_t count) {
    const uint8_t* flags = g_vertex_projection.in_front;
    const __m256i one = _mm256_set1_epi8(1);
    __m256i all = _mm256_set1_epi8(-1);
    int32_t i = 0;
    for (; i + 32 <= count; i += 32)
        all = _mm256_and_si256(all,
                               _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(flags + i)), one));
    bool result = _mm256_movemask_epi8(all) == -1;
    for (; i < count; ++i) result &= flags[i] == 1;
    return result;
}

// The rest of triangle_visible for a triangle that faces the viewer: the
// entry is written at entries[used] in any case and kept (the count grows)
// only when the three vertices are in the store and in front, so the
// in-front flags cost no branch.
inline int32_t append_if_in_front(int32_t t, int32_t used, DrawEntry* entries) {
    const Triangle& tri = g_mesh.triangles[t];
    if (!vertex_in_store(tri.first) || !vertex_in_store(tri.second) || !vertex_in_store(tri.third)) return used;
    const VertexProjection& p = g_vertex_projection;
    const bool in_front = (p.in_front[tri.first] == 1) & (p.in_front[tri.second] == 1) & (p.in_front[tri.third] == 1);
    entries[used].key = p.depth_key[tri.second] + p.depth_key[tri.third] + p.depth_key[tri.first];
    entries[used].triangle_index = t;
    return used + (in_front ? 1 : 0);
}

}  // namespace

// Two passes over the whole blocks. The facing values of all triangles
// eight at a time, packing the indices of those that face the viewer into
// g_facing_triangles with no branch: a branch per triangle on the facing
// value, which flips at every edge between faces turned toward and away,
// would cost more than the vector pass. Then the remaining tests and the
// keys for those alone. In most frames every vertex in use is in front and
// every triangle names vertices below the count in use (the reader lets no
// other through); the first pass finds the largest vertex index on the way,
// and then the second needs no test at all.
GLINT_AVX2_TARGET DrawListProgress build_draw_list_avx2(int32_t count) {
    const ViewerPattern viewer = viewer_pattern();
    int32_t facing_count = 0;
    __m256i largest_index = _mm256_setzero_si256();
    const int32_t whole = count & ~7;
    for (int32_t t = 0; t < whole; t += 8) {
        const uint32_t lanes = facing_lanes8(t, viewer);
        const __m128i offsets = _mm_cvtsi64_si128(static_cast<long long>(PACK_TABLE.offsets[lanes]));
        const __m256i indices = _mm256_add_epi32(_mm256_set1_epi32(t), _mm256_cvtepu8_epi32(offsets));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g_facing_triangles + facing_count), indices);
        facing_count += __builtin_popcount(lanes);
        const __m256i* vertices = reinterpret_cast<const __m256i*>(&g_mesh.triangles[t].first);
        largest_index = _mm256_max_epu32(
            largest_index,
            _mm256_max_epu32(_mm256_max_epu32(_mm256_loadu_si256(vertices), _mm256_loadu_si256(vertices + 1)),
                             _mm256_loadu_si256(vertices + 2)));
    }
    largest_index = _mm256_max_epu32(largest_index, _mm256_permute2x128_si256(largest_index, largest_index, 1));
    largest_index = _mm256_max_epu32(largest_index, _mm256_shuffle_epi32(largest_index, 0x4E));
    largest_index = _mm256_max_epu32(largest_index, _mm256_shuffle_epi32(largest_index, 0xB1));
    const uint32_t largest = static_cast<uint32_t>(_mm256_cvtsi256_si32(largest_index));

    DrawEntry* entries = g_draw_list.entries;
    const int32_t vertex_count = vertices_in_use();
    int32_t used = 0;
    if (whole > 0 && largest < static_cast<uint32_t>(vertex_count) && all_in_front_avx2(vertex_count)) {
        const int32_t* key = g_vertex_projection.depth_key;
        for (int32_t i = 0; i < facing_count; ++i) {
            const int32_t t = g_facing_triangles[i];
            const Triangle& tri = g_mesh.triangles[t];
            entries[i].key = key[tri.second] + key[tri.third] + key[tri.first];
            entries[i].triangle_index = t;
        }
        used = facing_count;
    } else {
        for (int32_t i = 0; i < facing_count; ++i) used = append_if_in_front(g_facing_triangles[i], used, entries);
    }
    return {whole, used};
}

// Eight vertices at a time: the unpacks interleave within each 128-bit half
// (vertices 0-3 in the low halves, 4-7 in the high ones), and the cross-half
// permutations put the records back in order.
GLINT_AVX2_TARGET int32_t pack_raster_vertices_avx2(RasterVertex* raster_vertices, int32_t count) {
    const VertexProjection& p = g_vertex_projection;
    const int32_t whole = count & ~7;
    for (int32_t i = 0; i < whole; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.screen_x + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.screen_y + i));
        const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g_env_coords.env_u + i));
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g_env_coords.env_v + i));
        const __m256i xy_low = _mm256_unpacklo_epi32(x, y), xy_high = _mm256_unpackhi_epi32(x, y);
        const __m256i uv_low = _mm256_unpacklo_epi32(u, v), uv_high = _mm256_unpackhi_epi32(u, v);
        const __m256i r0 = _mm256_unpacklo_epi64(xy_low, uv_low);    // vertices 0 and 4
        const __m256i r1 = _mm256_unpackhi_epi64(xy_low, uv_low);    // 1 and 5
        const __m256i r2 = _mm256_unpacklo_epi64(xy_high, uv_high);  // 2 and 6
        const __m256i r3 = _mm256_unpackhi_epi64(xy_high, uv_high);  // 3 and 7
        __m256i* out = reinterpret_cast<__m256i*>(raster_vertices + i);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(r0, r1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(r2, r3, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(r0, r1, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(r2, r3, 0x31));
    }
    return whole;
}
