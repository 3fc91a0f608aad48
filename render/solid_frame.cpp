// The solid frame: back faces culled, the rest painted far to near (there is
// no depth buffer), each filled with the environment map.
#include "render/solid_frame.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define GLINT_X86 1
#define GLINT_AVX2 __attribute__((target("avx2")))
#endif

#include "display/display_surface.h"
#include "render/draw_list_filler.h"
#include "render/view_transform.h"

DrawList g_draw_list;

namespace {

// The entries of g_draw_list between the passes of the radix sort.
DrawEntry g_sort_scratch[MAX_TRIANGLES];

// Digits of at most 12 bits keep the passes few (two for the keys of a
// usual frame, whose span is below 2^24) and the counts small enough to
// stay in the first-level cache beside the entries. The digits of a span
// are made equal in width (two of 7 bits rather than 12 and 2), which keeps
// the counts to clear and add up few. A count never exceeds the number of
// entries, MAX_TRIANGLES, so 16 bits hold it.
constexpr int RADIX_MAX_BITS = 12;
constexpr uint32_t RADIX_MAX_BUCKETS = 1u << RADIX_MAX_BITS;
constexpr int RADIX_PASSES = 3;  // 36 bits cover every 32-bit span
static_assert(MAX_TRIANGLES <= 0xFFFF, "radix counts are 16-bit");
uint16_t g_radix_counts[RADIX_PASSES][RADIX_MAX_BUCKETS];

// The distance of a key below the largest key of the frame, as an unsigned
// number: ascending distance is descending key, and the difference of two
// signed 32-bit values always fits 32 unsigned bits. The keys of a frame
// span far less than 32 bits, so fewer passes are needed.
inline uint32_t distance_below(int32_t largest, int32_t key) {
    return static_cast<uint32_t>(largest) - static_cast<uint32_t>(key);
}

int32_t triangles_in_use() {
    const int32_t count = g_mesh.drawn_triangle_count;
    if (count < 0) return 0;
    return count < MAX_TRIANGLES ? count : MAX_TRIANGLES;
}

int32_t vertices_in_use() {
    const int32_t count = g_mesh.vertex_count;
    if (count < 0) return 0;
    return count < MAX_VERTICES ? count : MAX_VERTICES;
}

inline bool vertex_in_store(int32_t i) { return static_cast<uint32_t>(i) < static_cast<uint32_t>(MAX_VERTICES); }

}  // namespace

namespace {

struct KeyRange {
    int32_t largest, smallest;
};

KeyRange key_range_plain(const DrawEntry* entries, int32_t first, int32_t end, KeyRange range) {
    for (int32_t i = first; i < end; ++i) {
        const int32_t key = entries[i].key;
        range.largest = key > range.largest ? key : range.largest;
        range.smallest = key < range.smallest ? key : range.smallest;
    }
    return range;
}

// Counts into the offsets at which each digit's entries start, in place.
void exclusive_sums_plain(uint16_t* counts, uint32_t first, uint32_t end, uint16_t offset) {
    for (uint32_t d = first; d < end; ++d) {
        const uint16_t n = counts[d];
        counts[d] = offset;
        offset = static_cast<uint16_t>(offset + n);
    }
}

#if GLINT_X86

GLINT_AVX2 KeyRange key_range_avx2(const DrawEntry* entries, int32_t count) {
    __m256i largest = _mm256_set1_epi32(entries[0].key);
    __m256i smallest = largest;
    const int32_t whole = count & ~7;
    for (int32_t i = 0; i < whole; i += 8) {
        // Eight entries are eight keys between eight triangle indices; one
        // shuffle takes the keys of both loads (in an order that does not
        // matter here).
        const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i)));
        const __m256 b = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i + 4)));
        const __m256i keys = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
        largest = _mm256_max_epi32(largest, keys);
        smallest = _mm256_min_epi32(smallest, keys);
    }
    largest = _mm256_max_epi32(largest, _mm256_permute2x128_si256(largest, largest, 1));
    largest = _mm256_max_epi32(largest, _mm256_shuffle_epi32(largest, 0x4E));
    largest = _mm256_max_epi32(largest, _mm256_shuffle_epi32(largest, 0xB1));
    smallest = _mm256_min_epi32(smallest, _mm256_permute2x128_si256(smallest, smallest, 1));
    smallest = _mm256_min_epi32(smallest, _mm256_shuffle_epi32(smallest, 0x4E));
    smallest = _mm256_min_epi32(smallest, _mm256_shuffle_epi32(smallest, 0xB1));
    return key_range_plain(entries, whole, count, {_mm256_cvtsi256_si32(largest), _mm256_cvtsi256_si32(smallest)});
}

