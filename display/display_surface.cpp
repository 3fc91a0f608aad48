// The frame buffer, the display palette and the presentation of a frame.
//
// There is no system palette to share on the platforms we run on, so the
// surface is plain data: the palette entries with their flags, and beside
// them the same colours as 0xFFRRGGBB words. Those words, read in memory
// order on a little-endian machine, are blue, green, red and a filler byte:
// they are the bitmap colour table that the window's image is painted from.
#include "display/display_surface.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "display/environment_map.h"
#include "shell/view_state.h"

FrameBuffer g_frame_buffer;
DisplayPalette g_display_palette;
uint32_t g_palette_rgb32[256];

namespace {

constexpr int32_t FIRST_MAP_ENTRY = 10;
constexpr int32_t LAST_MAP_ENTRY = 245;
constexpr size_t MAP_COLOUR_MOVE_BYTES = 738;  // colours 0..245 up by ten entries
constexpr size_t MAP_COLOUR_MOVE_TO = 30;

struct StaticColour {
    uint8_t entry, red, green, blue;
};

// The twenty colours a standard palette display keeps for itself: entry 0
// is the background of every frame, entry 255 the wireframe colour.
constexpr StaticColour STATIC_COLOURS[20] = {
    {0, 0, 0, 0},         {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},
    {4, 0, 0, 128},       {5, 128, 0, 128},     {6, 0, 128, 128},     {7, 192, 192, 192},
    {8, 192, 220, 192},   {9, 166, 202, 240},   {246, 255, 251, 240}, {247, 160, 160, 164},
    {248, 128, 128, 128}, {249, 255, 0, 0},     {250, 0, 255, 0},     {251, 255, 255, 0},
    {252, 0, 0, 255},     {253, 255, 0, 255},   {254, 0, 255, 255},   {255, 255, 255, 255},
};

uint32_t rgb32_of(const PaletteEntry& entry) {
    return 0xFF000000u | static_cast<uint32_t>(entry.red) << 16 | static_cast<uint32_t>(entry.green) << 8 |
           entry.blue;
}

void set_entry(int32_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t flags) {
    PaletteEntry& entry = g_display_palette.entries[index];
    entry = {red, green, blue, flags};
    g_palette_rgb32[index] = rgb32_of(entry);
}

// Sixty thousand 32-bit stores; memcpy of a word keeps them free of
// aliasing questions and the compiler still emits wide stores.
void clear_pixels() {
    const uint32_t zero = 0;
    for (int32_t i = 0; i < FRAME_PIXELS; i += 4) std::memcpy(g_frame_buffer.pixels + i, &zero, 4);
}

void fill_row_offsets() {
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) g_frame_buffer.row_offsets[y] = y * FRAME_WIDTH;
}

void raise_texels() {
    for (uint8_t& texel : g_environment_map.texture) texel = static_cast<uint8_t>(texel + 10);
}

// One row through the palette, clearing the indices as they are read (the
// frame is cleared after every presentation, and a second pass over it would
// read the 240 KB again). Eight indices are loaded as one word and taken
// apart with shifts, which halves the loads of the byte-wise loop; this runs
// for every pixel of every frame.
void present_and_clear_row(uint8_t* indices, uint32_t* out, int32_t count) {
    const uint32_t* palette = g_palette_rgb32;
    const uint64_t zero = 0;
    int32_t x = 0;
#if defined(__SSE2__)
    // The target (nearly 1 MB) is written and not read again by this
    // process: streaming stores keep it from pushing the frame, the texture
    // and the mesh out of the caches, and skip reading its lines first.
    if ((reinterpret_cast<uintptr_t>(out) & 15) == 0) {
        for (; x + 8 <= count; x += 8) {
            uint64_t word;
            std::memcpy(&word, indices + x, 8);
            std::memcpy(indices + x, &zero, 8);
            const __m128i p0 = _mm_cvtsi32_si128(static_cast<int>(palette[word & 0xFF]));
            const __m128i p1 = _mm_cvtsi32_si128(static_cast<int>(palette[(word >> 8) & 0xFF]));
            const __m128i p2 = _mm_cvtsi32_si128(static_cast<int>(palette[(word >> 16) & 0xFF]));
            const __m128i p3 = _mm_cvtsi32_si128(static_cast<int>(palette[(word >> 24) & 0xFF]));
            const __m128i p4 = _mm_cvtsi32_si128(static_cast<int>(palette[(word >> 32) & 0xFF]));
            const __m128i p5 = _mm_cvtsi32_si128(static_cast<int>(palette[(word >> 40) & 0xFF]));
            const __m128i p6 = _mm_cvtsi32_si128(static_cast<int>(palette[(word >> 48) & 0xFF]));
            const __m128i p7 = _mm_cvtsi32_si128(static_cast<int>(palette[word >> 56]));
            const __m128i low = _mm_unpacklo_epi64(_mm_unpacklo_epi32(p0, p1), _mm_unpacklo_epi32(p2, p3));
            const __m128i high = _mm_unpacklo_epi64(_mm_unpacklo_epi32(p4, p5), _mm_unpacklo_epi32(p6, p7));
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), low);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + x + 4), high);
        }
    }
