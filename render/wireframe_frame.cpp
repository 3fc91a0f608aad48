// The wireframe frame: the three edges of every visible triangle, clipped by
// outcodes and drawn one pixel per row in 16.16 fixed point (so lines flatter
// than 45 degrees show as dots), in triangle order with no depth order.
#include "render/wireframe_frame.h"

#include <algorithm>
#include <cstring>

#include "base/arith.h"
#include "display/display_surface.h"
#include "model/mesh.h"
#include "render/mesh_in_use.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"

namespace {

constexpr int32_t CLIP_RIGHT = FRAME_WIDTH;    // the clip window includes x = 600
constexpr int32_t CLIP_BOTTOM = FRAME_HEIGHT;  // and y = 400

// Without overflow every clipping step puts one end on a boundary and the
// loop ends within four steps. With wrapped products the moved point can
// land anywhere, and nothing stops the loop from cycling: such a line is
// dropped after this many steps.
constexpr int CLIP_STEP_LIMIT = 32;

}  // namespace

uint8_t line_outcode(int32_t x, int32_t y) {
    uint8_t code = 0;
    if (x < 0) {
        code += OUT_LEFT;
    } else if (x > CLIP_RIGHT) {
        code += OUT_RIGHT;
    }
    if (y < 0) {
        code += OUT_ABOVE;
    } else if (y > CLIP_BOTTOM) {
        code += OUT_BELOW;
    }
    return code;
}

void clip_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
    uint8_t c0 = line_outcode(x0, y0);
    uint8_t c1 = line_outcode(x1, y1);
    for (int step = 0; step <= CLIP_STEP_LIMIT; ++step) {
        if (c0 == 0 && c1 == 0) {
            draw_line(x0, y0, x1, y1, colour);
            return;
        }
        if ((c0 & c1) != 0) return;
        const uint8_t c = c0 != 0 ? c0 : c1;
        // The divisors differ from zero: an end is moved across a boundary
        // only when the other end is not beyond it. div_trunc covers the
        // INT32_MIN / -1 that wrapped values can give.
        int32_t x, y;
        if (c & OUT_LEFT) {
            x = 0;
            y = y0 + div_trunc((y0 - y1) * x0, x1 - x0);
        } else if (c & OUT_RIGHT) {
            x = CLIP_RIGHT;
            y = y0 + div_trunc((y1 - y0) * (CLIP_RIGHT - x0), x1 - x0);
        } else if (c & OUT_BELOW) {
            x = x0 + div_trunc((x1 - x0) * (CLIP_BOTTOM - y0), y1 - y0);
            y = CLIP_BOTTOM;
        } else {
            x = x0 + div_trunc((x0 - x1) * y0, y1 - y0);
            y = 0;
        }
        if (c == c0) {
            x0 = x, y0 = y;
            c0 = line_outcode(x, y);
        } else {
            x1 = x, y1 = y;
            c1 = line_outcode(x, y);
        }
    }
}

void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
    int32_t xa = x0, ya = y0, xb = x1, yb = y1;
    if (y1 < y0) xa = x1, ya = y1, xb = x0, yb = y0;
    uint8_t* pixels = g_frame_buffer.pixels;
    const int32_t* row_offsets = g_frame_buffer.row_offsets;

    if (ya == yb) {
        // One run from the left end up to, not including, the right end;
        // columns outside 0..599 (600 included) and rows outside 0..399 are
        // not drawn.
        if (ya < 0 || ya >= FRAME_HEIGHT) return;
        int64_t left = xa < xb ? xa : xb;
        int64_t right = xa < xb ? xb : xa;  // exclusive
        if (left < 0) left = 0;
        if (right > FRAME_WIDTH) right = FRAME_WIDTH;
        if (left >= right) return;
        std::memset(pixels + row_offsets[ya] + left, colour, static_cast<size_t>(right - left));
        return;
    }

    const int32_t n = yb - ya;
    const int32_t slope = div_trunc(shl32(xb - xa, 16), n);
    // Rows above the frame are skipped by advancing the accumulator over
    // them at once; the wrapping product equals that many wrapping additions.
    int64_t first = ya < 0 ? 0 : ya;
    const int64_t last = yb > FRAME_HEIGHT ? FRAME_HEIGHT : yb;  // exclusive
    int32_t acc =
        shl32(xa, 16) + static_cast<int32_t>(static_cast<uint32_t>(first - ya) * static_cast<uint32_t>(slope));
    for (int64_t y = first; y < last; ++y) {
        const int32_t column = fixed_int_part(acc);
        // Column 600 of a row would be the first pixel of the next row.
        if (column >= 0 && column < FRAME_WIDTH) pixels[row_offsets[y] + column] = colour;
        acc += slope;
    }
}

