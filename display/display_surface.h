// The 600 x 400 frame of palette indices, its row table, the display
// palette, and the presentation of a finished frame into an RGB target.
#pragma once

#include <cstdint>

constexpr int32_t FRAME_WIDTH = 600;
constexpr int32_t FRAME_HEIGHT = 400;
constexpr int32_t FRAME_PIXELS = FRAME_WIDTH * FRAME_HEIGHT;

struct FrameBuffer {
    // Row y starts at byte y * 600; top row first. Aligned so the 32-bit
    // clears and the presentation can work a word at a time.
    alignas(64) uint8_t pixels[FRAME_PIXELS];
    int32_t row_offsets[FRAME_HEIGHT];
};

enum : uint8_t { PALETTE_FLAG_RESERVED = 1 };

struct PaletteEntry {
    uint8_t red, green, blue, flags;
};

struct DisplayPalette {
    PaletteEntry entries[256];
    int32_t first_map_entry;  // 10
    int32_t last_map_entry;   // 245, inclusive
};

extern FrameBuffer g_frame_buffer;
extern DisplayPalette g_display_palette;

// Where a finished frame goes: 32-bit pixels 0xFFRRGGBB (the layout of a
// QImage of Format_RGB32), `stride` pixels from one row to the next. The
// window backend or a tool owns the memory.
struct DrawingTarget {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
};

// Loads env.map (or ends the process), builds the surface and the palette,
// moves the map's colours to entries 10..245, fills row_offsets, clears the
// wireframe flag and the frame, and raises every texel by 10.
void start_display();

// The same with the map read from another path.
void start_display_from(const char* env_map_path);

// Another env.map while the viewer runs (File / Open Environment). The file
// is read into the reader's own buffers first, and only a whole sound chain
// then replaces the map, its colours moved and raised as at start-up, and
// the palette's map entries; the view and the frame are left as they are.
// Returns ENV_OK, or the reader's fault code with the map and the palette
// as they were. A file that cannot be opened (or is no regular file) is
// ENV_FAULT_BLOCK_LENGTH, as at start-up, with *open_error set to errno, or
// to NOT_A_REGULAR_FILE (base/regular_file.h); *open_error is 0 otherwise.
// Nothing is allocated and the process never ends here.
int replace_environment_map(const char* path, int* open_error);

// The frame buffer as start-up leaves it: the row table filled (row y starts
// y * 600 bytes into pixels) and every pixel 0. Anything that draws without
// the display start-up (tests, benchmarks, fuzz targets) begins here too.
void prepare_frame_buffer();

// Builds the surface state; width and height are always 600 and 400.
void create_surface(int32_t width, int32_t height);
// Turns every non-static colour black before the palette is built.
void clear_system_palette();
// Entries 10..245 from the 256 RGB triples of colours.
void set_map_palette(const uint8_t* colours);
// Writes the 600 x 400 indices through the palette into the target's top
// left corner (clipped to the target) and clears pixels with 32-bit writes.
void present_frame(DrawingTarget* target);
// Releases the surface; pixels are not used after it.
void destroy_display();

// The palette as 0xFFRRGGBB words (0xFFBBGGRR in the browser build, the
// canvas's byte order), kept in step with g_display_palette.
extern uint32_t g_palette_rgb32[256];
