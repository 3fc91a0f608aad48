// A plain restatement of the triangle filler, one rule after the other and
// without any of the real filler's speed-ups, for the fuzz target to compare
// the real one with pixel for pixel. Texel reads clamp the row and the
// column to 0..255, as the real filler does.
//
// It repeats render/rasteriser.cpp's edge and span arithmetic on purpose:
// sharing it with the real filler would have the comparison check that
// code against itself.
#pragma once

#include <cstdint>

#include "base/arith.h"
#include "display/display_surface.h"
#include "render/rasteriser.h"

namespace reference {

// Paints a textured triangle row by row in 16.16 fixed point. fill_triangle sorts the corners by
// y, takes slopes per row from edge, and hands span the whole-pixel ends of each row. The Filler
// carries the running state: both edge positions, the texture position at the left edge, and
// texture steps per pixel that stay constant for the whole triangle. These must be set before the
// first row is drawn.
struct Filler {
    uint8_t* frame;          // 600 x 400, row y at y * 600
    const uint8_t* texture;  // 256 x 256
    int32_t left_x, right_x, left_u, left_v, step_u, step_v;

    uint8_t texel(int32_t u, int32_t v) const {
        int32_t column = fixed_int_part(u), row = fixed_int_part(v);
        column = column < 0 ? 0 : (column > 255 ? 255 : column);
        row = row < 0 ? 0 : (row > 255 ? 255 : row);
        return texture[row * 256 + column];
    }