namespace {

// Shared edges. An edge between two visible triangles is drawn once for
// each of them, as the same line. All lines have the one colour and draw on
// the background, so the frame is the union of their pixels, and a second
// drawing of a line changes nothing: it is left out when it is certain to
// set exactly the pixels of the first. That holds when neither end needs
// clipping, because draw_line orders its ends by row (and a row's run by
// column) and so sets the same pixels in either direction; a clipped line
// is drawn every time, since clipping moves the first end first and the
// two directions can round differently. About half the lines of a closed
// object are such second drawings.
//
// Edge s = 3 t + k is edge k of triangle t (first to second, second to
// third, third to first); its twin is the one other edge with the same two
// vertices. The table holds, per edge, the triangle of its twin when that
// triangle comes before t (it is the one that draws the line), else -1 (no
// twin, more than one, or the twin comes later). It is built again whenever
// the triangles differ from those it was built for.
int32_t g_edge_lower_twin[MAX_TRIANGLES * 3];
Triangle g_edge_triangles[MAX_TRIANGLES];
int32_t g_edge_triangle_count = -1;

struct EdgeKey {
    uint64_t vertices;  // lower index in the high half, higher in the low
    int32_t edge;
};
EdgeKey g_edge_keys[MAX_TRIANGLES * 3];

uint8_t g_triangle_visible[MAX_TRIANGLES];

inline uint64_t edge_vertices(int32_t a, int32_t b) {
    const uint32_t low =
        static_cast<uint32_t>(a) < static_cast<uint32_t>(b) ? static_cast<uint32_t>(a) : static_cast<uint32_t>(b);
    const uint32_t high =
        static_cast<uint32_t>(a) < static_cast<uint32_t>(b) ? static_cast<uint32_t>(b) : static_cast<uint32_t>(a);
    return (static_cast<uint64_t>(low) << 32) | high;
}

void build_edge_twins(int32_t count) {
    int32_t edges = 0;
    for (int32_t t = 0; t < count; ++t) {
        const Triangle& tri = g_mesh.triangles[t];
        g_edge_keys[edges++] = {edge_vertices(tri.first, tri.second), 3 * t};
        g_edge_keys[edges++] = {edge_vertices(tri.second, tri.third), 3 * t + 1};
        g_edge_keys[edges++] = {edge_vertices(tri.third, tri.first), 3 * t + 2};
    }
    std::sort(g_edge_keys, g_edge_keys + edges, [](const EdgeKey& p, const EdgeKey& q) {
        return p.vertices < q.vertices || (p.vertices == q.vertices && p.edge < q.edge);
    });
    for (int32_t i = 0; i < edges; ++i) g_edge_lower_twin[i] = -1;
    for (int32_t i = 0; i < edges;) {
        int32_t j = i + 1;
        while (j < edges && g_edge_keys[j].vertices == g_edge_keys[i].vertices) ++j;
        if (j - i == 2) {
            // Sorted by edge within a key, so the first is the lower one.
            const int32_t lower = g_edge_keys[i].edge / 3, higher = g_edge_keys[i + 1].edge / 3;
            if (lower < higher) g_edge_lower_twin[g_edge_keys[i + 1].edge] = lower;
        }
        i = j;
    }
    std::memcpy(g_edge_triangles, g_mesh.triangles, sizeof(Triangle) * static_cast<size_t>(count));
    g_edge_triangle_count = count;
}

void keep_edge_twins_current(int32_t count) {
    if (count == g_edge_triangle_count &&
        std::memcmp(g_edge_triangles, g_mesh.triangles, sizeof(Triangle) * static_cast<size_t>(count)) == 0)
        return;
    build_edge_twins(count);
}

// Draws edge s from (x0, y0) to (x1, y1) unless the same line has been drawn
// already, by the visible twin of a lower triangle with both ends inside.
inline void draw_edge(int32_t s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t lower = g_edge_lower_twin[s];
    if (lower >= 0 && g_triangle_visible[lower] && (line_outcode(x0, y0) | line_outcode(x1, y1)) == 0) return;
    clip_line(x0, y0, x1, y1, WIREFRAME_COLOUR);
}

}  // namespace

void draw_wireframe_frame() {
    project_vertices(false);
    const int32_t* sx = g_vertex_projection.screen_x;
    const int32_t* sy = g_vertex_projection.screen_y;
    const int32_t count = triangles_in_use();
    keep_edge_twins_current(count);
    mark_visible_triangles(g_triangle_visible, count);
    for (int32_t t = 0; t < count; ++t) {
        if (!g_triangle_visible[t]) continue;
        const Triangle& tri = g_mesh.triangles[t];
        const int32_t i0 = tri.first, i1 = tri.second, i2 = tri.third;
        draw_edge(3 * t, sx[i0], sy[i0], sx[i1], sy[i1]);
        draw_edge(3 * t + 1, sx[i1], sy[i1], sx[i2], sy[i2]);
        draw_edge(3 * t + 2, sx[i2], sy[i2], sx[i0], sy[i0]);
    }
}
