// The triangle filler: vertices sorted by row, a long edge T-B and two short
// edges T-M and M-B walked in 16.16 fixed point, one span per row, u and v
// stepping by one pair of per-triangle steps from the left boundary. Every
// rule here decides which pixels the user sees on an edge of the object, so
// the arithmetic is kept exactly as designed, including its roundings and
// its wraps; only the texel reads are clamped to the texture.
//
// For speed the working values live in locals while a triangle is filled
// (a byte store into the frame could otherwise alias the shared record and
// force it to be reread after every pixel); the record is written once at
// the end, with the values the row-by-row description leaves in it.
#include "render/rasteriser.h"

#include <cstdint>

#include "base/arith.h"
#include "display/display_surface.h"
#include "display/environment_map.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "model/mesh.h"
#include "render/draw_list_filler.h"

RasterState g_raster_state;

namespace {

constexpr int32_t TEXTURE_LAST = 255;
constexpr int64_t TEXTURE_LIMIT_16_16 = int64_t{256} << 16;  // first position past the texture

// Row and column each clamped to 0..255: an env_v of -1, or steps that carry
// u or v a little past the texture's edge, read the nearest edge texel
// instead of memory outside the texture.
inline uint8_t texel_at(const uint8_t* texture, int32_t u, int32_t v) {
    int32_t column = fixed_int_part(u);
    int32_t row = fixed_int_part(v);
    column = column < 0 ? 0 : (column > TEXTURE_LAST ? TEXTURE_LAST : column);
    row = row < 0 ? 0 : (row > TEXTURE_LAST ? TEXTURE_LAST : row);
    return texture[(row << 8) + column];
}

// Returned as a number so that callers can combine tests with "&" and keep
// the span set-up free of branches.
inline unsigned inside_texture(int64_t position) {
    return static_cast<unsigned>(static_cast<uint64_t>(position) < static_cast<uint64_t>(TEXTURE_LIMIT_16_16));
}

// The texel offset of a position held as v in the upper and u in the lower
// half of 64 bits, both inside the texture.
inline uint32_t texel_offset(uint64_t position) {
    return static_cast<uint32_t>((position >> 40) & 0xFF00u) + (static_cast<uint32_t>(position) >> 16);
}

// The texture position of a span as it runs: where it starts, and where it
// stands when the span is done (span_u and span_v of the shared record).
struct SpanTexture {
    int32_t u, v;
};

// One row from x_start to x_end (the integer parts of the boundaries) with
// the texture position u, v at the left boundary and the per-pixel steps.
// Returns the final span position.
// InsideFrame: the caller knows both ends lie within columns 0..599.
template <bool InsideFrame>
inline SpanTexture fill_row(uint8_t* row, int32_t x_start, int32_t x_end, int32_t u, int32_t v, int32_t step_u,
                            int32_t step_v, SpanTexture unchanged) {
    const uint8_t* texture = g_environment_map.texture;
    if constexpr (!InsideFrame) {
        if ((x_start > FRAME_WIDTH - 1) | (x_end < 0)) return unchanged;
        if (x_start < 0) {
            u += (-x_start) * step_u;
            v += (-x_start) * step_v;
            x_start = 0;
        }
        if (x_end > FRAME_WIDTH - 1) x_end = FRAME_WIDTH - 1;
    }

    if (x_end <= x_start + 1) {
        // A run one or two pixels wide gets one pixel, at its left end.
        row[x_start] = texel_at(texture, u, v);
        return {u, v};
    }

    const int32_t n = x_end - x_start;
    uint8_t* out = row + x_start;

    // The positions after the last step, computed without wrapping: when
    // both ends of u and of v lie inside the texture, every position between
    // does too (they are linear), so the run neither clamps nor ends early
    // and the loop needs no tests.
    const int64_t u_after = u + int64_t{n} * step_u;
    const int64_t v_after = v + int64_t{n} * step_v;
    if (inside_texture(u) & inside_texture(v) & inside_texture(u_after) & inside_texture(v_after)) {
        // Inside the texture both positions are 24-bit numbers that stay
        // so, so they can share one 64-bit register, v in the upper half:
        // one addition steps both (u never carries into v nor borrows from
        // it), and no sign extension is needed for the texel offset.
        uint64_t position = (uint64_t{static_cast<uint32_t>(v)} << 32) | static_cast<uint32_t>(u);
        const uint64_t step = (static_cast<uint64_t>(static_cast<int64_t>(step_v)) << 32) +
                              static_cast<uint64_t>(static_cast<int64_t>(step_u));
        // Two pixels per turn: for an odd n the second pixel of the last
        // turn lands on x_end, whose own value is written right after. The
        // position n steps on, which that turn reads, is inside too.
        uint8_t* const end = out + n;
        uint8_t* p = out;
        do {
            p[0] = texture[texel_offset(position)];
            p[1] = texture[texel_offset(position + step)];
            position += 2 * step;
            p += 2;
        } while (p < end);
        // The pixel at x_end repeats the texel of the pixel before it.
        *end = end[-1];
        return {u + (n - 1) * step_u, v + (n - 1) * step_v};
    }

    // The general run: a position past row or column 255 after a step ends
    // the run at once, the end pixel included.
    for (int32_t i = 0; i < n; ++i) {
        out[i] = texel_at(texture, u, v);
        u += step_u;
        v += step_v;
        if (fixed_int_part(v) > TEXTURE_LAST || fixed_int_part(u) > TEXTURE_LAST) return {u, v};
    }
    u -= step_u;
    v -= step_v;
    out[n] = texel_at(texture, u, v);
    return {u, v};
}

// The x, u and v slopes of an edge per row, in 16.16.
struct EdgeSlopes {
    int32_t x, u, v;
};

// The slopes of an edge P-Q over its height (Q.y != P.y); div_trunc
// covers the INT32_MIN / -1 that wrapped values can give.
inline int32_t edge_slope(int32_t from, int32_t to, int32_t height) { return div_trunc(shl32(to - from, 16), height); }

inline EdgeSlopes edge_slopes(const RasterVertex& p, const RasterVertex& q) {
    const int32_t height = q.y - p.y;
    return {edge_slope(p.x, q.x, height), edge_slope(p.u, q.u, height), edge_slope(p.v, q.v, height)};
}

// The slopes of the edges T-B, T-M and M-B. Only those that the filling
// reads are computed (the u and v slopes of an edge are needed only while
// it is the left boundary, or for T-B at M's row); the others stay 0.
struct TriangleSlopes {
    EdgeSlopes tb, tm, mb;
};

// What advances from row to row: both x slopes, and the u and v slopes of
// the left boundary.
struct Boundaries {
    int32_t left_slope, right_slope;
    int32_t left_du, left_dv;
};

// The boundaries and texture position on the current row, and the per-pixel
// steps: the shared record's values while a triangle is being filled.
struct Walk {
    int32_t left_x, right_x;
    int32_t left_u, left_v;
    int32_t step_u, step_v;
    SpanTexture span;
};

// Draws rows first..last-1 (both already within 0..400) and advances the
// boundaries past each one. The walk is copied into locals for the loop:
// the pixel stores are byte stores, which the compiler must assume may
// change anything reachable through a pointer, so values read through w
// would be reloaded after every pixel.
template <bool InsideFrame>
inline void draw_rows(Walk& w, int32_t first, int32_t last, const Boundaries& bounds) {
    if (first >= last) return;
    int32_t left_x = w.left_x, right_x = w.right_x, left_u = w.left_u, left_v = w.left_v;
    const int32_t step_u = w.step_u, step_v = w.step_v;
    const int32_t left_slope = bounds.left_slope, right_slope = bounds.right_slope, left_du = bounds.left_du,
                  left_dv = bounds.left_dv;
    SpanTexture span = w.span;
    uint8_t* row = g_frame_buffer.pixels + g_frame_buffer.row_offsets[first];
    for (int32_t y = first; y < last; ++y) {
        span = fill_row<InsideFrame>(row, fixed_int_part(left_x), fixed_int_part(right_x), left_u, left_v, step_u,
                                     step_v, span);
        left_x += left_slope;
        right_x += right_slope;
        left_u += left_du;
        left_v += left_dv;
        row += FRAME_WIDTH;
    }
    w.left_x = left_x, w.right_x = right_x, w.left_u = left_u, w.left_v = left_v;
    w.span = span;
}

inline int32_t clamp_row(int32_t y) { return y < 0 ? 0 : (y > FRAME_HEIGHT ? FRAME_HEIGHT : y); }

// Sorts a, b, c into top, middle and bottom; of vertices on one row, the one
// given later comes first. The three comparisons pick a row of a table
// instead of a chain of branches, which would be mispredicted on about
// every other triangle. Two codes cannot occur (they would need c above a
// and below b with b not below a, or the reverse).
struct RowOrder {
    uint8_t top, middle, bottom;
};

constexpr RowOrder ROW_ORDERS[8] = {
    {1, 0, 2},  // b.y <= a.y, a.y < c.y
    {0, 1, 2},  // cannot occur
    {1, 2, 0},  // b.y <= a.y, b.y < c.y <= a.y
    {2, 1, 0},  // b.y <= a.y, c.y <= b.y
    {0, 1, 2},  // b.y > a.y, c.y > b.y
    {0, 2, 1},  // b.y > a.y, a.y < c.y <= b.y
    {0, 1, 2},  // cannot occur
    {2, 0, 1},  // b.y > a.y, c.y <= a.y
};

inline void sort_by_row(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterVertex*& top,
                        const RasterVertex*& middle, const RasterVertex*& bottom) {
    const RasterVertex* const vertices[3] = {&a, &b, &c};
    const unsigned code = (static_cast<unsigned>(b.y > a.y) << 2) | (static_cast<unsigned>(c.y <= a.y) << 1) |
                          static_cast<unsigned>(c.y <= b.y);
    const RowOrder order = ROW_ORDERS[code];
    top = vertices[order.top];
    middle = vertices[order.middle];
    bottom = vertices[order.bottom];
}

inline bool column_fits_16_bits(int32_t x) { return static_cast<uint32_t>(x + 32768) <= 65535u; }

// A triangle whose top two vertices share a row: one edge on each side down
// to B, steps taken between the two top vertices.
inline void fill_flat_top(Walk& w, const RasterVertex& top, const RasterVertex& middle, const RasterVertex& bottom,
                          const TriangleSlopes& s) {
    const int32_t dx = middle.x - top.x;
    if (dx != 0) {
        w.step_u = edge_slope(top.u, middle.u, dx);
        w.step_v = edge_slope(top.v, middle.v, dx);
    } else {
        w.step_u = 0;
        w.step_v = 0;
    }
    const bool middle_is_right = middle.x > top.x;
    const RasterVertex& l = middle_is_right ? top : middle;
    const RasterVertex& r = middle_is_right ? middle : top;
    const EdgeSlopes& ls = middle_is_right ? s.tb : s.mb;
    const EdgeSlopes& rs = middle_is_right ? s.mb : s.tb;

    const int32_t j = top.y < 0 ? -top.y : 0;
    w.left_x = shl32(l.x, 16) + j * ls.x;
    w.right_x = shl32(r.x, 16) + j * rs.x;
    w.left_u = shl32(l.u, 16) + j * ls.u;
    w.left_v = shl32(l.v, 16) + j * ls.v;
    draw_rows<false>(w, clamp_row(top.y), clamp_row(bottom.y), {ls.x, rs.x, ls.u, ls.v});
}

// The general triangle: M on one side of the long edge T-B, whose boundary
// turns at M's row from T-M to M-B. InsideFrame: every row and every
// boundary lies within the frame.
template <bool InsideFrame>
inline void fill_general(Walk& w, const RasterVertex& top, const RasterVertex& middle, const RasterVertex& bottom,
                         const TriangleSlopes& s, bool has_lower_part) {
    const bool middle_left = s.tm.x < s.tb.x;

    // The steps, once per triangle, across M's row from the long edge to M;
    // the 2 widens the divisor so thin rows do not get steep steps.
    const int32_t k = middle.y - top.y;
    const int32_t xl = top.x + ((s.tb.x * k) >> 16);
    const int32_t ul = shl32(top.u, 16) + s.tb.u * k;
    const int32_t vl = shl32(top.v, 16) + s.tb.v * k;
    const int32_t width = middle_left ? xl - middle.x + 2 : middle.x - xl + 2;
    if (width < 0) return;
    if (width == 0) {
        w.step_u = 0;
        w.step_v = 0;
    } else if (middle_left) {
        w.step_u = div_trunc(ul - shl32(middle.u, 16), width);
        w.step_v = div_trunc(vl - shl32(middle.v, 16), width);
    } else {
        w.step_u = div_trunc(shl32(middle.u, 16) - ul, width);
        w.step_v = div_trunc(shl32(middle.v, 16) - vl, width);
    }

    const EdgeSlopes& upper_left = middle_left ? s.tm : s.tb;
    const EdgeSlopes& upper_right = middle_left ? s.tb : s.tm;
    const EdgeSlopes& lower_left = middle_left ? s.mb : s.tb;
    const EdgeSlopes& lower_right = middle_left ? s.tb : s.mb;

    if (middle.y < 0) {
        // The whole upper part lies above the frame: start on the lower edges.
        const int32_t jt = -top.y, jm = -middle.y;
        const int32_t on_tb = shl32(top.x, 16) + jt * s.tb.x;
        const int32_t on_mb = shl32(middle.x, 16) + jm * s.mb.x;
        w.left_x = middle_left ? on_mb : on_tb;
        w.right_x = middle_left ? on_tb : on_mb;
        if (middle_left) {
            w.left_u = shl32(middle.u, 16) + jm * s.mb.u;
            w.left_v = shl32(middle.v, 16) + jm * s.mb.v;
        } else {
            w.left_u = shl32(top.u, 16) + jt * s.tb.u;
            w.left_v = shl32(top.v, 16) + jt * s.tb.v;
        }
        draw_rows<InsideFrame>(w, 0, clamp_row(bottom.y), {lower_left.x, lower_right.x, lower_left.u, lower_left.v});
        return;
    }

    if (top.y >= 0) {
        w.left_x = shl32(top.x, 16);
        w.right_x = shl32(top.x, 16) + 32767;
        w.left_u = shl32(top.u, 16);
        w.left_v = shl32(top.v, 16);
    } else {
        const int32_t j = -top.y;
        w.left_x = shl32(top.x, 16) + j * upper_left.x;
        w.right_x = shl32(top.x, 16) + j * upper_right.x;
        w.left_u = shl32(top.u, 16) + j * upper_left.u;
        w.left_v = shl32(top.v, 16) + j * upper_left.v;
    }
    draw_rows<InsideFrame>(w, clamp_row(top.y), clamp_row(middle.y),
                           {upper_left.x, upper_right.x, upper_left.u, upper_left.v});
    if (middle.y >= FRAME_HEIGHT || !has_lower_part) return;
    // The boundary that ran T-M now runs M-B, continuing from where the
    // upper rows left it.
    draw_rows<InsideFrame>(w, middle.y, clamp_row(bottom.y), {lower_left.x, lower_right.x, lower_left.u, lower_left.v});
}

}  // namespace

