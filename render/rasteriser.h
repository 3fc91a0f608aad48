// Fills one screen-space triangle with texels of the environment map,
// u and v interpolated affinely in 16.16 fixed point.
#pragma once

#include <cstdint>

struct RasterVertex {
    int32_t x, y;  // screen column and row
    int32_t u, v;  // texture column and row
};

struct RasterState {
    int32_t left_x, right_x;
    int32_t span_u, span_v;
    int32_t step_u, step_v;
    int32_t left_u, left_v;
};

extern RasterState g_raster_state;

void fill_triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);

// One row: row is the start of a row of g_frame_buffer.pixels, x_start and
// x_end the integer parts of left_x and right_x.
void fill_span(uint8_t* row, int32_t x_start, int32_t x_end);
