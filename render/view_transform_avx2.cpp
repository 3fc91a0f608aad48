// The vertex passes eight vertices at a time. The projection's integer
// division has no AVX2 instruction; double precision stands in for it and
// gives the same quotient (see divide8).
#include "render/view_transform_avx2.h"

#include <immintrin.h>

#include "model/mesh.h"
#include "render/view_transform.h"

namespace {

// Eight vertices side by side. The three loads hold x0 y0 z0 x1 y1 z1 x2 y2 |
// z2 x3 y3 z3 x4 y4 z4 x5 | y5 z5 x6 y6 z6 x7 y7 z7: each coordinate sits in
// a different lane of each load, so two blends gather all eight of it into
// one register and one lane permutation puts them in order.
struct Coordinates8 {
    __m256i x, y, z;
};

GLINT_AVX2_TARGET inline Coordinates8 load_coordinates8(const int32_t* p) {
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

GLINT_AVX2_TARGET inline Reciprocals8 reciprocals8(__m256i d) {
    const __m256d scale = _mm256_set1_pd(RECIPROCAL_SCALE);
    return {_mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_castsi256_si128(d))),
            _mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1)))};
}

GLINT_AVX2_TARGET inline __m256i divide8(__m256i n, const Reciprocals8& r) {
    const __m256d n_low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(n));
    const __m256d n_high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(n, 1));
    const __m128i q_low = _mm256_cvttpd_epi32(_mm256_mul_pd(n_low, r.low));
    const __m128i q_high = _mm256_cvttpd_epi32(_mm256_mul_pd(n_high, r.high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(q_low), q_high, 1);
}

template <bool WithKeys>
GLINT_AVX2_TARGET int32_t project_avx2(int32_t count) {
    const ViewTransform& t = g_view_transform;
    VertexProjection& p = g_vertex_projection;
    const int32_t* coordinates = &g_mesh.vertices[0].x;
    const __m256i r00 = _mm256_set1_epi32(t.rot[0][0]), r01 = _mm256_set1_epi32(t.rot[0][1]);
    const __m256i r10 = _mm256_set1_epi32(t.rot[1][0]), r11 = _mm256_set1_epi32(t.rot[1][1]);
    const __m256i r12 = _mm256_set1_epi32(t.rot[1][2]);
    const __m256i r20 = _mm256_set1_epi32(t.rot[2][0]), r21 = _mm256_set1_epi32(t.rot[2][1]);
    const __m256i r22 = _mm256_set1_epi32(t.rot[2][2]);
    const __m256i offset = _mm256_set1_epi32(t.depth_offset);
    const __m256i vx = _mm256_set1_epi32(t.viewer_x), vy = _mm256_set1_epi32(t.viewer_y);
    const __m256i vz = _mm256_set1_epi32(t.viewer_z);
    const __m256i one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
    const __m256i centre_x = _mm256_set1_epi32(300), centre_y = _mm256_set1_epi32(200);
    const int32_t whole = count & ~7;
    for (int32_t i = 0; i < whole; i += 8) {
        const Coordinates8 v = load_coordinates8(coordinates + 3 * i);
        const __m256i x =
            _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r00, v.x), _mm256_mullo_epi32(r01, v.y)), 8);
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
            const __m256i dx = _mm256_sub_epi32(vx, v.x), dy = _mm256_sub_epi32(vy, v.y),
                          dz = _mm256_sub_epi32(vz, v.z);
            const __m256i key = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(dx, dx), _mm256_mullo_epi32(dy, dy)), _mm256_mullo_epi32(dz, dz));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p.depth_key + i), key);
        }
    }
    return whole;
}

}  // namespace

GLINT_AVX2_TARGET int32_t project_vertices_avx2(int32_t count, bool with_depth_keys) {
    return with_depth_keys ? project_avx2<true>(count) : project_avx2<false>(count);
}

GLINT_AVX2_TARGET int32_t env_coords_avx2(int32_t count) {
    const ViewTransform& t = g_view_transform;
    const __m256i r00 = _mm256_set1_epi32(t.rot[0][0]), r01 = _mm256_set1_epi32(t.rot[0][1]);
    const __m256i r10 = _mm256_set1_epi32(t.rot[1][0]), r11 = _mm256_set1_epi32(t.rot[1][1]);
    const __m256i r12 = _mm256_set1_epi32(t.rot[1][2]);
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
    return whole;
}
