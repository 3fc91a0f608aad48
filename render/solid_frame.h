// The filled, environment-mapped frame: culling, far-to-near order, filling.
#pragma once

#include <cstdint>

#include "model/mesh.h"
#include "render/draw_entry.h"

struct DrawList {
    DrawEntry entries[MAX_TRIANGLES];
    int32_t count;
};

extern DrawList g_draw_list;

// True when triangle t has all three vertices in front and a facing value
// of 0 or less. Shared with the wireframe frame.
bool triangle_visible(int32_t t);

// visible[t] = triangle_visible(t) for t from 0 to count - 1, in one pass.
void mark_visible_triangles(uint8_t* visible, int32_t count);

// -1 when p.key > q.key, +1 when p.key < q.key, else 0: the farthest first.
int compare_draw_entries(const DrawEntry* p, const DrawEntry* q);

// The steps of draw_solid_frame after the projection, for measuring them
// one by one: the visible triangles with their keys, in index order ...
void build_draw_list();
// ... and filling the sorted list into g_frame_buffer.
void fill_draw_list();

// Sorts the entries in use of g_draw_list into compare_draw_entries order,
// equal keys in the order they were appended, in time linear in the count.
void sort_draw_list();

// Projects, culls, orders (descending key; equal keys in ascending triangle
// index) and fills every visible triangle into g_frame_buffer.
void draw_solid_frame();
