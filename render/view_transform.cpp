// The camera: a viewer on a sphere of radius distance around the origin,
// looking at it, with a focal length of 256 pixels. All per-frame work is
// 32-bit integer arithmetic (wrapping, -fwrapv); floating point fills the
// tables, and in the AVX2 path stands in for the integer division of the
// projection, where it gives the same quotient (see divide8).
#include "render/view_transform.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#define GLINT_X86 1
#define GLINT_AVX2 __attribute__((target("avx2")))
#endif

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

namespace {

KernelPath g_kernel_path = KernelPath::best;

// The view transform's factors in locals, read once per pass.
struct ProjectionTerms {
    int32_t r00, r01, r10, r11, r12, r20, r21, r22;
    int32_t offset;
    int32_t vx, vy, vz;
};

ProjectionTerms projection_terms() {
    const ViewTransform& t = g_view_transform;
    return {t.rot[0][0], t.rot[0][1], t.rot[1][0], t.rot[1][1], t.rot[1][2], t.rot[2][0], t.rot[2][1],
            t.rot[2][2], t.depth_offset, t.viewer_x, t.viewer_y, t.viewer_z};
}

// The projection of vertices first to end - 1 one at a time: the formula
// itself, which the vector paths must match in every bit. It also finishes
// the few vertices that do not fill a whole vector.
template <bool WithKeys>
void project_plain(const ProjectionTerms& c, int32_t first, int32_t end) {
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

#if GLINT_X86

// Eight vertices side by side. The three loads hold x0 y0 z0 x1 y1 z1 x2 y2 |
// z2 x3 y3 z3 x4 y4 z4 x5 | y5 z5 x6 y6 z6 x7 y7 z7: each coordinate sits in
// a different lane of each load, so two blends gather all eight of it into
// one register and one lane permutation puts them in order.
struct Coordinates8 {
    __m256i x, y, z;
};

GLINT_AVX2 inline Coordinates8 load_coordinates8(const int32_t* p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 16));
    const __m256i x = _mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x92), c, 0x24);
    const __m256i y = _mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x24), c, 0x49);
    const __m256i z = _mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x49), c, 0x92);
    return {_mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5)),
            _mm256_permutevar8x32_epi32(y, _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6)),
            _mm256_permutevar8x32_epi32(z, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7))};
}

// n / d truncated toward zero, for signed 32-bit n and d >= 1, as n times a
// scaled reciprocal in double precision: r = (1 + 2^-39) / d rounded, then
// n * r rounded. Both roundings together change the value by a factor
// within 1 +- 2^-51.9, so the result is q = n / d times a factor between 1
// and 1 + 2^-38.9, never on the near side of the quotient. That is exact
// after truncation: when q is an integer, |q| <= 2^31 grows by less than
// 2^-7.9 and stays below the next integer; otherwise q lies at least 1 / d
// from the next integer away from zero, and the growth, under
// 2^31 / d * 2^-38.9, is far less. The result fits 32 bits: its extremes are
// INT32_MIN / 1 and INT32_MAX / 1, each moved by under 2^-7.
constexpr double RECIPROCAL_SCALE = 1.0 + 0x1p-39;

// Two reciprocals of four divisors each and two multiplications replace
// four divisions: the divider is the slowest unit the loop uses.
struct Reciprocals8 {
    __m256d low, high;
};

GLINT_AVX2 inline Reciprocals8 reciprocals8(__m256i d) {
    const __m256d scale = _mm256_set1_pd(RECIPROCAL_SCALE);
    return {_mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_castsi256_si128(d))),
            _mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1)))};
}

GLINT_AVX2 inline __m256i divide8(__m256i n, const Reciprocals8& r) {
    const __m256d n_low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(n));
    const __m256d n_high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1));
    const __m128i q_low = _mm256_cvttpd_epi32(_mm256_mul_pd(n_low, r.low));
    const __m128i q_high = _mm256_cvttpd_epi32(_mm256_mul_pd(n_high, r.high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(q_low), q_high, 1);
}