    void span(int32_t y, int32_t x_start, int32_t x_end) {
        uint8_t* row = frame + y * FRAME_WIDTH;
        if (x_start > 599 || x_end < 0) return;
        int32_t u = left_u, v = left_v;
        if (x_start < 0) {
            // The columns cut off at the left still advance the texture: x_start = -3 moves u and
            // v on by three steps.
            u = u + (-x_start) * step_u;
            v = v + (-x_start) * step_v;
            x_start = 0;
        }
        if (x_end > 599) x_end = 599;
        // A reversed, empty or one-wide span still paints one pixel, so 5..6 paints only column 5,
        // while 5..7 paints 5, 6 and 7.
        if (x_end <= x_start || x_end == x_start + 1) {
            row[x_start] = texel(u, v);
            return;
        }
        const int32_t n = x_end - x_start;
        int32_t su = u, sv = v;
        for (int32_t k = 0; k < n; ++k) {
            row[x_start + k] = texel(su, sv);
            su += step_u;
            sv += step_v;
            // Tested after stepping, so the row ends before a pixel whose u or v is past 255, and
            // x_end stays unpainted too. Negative values don't stop the row; texel clamps them to
            // 0.
            if (fixed_int_part(sv) > 255 || fixed_int_part(su) > 255) return;
        }
        // x_end is inclusive and repeats the texel of the pixel before it, hence the step back.
        row[x_end] = texel(su - step_u, sv - step_v);
    }
};

// Change per row down an edge in 16.16: 3 pixels over 2 rows gives 98304, which is 1.5.
struct Slopes {
    int32_t x, u, v;
};

// The edge P-Q's slopes per row; Q.y != P.y.
inline Slopes edge(const RasterVertex& p, const RasterVertex& q) {
    const int32_t rows = q.y - p.y;
    return {div_trunc(shl32(q.x - p.x, 16), rows), div_trunc(shl32(q.u - p.u, 16), rows),
            div_trunc(shl32(q.v - p.v, 16), rows)};
}

inline void fill_triangle(uint8_t* frame, const uint8_t* texture, const RasterVertex& a, const RasterVertex& b,
                          const RasterVertex& c) {
    // Sorted so that T.y <= M.y <= B.y. With equal y the order of the tests decides which corner
    // becomes T.
    const RasterVertex *t, *m, *bottom;
    if (b.y > a.y) {
        if (c.y <= a.y)
            t = &c, m = &a, bottom = &b;
        else if (c.y <= b.y)
            t = &a, m = &c, bottom = &b;
        else
            t = &a, m = &b, bottom = &c;
    } else {
        if (c.y <= b.y)
            t = &c, m = &b, bottom = &a;
        else if (c.y <= a.y)
            t = &b, m = &c, bottom = &a;
        else
            t = &b, m = &a, bottom = &c;
    }
    const RasterVertex &T = *t, &M = *m, &B = *bottom;
    if (T.y > 400 || B.y < 0) return;
    if (T.x < 0 && M.x < 0 && B.x < 0) return;
    if (T.x >= 600 && M.x >= 600 && B.x >= 600) return;
    // Beyond 16 bits an x would not survive the shift into 16.16.
    for (int32_t x : {T.x, M.x, B.x})
        if (x > 32767 || x < -32768) return;
    // Zero height has no rows, and edge(T, B) would divide by zero.
    if (B.y == T.y) return;

    Filler f{frame, texture, 0, 0, 0, 0, 0, 0};
    const Slopes tb = edge(T, B);
    const bool has_lower = B.y != M.y;
    const Slopes mb = has_lower ? edge(M, B) : Slopes{0, 0, 0};
    // Slopes of the two boundaries as they run now.
    Slopes left{}, right{};
    int32_t y = 0;
    // y and the edge positions persist between calls, so the lower part continues where the upper
    // one stopped. Only the left edge's u and v are followed.
    auto draw_rows_until = [&](int32_t end_row) {  // exclusive, also capped at 400
        for (; y < end_row && y < 400; ++y) {
            f.span(y, fixed_int_part(f.left_x), fixed_int_part(f.right_x));
            f.left_x += left.x;
            f.right_x += right.x;
            f.left_u += left.u;
            f.left_v += left.v;
        }
    };

    if (M.y == T.y) {
        // Flat top: L and R the left and right top vertex.
        const bool m_right = M.x > T.x;
        const RasterVertex& L = m_right ? T : M;
        const RasterVertex& R = m_right ? M : T;
        left = m_right ? tb : mb;
        right = m_right ? mb : tb;
        if (M.x != T.x) {
            // Swapping T and M flips both signs, so the quotient holds whichever is on the left.
            // With equal x the steps stay 0.
            f.step_u = div_trunc(shl32(M.u - T.u, 16), M.x - T.x);
            f.step_v = div_trunc(shl32(M.v - T.v, 16), M.x - T.x);
        }
        if (T.y >= 0) {
            f.left_x = shl32(L.x, 16);
            f.right_x = shl32(R.x, 16);
            f.left_u = shl32(L.u, 16);
            f.left_v = shl32(L.v, 16);
            y = T.y;
        } else {
            const int32_t j = -T.y;
            f.left_x = shl32(L.x, 16) + j * left.x;
            f.right_x = shl32(R.x, 16) + j * right.x;
            f.left_u = shl32(L.u, 16) + j * left.u;
            f.left_v = shl32(L.v, 16) + j * left.v;
            y = 0;
        }
        draw_rows_until(B.y);
        return;
    }

    const Slopes tm = edge(T, M);
    const bool m_left = tm.x < tb.x;
    const int32_t k = M.y - T.y;
    // Where the long edge T-B stands at M's row, in whole pixels; ul and vl stay in 16.16.
    const int32_t xl = T.x + ((tb.x * k) >> 16);
    const int32_t ul = shl32(T.u, 16) + tb.u * k;
    const int32_t vl = shl32(T.v, 16) + tb.v * k;
    // Width at M's row plus 2: M.x = 10 and xl = 18 give 10, so 20 texels across make a step of 2,
    // not 2.5.
    const int32_t w = m_left ? xl - M.x + 2 : M.x - xl + 2;
    if (w < 0) return;
    if (w > 0) {
        f.step_u = m_left ? div_trunc(ul - shl32(M.u, 16), w) : div_trunc(shl32(M.u, 16) - ul, w);
        f.step_v = m_left ? div_trunc(vl - shl32(M.v, 16), w) : div_trunc(shl32(M.v, 16) - vl, w);
    }
    left = m_left ? tm : tb;
    right = m_left ? tb : tm;

    if (M.y >= 0) {
        if (T.y >= 0) {
            f.left_x = shl32(T.x, 16);
            // The right edge starts just under half a pixel further right; a start above the frame
            // gets no such offset.
            f.right_x = shl32(T.x, 16) + 32767;
            f.left_u = shl32(T.u, 16);
            f.left_v = shl32(T.v, 16);
            y = T.y;
        } else {
            const int32_t j = -T.y;
            f.left_x = shl32(T.x, 16) + j * left.x;
            f.right_x = shl32(T.x, 16) + j * right.x;
            f.left_u = shl32(T.u, 16) + j * left.u;
            f.left_v = shl32(T.v, 16) + j * left.v;
            y = 0;
        }
        draw_rows_until(M.y);
        if (M.y > 400 || !has_lower) return;
        // Only the slope changes at M; the positions run on from the rows above instead of
        // restarting at M.
        if (m_left)
            left = mb;
        else
            right = Slopes{mb.x, right.u, right.v};
    } else {
        // The upper part lies above the frame: start on the lower edges.
        const int32_t jm = -M.y, jt = -T.y;
        // Each edge is advanced to row 0 from its own upper corner: M.y = -5 and T.y = -20 mean 5
        // and 20 rows.
        const int32_t mb_x = shl32(M.x, 16) + jm * mb.x;
        const int32_t tb_x = shl32(T.x, 16) + jt * tb.x;
        if (m_left) {
            left = mb;
            right = tb;
            f.left_x = mb_x;
            f.right_x = tb_x;
            f.left_u = shl32(M.u, 16) + jm * mb.u;
            f.left_v = shl32(M.v, 16) + jm * mb.v;
        } else {
            left = tb;
            right = mb;
            f.left_x = tb_x;
            f.right_x = mb_x;
            f.left_u = shl32(T.u, 16) + jt * tb.u;
            f.left_v = shl32(T.v, 16) + jt * tb.v;
        }
        y = 0;
    }
    draw_rows_until(B.y);
}

}  // namespace reference
