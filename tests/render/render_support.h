// Small fixtures for the renderer tests: a clean frame with its row table,
// textures whose texels tell the position they were read from, and objects
// read from PLG text exactly as the open command reads them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_surface.h"
#include "display/environment_map.h"
#include "loading/object_loading.h"
#include "model/mesh.h"
#include "render/view_transform.h"
#include "tests/support/core_state.h"
#include "view/view_state.h"

// An all-zero frame with the row table that start-up would fill; the other
// records are left as they are, so a case can draw several frames of one
// object. reset_core_state() starts a case from the program's start.
inline void reset_frame() { prepare_frame_buffer(); }

inline uint8_t pixel(int32_t x, int32_t y) { return g_frame_buffer.pixels[y * FRAME_WIDTH + x]; }

// texel (u, v) = u + 1, so a pixel tells the column it was read from (0 is
// left for the background).
inline void fill_texture_with_columns() {
    for (int32_t v = 0; v < 256; ++v)
        for (int32_t u = 0; u < 256; ++u) g_environment_map.texture[v * 256 + u] = static_cast<uint8_t>(u + 1);
}

// texel (u, v) = v + 1: the row it was read from.
inline void fill_texture_with_rows() {
    for (int32_t v = 0; v < 256; ++v)
        for (int32_t u = 0; u < 256; ++u) g_environment_map.texture[v * 256 + u] = static_cast<uint8_t>(v + 1);
}

// A pattern of 8 x 8 tiles of 32 x 32 texels, colours 10 to 73, for whole
// frames: easy to read by eye and different in every tile.
inline void fill_texture_with_tiles() {
    for (int32_t v = 0; v < 256; ++v)
        for (int32_t u = 0; u < 256; ++u)
            g_environment_map.texture[v * 256 + u] = static_cast<uint8_t>(10 + (v >> 5) * 8 + (u >> 5));
}

// The columns of row y that are not background, as (first, last); (-1, -1)
// when the row is empty. Fails the caller's expectations when the row has a
// gap, through the returned gap flag.
struct RowCover {
    int32_t first = -1, last = -1;
    bool gap = false;
};

inline RowCover row_cover(int32_t y) {
    RowCover cover;
    for (int32_t x = 0; x < FRAME_WIDTH; ++x) {
        if (pixel(x, y) == 0) continue;
        if (cover.first < 0) {
            cover.first = x;
        } else if (x != cover.last + 1) {
            cover.gap = true;
        }
        cover.last = x;
    }
    return cover;
}

// Reads PLG text through the open command's own steps (scale 1, read,
// centre, tables, normals, centroids, initial view) and marks the object
// loaded. Returns the reader's result code.
inline int load_object_text(const std::string& text) {
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (stream == nullptr) return -100;
    const int result = read_and_prepare_object(stream);
    if (result != 0) std::fclose(stream);
    g_view.object_loaded = 1;
    g_view.wireframe = 0;
    return result;
}

inline int count_nonzero_pixels() {
    int n = 0;
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) n += g_frame_buffer.pixels[i] != 0;
    return n;
}