// Sixteen counts at a time: sums within each half by shifted adds, the low
// half's total carried into the high half, then the running total of all
// before; the exclusive sum is the inclusive one less the count itself.
GLINT_AVX2 void exclusive_sums_avx2(uint16_t* counts, uint32_t buckets) {
    const __m256i last_of_half = _mm256_set1_epi16(0x0F0E);
    __m256i running = _mm256_setzero_si256();
    const uint32_t whole = buckets & ~15u;
    for (uint32_t d = 0; d < whole; d += 16) {
        __m256i* at = reinterpret_cast<__m256i*>(counts + d);
        const __m256i n = _mm256_loadu_si256(at);
        __m256i sum = _mm256_add_epi16(n, _mm256_slli_si256(n, 2));
        sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 8));
        const __m256i half_totals = _mm256_shuffle_epi8(sum, last_of_half);
        sum = _mm256_add_epi16(sum, _mm256_permute2x128_si256(half_totals, half_totals, 0x08));
        sum = _mm256_add_epi16(sum, running);
        _mm256_storeu_si256(at, _mm256_sub_epi16(sum, n));
        const __m256i totals = _mm256_shuffle_epi8(sum, last_of_half);
        running = _mm256_permute2x128_si256(totals, totals, 0x11);
    }
    exclusive_sums_plain(counts, whole, buckets, static_cast<uint16_t>(_mm256_extract_epi16(running, 0)));
}

#endif  // GLINT_X86

// One digit of a distance below the largest key. The distances are below
// 2^(Passes * width), so the last digit needs no mask, and the first no
// shift.
template <int Pass, int Passes>
inline uint32_t radix_digit(uint32_t distance, int width, uint32_t mask) {
    const uint32_t shifted = Pass == 0 ? distance : distance >> (Pass * width);
    return Pass == Passes - 1 ? shifted : shifted & mask;
}

// The passes from Pass on, each moving the entries from "from" to "to" in
// the order of its digit, stable; the last one leaves them in
// g_draw_list.entries.
template <int Pass, int Passes>
void radix_passes(DrawEntry* from, DrawEntry* to, int32_t count, int32_t largest, int width, bool avx2) {
    if constexpr (Pass == Passes) {
        if (from != g_draw_list.entries) std::memcpy(g_draw_list.entries, from, sizeof(DrawEntry) * count);
    } else {
        const uint32_t buckets = 1u << width;
        const uint32_t mask = buckets - 1;
        uint16_t* counts = g_radix_counts[Pass];
#if GLINT_X86
        if (avx2)
            exclusive_sums_avx2(counts, buckets);
        else
            exclusive_sums_plain(counts, 0, buckets, 0);
#else
        (void)avx2;
        exclusive_sums_plain(counts, 0, buckets, 0);
#endif
        // Two entries a turn; the second's count is read after the first's
        // is stored, since both may fall in one bucket.
        const DrawEntry* next = from;
        const DrawEntry* const pairs_end = from + (count & ~1);
        for (; next != pairs_end; next += 2) {
            const DrawEntry a = next[0], b = next[1];
            to[counts[radix_digit<Pass, Passes>(distance_below(largest, a.key), width, mask)]++] = a;
            to[counts[radix_digit<Pass, Passes>(distance_below(largest, b.key), width, mask)]++] = b;
        }
        if ((count & 1) != 0)
            to[counts[radix_digit<Pass, Passes>(distance_below(largest, next->key), width, mask)]++] = *next;
        radix_passes<Pass + 1, Passes>(to, from, count, largest, width, avx2);
    }
}

// Passes passes of a least-significant-digit radix sort over digits of
// width bits of each entry's distance below the largest key.
template <int Passes>
void radix_sort(int32_t count, int32_t largest, int width) {
    const uint32_t buckets = 1u << width;
    const uint32_t mask = buckets - 1;
    for (int pass = 0; pass < Passes; ++pass) std::memset(g_radix_counts[pass], 0, sizeof(uint16_t) * buckets);
    const DrawEntry* entries = g_draw_list.entries;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t distance = distance_below(largest, entries[i].key);
        ++g_radix_counts[0][radix_digit<0, Passes>(distance, width, mask)];
        if constexpr (Passes > 1) ++g_radix_counts[1][radix_digit<1, Passes>(distance, width, mask)];
        if constexpr (Passes > 2) ++g_radix_counts[2][radix_digit<2, Passes>(distance, width, mask)];
    }
    radix_passes<0, Passes>(g_draw_list.entries, g_sort_scratch, count, largest, width,
                            kernel_path() == KernelPath::avx2);
}

}  // namespace