namespace {

// Fills one triangle whose span position starts at span. Returns false for a
// triangle that is not drawn at all (which leaves the shared record as it
// was), else true with w holding what the record is to be left with.
inline bool fill_triangle_walk(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, SpanTexture span,
                               Walk& w) {
    const RasterVertex *top, *middle, *bottom;
    sort_by_row(a, b, c, top, middle, bottom);

    if (top->y > FRAME_HEIGHT) return false;
    if (bottom->y < 0) return false;
    if (top->x < 0 && middle->x < 0 && bottom->x < 0) return false;
    if (top->x >= FRAME_WIDTH && middle->x >= FRAME_WIDTH && bottom->x >= FRAME_WIDTH) return false;
    if (!column_fits_16_bits(top->x) || !column_fits_16_bits(middle->x) || !column_fits_16_bits(bottom->x))
        return false;
    if (bottom->y == top->y) return false;

    TriangleSlopes slopes{};
    slopes.tb = edge_slopes(*top, *bottom);
    w = Walk{0, 0, 0, 0, 0, 0, span};
    if (middle->y == top->y) {
        slopes.mb = edge_slopes(*middle, *bottom);
        fill_flat_top(w, *top, *middle, *bottom, slopes);
    } else {
        const int32_t upper_height = middle->y - top->y;
        const int32_t lower_height = bottom->y - middle->y;
        const bool has_lower_part = lower_height != 0;
        slopes.tm.x = edge_slope(top->x, middle->x, upper_height);
        const bool middle_left = slopes.tm.x < slopes.tb.x;
        if (middle_left) {
            slopes.tm.u = edge_slope(top->u, middle->u, upper_height);
            slopes.tm.v = edge_slope(top->v, middle->v, upper_height);
        }
        if (has_lower_part) {
            slopes.mb.x = edge_slope(middle->x, bottom->x, lower_height);
            if (middle_left) {
                slopes.mb.u = edge_slope(middle->u, bottom->u, lower_height);
                slopes.mb.v = edge_slope(middle->v, bottom->v, lower_height);
            }
        }
        // With every vertex in rows 0..400 and columns 1..598 no boundary
        // leaves the frame: the slopes are truncated toward zero, so a
        // boundary stays between the ends of its edges but for the
        // truncation carried from T-M into M-B, less than 401 / 65536 of
        // a pixel, which the margin of one column covers.
        const int32_t min_x = top->x < middle->x ? (top->x < bottom->x ? top->x : bottom->x)
                                                 : (middle->x < bottom->x ? middle->x : bottom->x);
        const int32_t max_x = top->x > middle->x ? (top->x > bottom->x ? top->x : bottom->x)
                                                 : (middle->x > bottom->x ? middle->x : bottom->x);
        if ((top->y >= 0) & (bottom->y <= FRAME_HEIGHT) & (min_x >= 1) & (max_x <= FRAME_WIDTH - 2))
            fill_general<true>(w, *top, *middle, *bottom, slopes, has_lower_part);
        else
            fill_general<false>(w, *top, *middle, *bottom, slopes, has_lower_part);
    }
    return true;
}

void store_walk(const Walk& w) {
    RasterState& state = g_raster_state;
    state.left_x = w.left_x;
    state.right_x = w.right_x;
    state.left_u = w.left_u;
    state.left_v = w.left_v;
    state.step_u = w.step_u;
    state.step_v = w.step_v;
    state.span_u = w.span.u;
    state.span_v = w.span.v;
}

}  // namespace

