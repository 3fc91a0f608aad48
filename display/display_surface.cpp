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

#include "base/regular_file.h"
#include "display/environment_map.h"
#include "view/view_state.h"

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
    {0, 0, 0, 0},         {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},   {4, 0, 0, 128},
    {5, 128, 0, 128},     {6, 0, 128, 128},     {7, 192, 192, 192},   {8, 192, 220, 192}, {9, 166, 202, 240},
    {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128}, {249, 255, 0, 0},   {250, 0, 255, 0},
    {251, 255, 255, 0},   {252, 0, 0, 255},     {253, 255, 0, 255},   {254, 0, 255, 255}, {255, 255, 255, 255},
};

// The browser's canvas reads its image as red, green, blue and alpha bytes,
// so that build keeps the table in the canvas's order and a frame is
// converted once, by the presentation, instead of a second pass per frame.
uint32_t rgb32_of(const PaletteEntry& entry) {
#if defined(GLINT_PALETTE_WORDS_RGBA)
    return 0xFF000000u | static_cast<uint32_t>(entry.blue) << 16 | static_cast<uint32_t>(entry.green) << 8 | entry.red;
#else
    return 0xFF000000u | static_cast<uint32_t>(entry.red) << 16 | static_cast<uint32_t>(entry.green) << 8 | entry.blue;
#endif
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

// The map's colours 0..245 become display entries 10..245, above the
// static colours, as the texels are raised by ten to match.
void take_map_colours() {
    std::memmove(g_environment_map.palette + MAP_COLOUR_MOVE_TO, g_environment_map.palette, MAP_COLOUR_MOVE_BYTES);
    set_map_palette(g_environment_map.palette);
}

void raise_texels() {
    for (uint8_t& texel : g_environment_map.texture) texel = static_cast<uint8_t>(texel + 10);
}

#if defined(__SSE2__)
// Four palette colours as one vector. The words are loaded straight into
// vector registers, so no colour passes through a general register.
inline __m128i four_colours(const uint32_t* palette, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const __m128i p0 = _mm_cvtsi32_si128(static_cast<int>(palette[a]));
    const __m128i p1 = _mm_cvtsi32_si128(static_cast<int>(palette[b]));
    const __m128i p2 = _mm_cvtsi32_si128(static_cast<int>(palette[c]));
    const __m128i p3 = _mm_cvtsi32_si128(static_cast<int>(palette[d]));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(p0, p1), _mm_unpacklo_epi32(p2, p3));
}

// The same for four indices held in one little-endian word.
inline __m128i four_colours_of_word(const uint32_t* palette, uint32_t word) {
    return four_colours(palette, word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, word >> 24);
}

inline void put_colours(uint32_t* out, __m128i colours) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), colours); }
#endif

// A run of indices through the palette, clearing them as they are read (the
// frame is cleared after every presentation, and a second pass over it would
// read the 240 KB again). This runs for every pixel of every frame.
void present_and_clear_run(uint8_t* indices, uint32_t* out, int32_t count) {
    const uint32_t* palette = g_palette_rgb32;
    int32_t x = 0;
#if defined(__SSE2__)
    // Sixteen indices at a time, whose colours fill 64 bytes of the target.
    // Most of a frame is background, index 0: such a chunk takes four
    // stores of the background colour, no look-ups, and no clearing store,
    // since its indices are already 0.
    //
    // The stores are ordinary ones. Streaming stores, which bypass the
    // caches, measured no faster over whole frames once background chunks
    // cost nothing but their stores; they were slower for the presentation
    // alone, and they leave the image out of the caches just before the
    // window system reads it. Ordinary stores need no alignment either.
    const __m128i background = _mm_set1_epi32(static_cast<int>(palette[0]));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16) {
        uint8_t* chunk = indices + x;
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(loaded, zero)) == 0xFFFF) {
            put_colours(out + x, background);
            put_colours(out + x + 4, background);
            put_colours(out + x + 8, background);
            put_colours(out + x + 12, background);
            continue;
        }
        // Sixteen look-ups are bound by loads when every index is a byte
        // load, and by arithmetic when every index is shifted out of a
        // word: half come each way, which keeps both kinds of unit busy.
        uint32_t words[2];
        std::memcpy(words, chunk + 8, 8);
        const __m128i q0 = four_colours(palette, chunk[0], chunk[1], chunk[2], chunk[3]);
        const __m128i q1 = four_colours(palette, chunk[4], chunk[5], chunk[6], chunk[7]);
        const __m128i q2 = four_colours_of_word(palette, words[0]);
        const __m128i q3 = four_colours_of_word(palette, words[1]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(chunk), zero);
        put_colours(out + x, q0);
        put_colours(out + x + 4, q1);
        put_colours(out + x + 8, q2);
        put_colours(out + x + 12, q3);
    }
#endif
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
    take_map_colours();
    prepare_frame_buffer();
    g_view.wireframe = 0;
    raise_texels();
}

int replace_environment_map(const char* path, int* open_error) {
    int failure = 0;
    FILE* stream = open_regular_file(path != nullptr ? path : "", &failure);
    if (open_error != nullptr) *open_error = failure;
    if (stream == nullptr) return ENV_FAULT_BLOCK_LENGTH;
    // The reader builds the image in its own buffers and copies it into
    // g_environment_map only once the whole chain has read soundly: a fault
    // anywhere leaves the map that is shown.
    const int fault = read_environment_map_stream(stream);
    std::fclose(stream);
    if (fault != ENV_OK) return fault;
    take_map_colours();
    raise_texels();
    return ENV_OK;
}

void prepare_frame_buffer() {
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) g_frame_buffer.row_offsets[y] = y * FRAME_WIDTH;
    clear_pixels();
}

void create_surface(int32_t, int32_t) {
    // The frame is always 600 x 400, top row first; its storage is static.
    clear_system_palette();
    g_display_palette.first_map_entry = FIRST_MAP_ENTRY;
    g_display_palette.last_map_entry = LAST_MAP_ENTRY;
    for (const StaticColour& colour : STATIC_COLOURS) set_entry(colour.entry, colour.red, colour.green, colour.blue, 0);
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
    if (columns == FRAME_WIDTH && target->stride == FRAME_WIDTH) {
        // Rows follow one another without a gap in both images (the usual
        // 600-pixel target): one run over all of them, with no row ends.
        present_and_clear_run(g_frame_buffer.pixels, target->pixels, rows * FRAME_WIDTH);
    } else {
        for (int32_t y = 0; y < rows; ++y) {
            present_and_clear_run(g_frame_buffer.pixels + static_cast<size_t>(y) * FRAME_WIDTH,
                                  target->pixels + static_cast<size_t>(y) * static_cast<size_t>(target->stride),
                                  columns);
        }
    }
    // Rows or columns the target is too small for were not read: clear the
    // whole frame as before when anything was left.
    if (rows < FRAME_HEIGHT || columns < FRAME_WIDTH) clear_pixels();
}

void destroy_display() {
    // The surface is static storage that lives for the whole run; there is
    // no platform object to release.
}
