// The filled, environment-mapped frame: culling, far-to-near order, filling.
#pragma once

#include <cstdint>

#include "render/draw_order.h"

// True when triangle t has all three vertices in front and a facing value
// of 0 or less. Shared with the wireframe frame.
bool triangle_visible(int32_t t);

// visible[t] = triangle_visible(t) for t from 0 to count - 1, in one pass.
void mark_visible_triangles(uint8_t* visible, int32_t count);

// The steps of draw_solid_frame after the projection, for measuring them
// one by one: the visible triangles with their keys into g_draw_list, in
// index order, then (after sort_draw_list) ...
void build_draw_list();
// ... filling the sorted list into g_frame_buffer.
void fill_draw_list();

// Projects, culls, orders (descending key; equal keys in ascending triangle
// index) and fills every visible triangle into g_frame_buffer.
void draw_solid_frame();