void fill_triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
    Walk w;
    if (fill_triangle_walk(a, b, c, {g_raster_state.span_u, g_raster_state.span_v}, w)) store_walk(w);
}

constexpr int32_t PREFETCH_TRIANGLES_AHEAD = 8;
constexpr int32_t PREFETCH_VERTICES_AHEAD = 4;

// The same as fill_triangle on each in turn; the record's values are carried
// from triangle to triangle in locals and stored once, after the last one
// drawn, and the filling is inlined into the loop.
void fill_draw_entries(const RasterVertex* vertices, const Triangle* triangles, const DrawEntry* entries,
                       int32_t count) {
    Walk last{};
    bool drawn = false;
    SpanTexture span{g_raster_state.span_u, g_raster_state.span_v};
    for (int32_t e = 0; e < count; ++e) {
#if defined(__SSE2__)
        // The list is in depth order, so the triangles and vertices it names
        // are scattered over some 300 KB: ask for them a few triangles ahead.
        if (e + PREFETCH_TRIANGLES_AHEAD < count)
            _mm_prefetch(
                reinterpret_cast<const char*>(&triangles[entries[e + PREFETCH_TRIANGLES_AHEAD].triangle_index]),
                _MM_HINT_T0);
        if (e + PREFETCH_VERTICES_AHEAD < count) {
            const Triangle& ahead = triangles[entries[e + PREFETCH_VERTICES_AHEAD].triangle_index];
            _mm_prefetch(reinterpret_cast<const char*>(&vertices[ahead.first]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(&vertices[ahead.second]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(&vertices[ahead.third]), _MM_HINT_T0);
        }
#endif
        const Triangle& tri = triangles[entries[e].triangle_index];
        Walk w;
        if (fill_triangle_walk(vertices[tri.first], vertices[tri.second], vertices[tri.third], span, w)) {
            last = w;
            span = w.span;
            drawn = true;
        }
    }
    if (drawn) store_walk(last);
}

void fill_span(uint8_t* row, int32_t x_start, int32_t x_end) {
    RasterState& state = g_raster_state;
    const SpanTexture span = fill_row<false>(row, x_start, x_end, state.left_u, state.left_v, state.step_u,
                                             state.step_v, {state.span_u, state.span_v});
    state.span_u = span.u;
    state.span_v = span.v;
}