#endif
    for (; x + 8 <= count; x += 8) {
        uint64_t word;
        std::memcpy(&word, indices + x, 8);
        std::memcpy(indices + x, &zero, 8);
        out[x] = palette[word & 0xFF];
        out[x + 1] = palette[(word >> 8) & 0xFF];
        out[x + 2] = palette[(word >> 16) & 0xFF];
        out[x + 3] = palette[(word >> 24) & 0xFF];
        out[x + 4] = palette[(word >> 32) & 0xFF];
        out[x + 5] = palette[(word >> 40) & 0xFF];
        out[x + 6] = palette[(word >> 48) & 0xFF];
        out[x + 7] = palette[word >> 56];
    }
    for (; x < count; ++x) {
        out[x] = palette[indices[x]];
        indices[x] = 0;
    }
}

}  // namespace

void start_display() { start_display_from("env.map"); }

void start_display_from(const char* env_map_path) {
    load_environment_map_from(env_map_path);
    create_surface(FRAME_WIDTH, FRAME_HEIGHT);
    std::memmove(g_environment_map.palette + MAP_COLOUR_MOVE_TO, g_environment_map.palette, MAP_COLOUR_MOVE_BYTES);
    set_map_palette(g_environment_map.palette);
    fill_row_offsets();
    g_view.wireframe = 0;
    clear_pixels();
    raise_texels();
}

void create_surface(int32_t, int32_t) {
    // The frame is always 600 x 400, top row first; its storage is static.
    clear_system_palette();
    g_display_palette.first_map_entry = FIRST_MAP_ENTRY;
    g_display_palette.last_map_entry = LAST_MAP_ENTRY;
    for (const StaticColour& colour : STATIC_COLOURS)
        set_entry(colour.entry, colour.red, colour.green, colour.blue, 0);
    // A grey ramp until the map's colours arrive.
    for (int32_t i = g_display_palette.first_map_entry; i <= g_display_palette.last_map_entry; ++i) {
        const uint8_t grey = static_cast<uint8_t>(i);
        set_entry(i, grey, grey, grey, PALETTE_FLAG_RESERVED);
    }
}

void clear_system_palette() {
    // No system palette is shared with other programs here, so there is
    // nothing to turn black before ours is built.
}

void set_map_palette(const uint8_t* colours) {
    for (int32_t i = g_display_palette.first_map_entry; i <= g_display_palette.last_map_entry; ++i)
        set_entry(i, colours[3 * i], colours[3 * i + 1], colours[3 * i + 2], PALETTE_FLAG_RESERVED);
}

void present_frame(DrawingTarget* target) {
    if (target == nullptr || target->pixels == nullptr) {
        clear_pixels();
        return;
    }
    int32_t columns = target->width < FRAME_WIDTH ? target->width : FRAME_WIDTH;
    if (target->stride < columns) columns = target->stride;
    const int32_t rows = target->height < FRAME_HEIGHT ? target->height : FRAME_HEIGHT;
    if (columns <= 0 || rows <= 0) {
        clear_pixels();
        return;
    }
    for (int32_t y = 0; y < rows; ++y) {
        present_and_clear_row(g_frame_buffer.pixels + static_cast<size_t>(y) * FRAME_WIDTH,
                              target->pixels + static_cast<size_t>(y) * static_cast<size_t>(target->stride), columns);
    }
#if defined(__SSE2__)
    // The streaming stores are ordered with later stores by the caller only
    // after a fence.
    _mm_sfence();
#endif
    // Rows or columns the target is too small for were not read: clear the
    // whole frame as before when anything was left.
    if (rows < FRAME_HEIGHT || columns < FRAME_WIDTH) clear_pixels();
}

void destroy_display() {
    // The surface is static storage that lives for the whole run; there is
    // no platform object to release.
}