// A least-significant-digit radix sort: linear in the number of entries and
// stable by construction, so equal keys keep ascending triangle index and
// every frame is reproducible.
void sort_draw_list() {
    const int32_t count = g_draw_list.count;
    if (count < 2) return;
    const DrawEntry* entries = g_draw_list.entries;
    KeyRange range;
#if GLINT_X86
    if (kernel_path() == KernelPath::avx2)
        range = key_range_avx2(entries, count);
    else
#endif
        range = key_range_plain(entries, 1, count, {entries[0].key, entries[0].key});
    const uint32_t span = distance_below(range.largest, range.smallest);
    // Equal keys everywhere: the list is in order already.
    if (span == 0) return;
    const int bits = 32 - __builtin_clz(span);
    const int passes = (bits + RADIX_MAX_BITS - 1) / RADIX_MAX_BITS;
    const int width = (bits + passes - 1) / passes;
    if (passes == 1)
        radix_sort<1>(count, range.largest, width);
    else if (passes == 2)
        radix_sort<2>(count, range.largest, width);
    else
        radix_sort<3>(count, range.largest, width);
}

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

#if GLINT_X86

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

GLINT_AVX2 inline ViewerPattern viewer_pattern() {
    const ViewTransform& v = g_view_transform;
    const int32_t x = v.viewer_x, y = v.viewer_y, z = v.viewer_z;
    return {_mm256_setr_epi32(x, y, z, x, y, z, x, y), _mm256_setr_epi32(z, x, y, z, x, y, z, x),
            _mm256_setr_epi32(y, z, x, y, z, x, y, z)};
}

// Bit k set when triangle t + X_LANES[k] faces the viewer (facing value 0
// or less).
GLINT_AVX2 inline uint32_t facing_lanes8(int32_t t, const ViewerPattern& viewer) {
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
// passes of build_avx2. Each block of eight writes all eight lanes at the
// count of those before it, which is at most the block's first index, so
// the writes stay inside the array.
int32_t g_facing_triangles[MAX_TRIANGLES];

GLINT_AVX2 bool all_in_front_avx2(int32_t count) {
    const uint8_t* flags = g_vertex_projection.in_front;
    const __m256i one = _mm256_set1_epi8(1);
    __m256i all = _mm256_set1_epi8(-1);
    int32_t i = 0;
    for (; i + 32 <= count; i += 32)
        all = _mm256_and_si256(all, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(flags + i)), one));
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

// Two passes. The facing values of all triangles eight at a time, packing
// the indices of those that face the viewer into g_facing_triangles with no
// branch: a branch per triangle on the facing value, which flips at every
// edge between faces turned toward and away, would cost more than the
// vector pass. Then the remaining tests and the keys for those alone. In
// most frames every vertex in use is in front and every triangle names
// vertices below the count in use (the reader lets no other through); the
// first pass finds the largest vertex index on the way, and then the second
// needs no test at all.
GLINT_AVX2 int32_t build_avx2(int32_t count) {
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
            largest_index, _mm256_max_epu32(_mm256_max_epu32(_mm256_loadu_si256(vertices), _mm256_loadu_si256(vertices + 1)),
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
    return build_plain(whole, count, used);
}

#endif  // GLINT_X86

}  // namespace

void build_draw_list() {
    const int32_t count = triangles_in_use();
#if GLINT_X86
    if (kernel_path() == KernelPath::avx2) {
        g_draw_list.count = build_avx2(count);
        return;
    }
#endif
    g_draw_list.count = build_plain(0, count, 0);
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

#if GLINT_X86

// Eight vertices at a time: the unpacks interleave within each 128-bit half
// (vertices 0-3 in the low halves, 4-7 in the high ones), and the cross-half
// permutations put the records back in order.
GLINT_AVX2 void pack_avx2(int32_t count) {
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
        __m256i* out = reinterpret_cast<__m256i*>(g_raster_vertices + i);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(r0, r1, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(r2, r3, 0x20));
        _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(r0, r1, 0x31));
        _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(r2, r3, 0x31));
    }
    pack_plain(whole, count);
}

#endif  // GLINT_X86

void pack_raster_vertices() {
    const int32_t count = vertices_in_use();
#if GLINT_X86
    if (kernel_path() == KernelPath::avx2) {
        pack_avx2(count);
        return;
    }
#endif
    pack_plain(0, count);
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