template <bool WithKeys>
GLINT_AVX2 void project_avx2(const ProjectionTerms& c, int32_t count) {
    VertexProjection& p = g_vertex_projection;
    const int32_t* coordinates = &g_mesh.vertices[0].x;
    const __m256i r00 = _mm256_set1_epi32(c.r00), r01 = _mm256_set1_epi32(c.r01);
    const __m256i r10 = _mm256_set1_epi32(c.r10), r11 = _mm256_set1_epi32(c.r11), r12 = _mm256_set1_epi32(c.r12);
    const __m256i r20 = _mm256_set1_epi32(c.r20), r21 = _mm256_set1_epi32(c.r21), r22 = _mm256_set1_epi32(c.r22);
    const __m256i offset = _mm256_set1_epi32(c.offset);
    const __m256i vx = _mm256_set1_epi32(c.vx), vy = _mm256_set1_epi32(c.vy), vz = _mm256_set1_epi32(c.vz);
    const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    const __m256i centre_x = _mm256_set1_epi32(300), centre_y = _mm256_set1_epi32(200);
    const int32_t whole = count & ~7;
    for (int32_t i = 0; i < whole; i += 8) {
        const Coordinates8 v = load_coordinates8(coordinates + 3 * i);
        const __m256i x = _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r00, v.x), _mm256_mullo_epi32(r01, v.y)), 8);
        const __m256i y = _mm256_slli_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r10, v.x), _mm256_mullo_epi32(r11, v.y)),
                             _mm256_mullo_epi32(r12, v.z)),
            8);
        const __m256i z = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r20, v.x), _mm256_mullo_epi32(r21, v.y)),
                             _mm256_mullo_epi32(r22, v.z)),
            offset);
        const __m256i front = _mm256_cmpgt_epi32(z, zero);
        // Behind the viewer the quotient is thrown away; dividing by 1
        // there keeps every lane's division harmless.
        const Reciprocals8 r = reciprocals8(_mm256_blendv_epi8(one, z, front));
        const __m256i sx = _mm256_add_epi32(divide8(x, r), centre_x);
        const __m256i sy = _mm256_add_epi32(divide8(y, r), centre_y);
        __m256i* out_x = reinterpret_cast<__m256i*>(p.screen_x + i);
        __m256i* out_y = reinterpret_cast<__m256i*>(p.screen_y + i);
        // A vertex behind the viewer keeps its old screen position.
        _mm256_storeu_si256(out_x, _mm256_blendv_epi8(_mm256_loadu_si256(out_x), sx, front));
        _mm256_storeu_si256(out_y, _mm256_blendv_epi8(_mm256_loadu_si256(out_y), sy, front));
        const __m256i flags = _mm256_srli_epi32(front, 31);
        const __m128i flag_words = _mm_packs_epi32(_mm256_castsi256_si128(flags), _mm256_extracti128_si256(flags, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p.in_front + i), _mm_packs_epi16(flag_words, flag_words));
        if (WithKeys) {
            const __m256i dx = _mm256_sub_epi32(vx, v.x), dy = _mm256_sub_epi32(vy, v.y), dz = _mm256_sub_epi32(vz, v.z);
            const __m256i key = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(dx, dx), _mm256_mullo_epi32(dy, dy)),
                                                 _mm256_mullo_epi32(dz, dz));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.depth_key + i), key);
        }
    }
    project_plain<WithKeys>(c, whole, count);
}

GLINT_AVX2 void env_coords_avx2(int32_t count) {
    const ProjectionTerms c = projection_terms();
    const __m256i r00 = _mm256_set1_epi32(c.r00), r01 = _mm256_set1_epi32(c.r01);
    const __m256i r10 = _mm256_set1_epi32(c.r10), r11 = _mm256_set1_epi32(c.r11), r12 = _mm256_set1_epi32(c.r12);
    const __m256i centre = _mm256_set1_epi32(127);
    const int32_t whole = count & ~7;
    for (int32_t i = 0; i < whole; i += 8) {
        const __m256i nx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g_mesh.normal_x + i));
        const __m256i ny = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g_mesh.normal_y + i));
        const __m256i nz = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g_mesh.normal_z + i));
        const __m256i u = _mm256_add_epi32(_mm256_mullo_epi32(r00, nx), _mm256_mullo_epi32(r01, ny));
        const __m256i v = _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r10, nx), _mm256_mullo_epi32(r11, ny)),
                                           _mm256_mullo_epi32(r12, nz));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g_env_coords.env_u + i),
                            _mm256_add_epi32(_mm256_srai_epi32(u, 9), centre));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(g_env_coords.env_v + i),
                            _mm256_add_epi32(_mm256_srai_epi32(v, 9), centre));
    }
    env_coords_plain(whole, count);
}

#endif  // GLINT_X86

}  // namespace

bool kernel_path_available(KernelPath path) {
    switch (path) {
        case KernelPath::best:
        case KernelPath::plain:
            return true;
        case KernelPath::avx2: {
#if GLINT_X86
            // libgcc's and compiler-rt's answer also checks that the
            // system saves the 256-bit registers.
            static const bool available = [] {
                __builtin_cpu_init();
                return __builtin_cpu_supports("avx2") != 0;
            }();
            return available;
#else
            return false;
#endif
        }
    }
    return false;
}

void set_kernel_path(KernelPath path) { g_kernel_path = path; }

KernelPath kernel_path() {
    if (g_kernel_path == KernelPath::plain) return KernelPath::plain;
    return kernel_path_available(KernelPath::avx2) ? KernelPath::avx2 : KernelPath::plain;
}

void project_vertices(bool with_depth_keys) {
    const ProjectionTerms c = projection_terms();
    const int32_t count = vertices_in_use();
#if GLINT_X86
    if (kernel_path() == KernelPath::avx2) {
        if (with_depth_keys)
            project_avx2<true>(c, count);
        else
            project_avx2<false>(c, count);
        return;
    }
#endif
    if (with_depth_keys)
        project_plain<true>(c, 0, count);
    else
        project_plain<false>(c, 0, count);
}

void compute_env_coords() {
    const int32_t count = vertices_in_use();
#if GLINT_X86
    if (kernel_path() == KernelPath::avx2) {
        env_coords_avx2(count);
        return;
    }
#endif
    env_coords_plain(0, count);
}
