// The AVX2 halves of two steps of solid_frame.cpp, eight triangles or
// vertices at a time. Each takes the whole blocks of eight at the front,
// gives bit for bit what the plain step gives for them, and says how far it
// got; the plain step finishes the rest.
#pragma once

#include <cstdint>

#include "render/kernel_path.h"
#include "render/rasteriser.h"

// How far a partial build of the draw list got: the triangles looked at and
// the entries written for them.
struct DrawListProgress {
    int32_t triangles, entries;
};

#if GLINT_HAS_AVX2_KERNELS

// The entries of g_draw_list for the visible triangles among the whole
// blocks of eight of the first count, in index order.
DrawListProgress build_draw_list_avx2(int32_t count);

// out[i] = the screen position and texture coordinates of vertex i for the
// whole blocks of eight of the first count; returns how many it did.
int32_t pack_raster_vertices_avx2(RasterVertex* out, int32_t count);

#endif
