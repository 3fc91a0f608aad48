// The triangle filler: vertices sorted by row, a long edge T-B and two short
// edges T-M and M-B walked in 16.16 fixed point, one span per row, u and v
// stepping by one pair of per-triangle steps from the left boundary. Every
// rule here decides which pixels the user sees on an edge of the object, so
// the arithmetic is kept exactly as designed, including its roundings and
// its wraps; only the texel reads are clamped to the texture.
#include "render/rasteriser.h"

#include <cstdint>

#include "base/arith.h"
#include "display/display_surface.h"
#include "display/environment_map.h"

RasterState g_raster_state;

namespace {

constexpr int32_t TEXTURE_LAST = 255;
constexpr int64_t TEXTURE_LIMIT_16_16 = int64_t{256} << 16;  // first position past the texture

// Row and column each clamped to 0..255: an env_v of -1, or steps that carry
// u or v a little past the texture's edge, read the nearest edge texel
// instead of memory outside the texture.
inline uint8_t texel_at(int32_t u, int32_t v) {
    int32_t column = fixed_int_part(u);
    int32_t row = fixed_int_part(v);
    column = column < 0 ? 0 : (column > TEXTURE_LAST ? TEXTURE_LAST : column);
    row = row < 0 ? 0 : (row > TEXTURE_LAST ? TEXTURE_LAST : row);
    return g_environment_map.texture[(row << 8) + column];
}

inline bool inside_texture(int64_t position) { return position >= 0 && position < TEXTURE_LIMIT_16_16; }

// The x, u and v slopes of an edge P-Q, per row, in 16.16; Q.y != P.y.
struct EdgeSlopes {
    int32_t x, u, v;
};

inline EdgeSlopes edge_slopes(const RasterVertex& p, const RasterVertex& q) {
    const int32_t height = q.y - p.y;
    return {div_trunc(shl32(q.x - p.x, 16), height), div_trunc(shl32(q.u - p.u, 16), height),
            div_trunc(shl32(q.v - p.v, 16), height)};
}

// The boundaries that advance from row to row: both x slopes, and the u and
// v slopes of the left boundary.
struct Boundaries {
    int32_t left_slope, right_slope;
    int32_t left_du, left_dv;
};

inline uint8_t* row_start(int32_t y) { return g_frame_buffer.pixels + g_frame_buffer.row_offsets[y]; }

// Draws rows first..last-1 (both already within 0..400) and advances the
// boundaries past each one.
void draw_rows(int32_t first, int32_t last, const Boundaries& b) {
    if (first >= last) return;
    RasterState& s = g_raster_state;
    uint8_t* row = row_start(first);
    for (int32_t y = first; y < last; ++y) {
        fill_span(row, fixed_int_part(s.left_x), fixed_int_part(s.right_x));
        s.left_x += b.left_slope;
        s.right_x += b.right_slope;
        s.left_u += b.left_du;
        s.left_v += b.left_dv;
        row += FRAME_WIDTH;
    }
}

inline int32_t clamp_row(int32_t y) { return y < 0 ? 0 : (y > FRAME_HEIGHT ? FRAME_HEIGHT : y); }

// Sorts a, b, c into top, middle and bottom; of vertices on one row, the one
// given later comes first.
inline void sort_by_row(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                        const RasterVertex*& t, const RasterVertex*& m, const RasterVertex*& bottom) {
    if (b.y > a.y) {
        if (c.y <= a.y) {
            t = &c, m = &a, bottom = &b;
        } else if (c.y <= b.y) {
            t = &a, m = &c, bottom = &b;
        } else {
            t = &a, m = &b, bottom = &c;
        }
    } else {
        if (c.y <= b.y) {
            t = &c, m = &b, bottom = &a;
        } else if (c.y <= a.y) {
            t = &b, m = &c, bottom = &a;
        } else {
            t = &b, m = &a, bottom = &c;
        }
    }
}

inline bool column_fits_16_bits(int32_t x) { return x >= -32768 && x <= 32767; }

// A triangle whose top two vertices share a row: one edge on each side down
// to B, steps taken between the two top vertices.
void fill_flat_top(const RasterVertex& t, const RasterVertex& m, const RasterVertex& b, const EdgeSlopes& tb,
                   const EdgeSlopes& mb) {
    RasterState& s = g_raster_state;
    const int32_t dx = m.x - t.x;
    if (dx != 0) {
        s.step_u = div_trunc(shl32(m.u - t.u, 16), dx);
        s.step_v = div_trunc(shl32(m.v - t.v, 16), dx);
    } else {
        s.step_u = 0;
        s.step_v = 0;
    }
    const bool m_is_right = m.x > t.x;
    const RasterVertex& l = m_is_right ? t : m;
    const RasterVertex& r = m_is_right ? m : t;
    const EdgeSlopes& ls = m_is_right ? tb : mb;
    const EdgeSlopes& rs = m_is_right ? mb : tb;

    const int32_t j = t.y < 0 ? -t.y : 0;
    s.left_x = shl32(l.x, 16) + j * ls.x;
    s.right_x = shl32(r.x, 16) + j * rs.x;
    s.left_u = shl32(l.u, 16) + j * ls.u;
    s.left_v = shl32(l.v, 16) + j * ls.v;
    draw_rows(clamp_row(t.y), clamp_row(b.y), {ls.x, rs.x, ls.u, ls.v});
}

// The general triangle: M on one side of the long edge T-B, whose boundary
// turns at M's row from T-M to M-B.
void fill_general(const RasterVertex& t, const RasterVertex& m, const RasterVertex& b, const EdgeSlopes& tb,
                  const EdgeSlopes& mb, bool has_lower_part) {
    RasterState& s = g_raster_state;
    const EdgeSlopes tm = edge_slopes(t, m);
    const bool m_left = tm.x < tb.x;

    // The steps, once per triangle, across M's row from the long edge to M;
    // the 2 widens the divisor so thin rows do not get steep steps.
    const int32_t k = m.y - t.y;
    const int32_t xl = t.x + ((tb.x * k) >> 16);
    const int32_t ul = shl32(t.u, 16) + tb.u * k;
    const int32_t vl = shl32(t.v, 16) + tb.v * k;
    const int32_t w = m_left ? xl - m.x + 2 : m.x - xl + 2;
    if (w < 0) return;
    if (w == 0) {
        s.step_u = 0;
        s.step_v = 0;
    } else if (m_left) {
        s.step_u = div_trunc(ul - shl32(m.u, 16), w);
        s.step_v = div_trunc(vl - shl32(m.v, 16), w);
    } else {
        s.step_u = div_trunc(shl32(m.u, 16) - ul, w);
        s.step_v = div_trunc(shl32(m.v, 16) - vl, w);
    }

    const EdgeSlopes& upper_left = m_left ? tm : tb;
    const EdgeSlopes& upper_right = m_left ? tb : tm;
    const EdgeSlopes& lower_left = m_left ? mb : tb;
    const EdgeSlopes& lower_right = m_left ? tb : mb;

    if (m.y < 0) {
        // The whole upper part lies above the frame: start on the lower edges.
        const int32_t jt = -t.y, jm = -m.y;
        const int32_t on_tb = shl32(t.x, 16) + jt * tb.x;
        const int32_t on_mb = shl32(m.x, 16) + jm * mb.x;
        s.left_x = m_left ? on_mb : on_tb;
        s.right_x = m_left ? on_tb : on_mb;
        if (m_left) {
            s.left_u = shl32(m.u, 16) + jm * mb.u;
            s.left_v = shl32(m.v, 16) + jm * mb.v;
        } else {
            s.left_u = shl32(t.u, 16) + jt * tb.u;
            s.left_v = shl32(t.v, 16) + jt * tb.v;
        }
        draw_rows(0, clamp_row(b.y), {lower_left.x, lower_right.x, lower_left.u, lower_left.v});
        return;
    }

    if (t.y >= 0) {
        s.left_x = shl32(t.x, 16);
        s.right_x = shl32(t.x, 16) + 32767;
        s.left_u = shl32(t.u, 16);
        s.left_v = shl32(t.v, 16);
    } else {
        const int32_t j = -t.y;
        s.left_x = shl32(t.x, 16) + j * upper_left.x;
        s.right_x = shl32(t.x, 16) + j * upper_right.x;
        s.left_u = shl32(t.u, 16) + j * upper_left.u;
        s.left_v = shl32(t.v, 16) + j * upper_left.v;
    }
    draw_rows(clamp_row(t.y), clamp_row(m.y), {upper_left.x, upper_right.x, upper_left.u, upper_left.v});
    if (m.y >= FRAME_HEIGHT || !has_lower_part) return;
    // The boundary that ran T-M now runs M-B, continuing from where the
    // upper rows left it.
    draw_rows(m.y, clamp_row(b.y), {lower_left.x, lower_right.x, lower_left.u, lower_left.v});
}

}  // namespace

