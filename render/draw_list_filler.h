// Fills a whole draw list at once: the solid frame's last step. It lives
// beside the triangle filler (in rasteriser.cpp) so that the filling of each
// triangle is inlined into the loop, but the rasteriser itself knows only
// single triangles.
#pragma once

#include <cstdint>

#include "render/draw_entry.h"
#include "render/rasteriser.h"

struct Triangle;

// fill_triangle on the vertices of triangles[entries[e].triangle_index] for e
// from 0 to count - 1, in that order.
void fill_draw_entries(const RasterVertex* vertices, const Triangle* triangles, const DrawEntry* entries,
                       int32_t count);
