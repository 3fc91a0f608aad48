// The wireframe frame: edges of the visible triangles, clipped and drawn in
// colour 255.
#pragma once

#include <cstdint>

enum : uint8_t {
    OUT_LEFT = 1,
    OUT_RIGHT = 2,
    OUT_ABOVE = 4,
    OUT_BELOW = 8,
};

constexpr uint8_t WIREFRAME_COLOUR = 255;

uint8_t line_outcode(int32_t x, int32_t y);
void clip_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);
void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour);
void draw_wireframe_frame();