void fill_triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    const RasterVertex *t, *m, *bottom;
    sort_by_row(a, b, c, t, m, bottom);

    if (t->y > FRAME_HEIGHT) return;
    if (bottom->y < 0) return;
    if (t->x < 0 && m->x < 0 && bottom->x < 0) return;
    if (t->x >= FRAME_WIDTH && m->x >= FRAME_WIDTH && bottom->x >= FRAME_WIDTH) return;
    if (!column_fits_16_bits(t->x) || !column_fits_16_bits(m->x) || !column_fits_16_bits(bottom->x)) return;
    if (bottom->y == t->y) return;

    const EdgeSlopes tb = edge_slopes(*t, *bottom);
    const bool has_lower_part = bottom->y != m->y;
    const EdgeSlopes mb = has_lower_part ? edge_slopes(*m, *bottom) : EdgeSlopes{0, 0, 0};

    if (m->y == t->y) {
        fill_flat_top(*t, *m, *bottom, tb, mb);
    } else {
        fill_general(*t, *m, *bottom, tb, mb, has_lower_part);
    }
}

void fill_span(uint8_t* row, int32_t x_start, int32_t x_end) {
    if (x_start > FRAME_WIDTH - 1 || x_end < 0) return;
    RasterState& s = g_raster_state;
    int32_t u = s.left_u;
    int32_t v = s.left_v;
    if (x_start < 0) {
        u += (-x_start) * s.step_u;
        v += (-x_start) * s.step_v;
        x_start = 0;
    }
    if (x_end > FRAME_WIDTH - 1) x_end = FRAME_WIDTH - 1;

    if (x_end <= x_start + 1) {
        // A run one or two pixels wide gets one pixel, at its left end.
        row[x_start] = texel_at(u, v);
        s.span_u = u;
        s.span_v = v;
        return;
    }

    const int32_t n = x_end - x_start;
    const int32_t step_u = s.step_u, step_v = s.step_v;
    uint8_t* out = row + x_start;
    const uint8_t* texture = g_environment_map.texture;

    // The positions after the last step, computed without wrapping: when
    // both ends of u and of v lie inside the texture, every position between
    // does too (they are linear), so the run neither clamps nor ends early
    // and the loop needs no tests.
    const int64_t u_after = u + int64_t{n} * step_u;
    const int64_t v_after = v + int64_t{n} * step_v;
    if (inside_texture(u) && inside_texture(v) && inside_texture(u_after) && inside_texture(v_after)) {
        for (int32_t i = 0; i < n; ++i) {
            out[i] = texture[((v >> 16) << 8) + (u >> 16)];
            u += step_u;
            v += step_v;
        }
        // The pixel at x_end repeats the texel of the pixel before it.
        s.span_u = u - step_u;
        s.span_v = v - step_v;
        out[n] = out[n - 1];
        return;
    }

    // The general run: a position past row or column 255 after a step ends
    // the run at once, the end pixel included.
    for (int32_t i = 0; i < n; ++i) {
        out[i] = texel_at(u, v);
        u += step_u;
        v += step_v;
        if (fixed_int_part(v) > TEXTURE_LAST || fixed_int_part(u) > TEXTURE_LAST) {
            s.span_u = u;
            s.span_v = v;
            return;
        }
    }
    s.span_u = u - step_u;
    s.span_v = v - step_v;
    out[n] = texel_at(s.span_u, s.span_v);
}
