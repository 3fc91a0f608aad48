// What the fuzz targets share: a frame buffer and texture in a known state,
// and the checks AddressSanitizer cannot make on its own.
//
// pixels and row_offsets sit in one record, as do palette and texture, so a
// write one past the last pixel or a read just before the first texel stays
// inside an object and no redzone sees it. The harness therefore keeps a
// copy of row_offsets and of the texture, fills the palette with a value no
// texel has, and checks after each run that nothing outside the pixels
// changed and that every pixel written holds a value that can only have come
// from where it should.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/display_surface.h"
#include "display/environment_map.h"
#include "tests/support/core_state.h"

namespace fuzz {

// Texels take values TEXEL_LOW..TEXEL_HIGH only; everything around them and
// the untouched background take values outside that range.
constexpr uint8_t TEXEL_LOW = 16;
constexpr uint8_t TEXEL_HIGH = 143;
constexpr uint8_t PALETTE_FILL = 0xEE;
constexpr uint8_t BACKGROUND = 0xF0;

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

struct Snapshot {
    int32_t row_offsets[FRAME_HEIGHT];
    uint8_t texture[sizeof g_environment_map.texture];
};

inline Snapshot& snapshot() {
    static Snapshot s;
    return s;
}

// The state start_display leaves, without a window or a file: the core's
// start state with its row table, a texture whose texel (u, v) differs from
// its neighbours, a palette of PALETTE_FILL, and a frame of `background`.
inline void prepare_frame(uint8_t background = BACKGROUND) {
    static bool prepared = false;
    if (!prepared) {
        reset_core_state();
        for (int32_t v = 0; v < 256; ++v)
            for (int32_t u = 0; u < 256; ++u)
                g_environment_map.texture[v * 256 + u] =
                    static_cast<uint8_t>(TEXEL_LOW + ((u * 7 + v * 13) % (TEXEL_HIGH - TEXEL_LOW + 1)));
        std::memset(g_environment_map.palette, PALETTE_FILL, sizeof g_environment_map.palette);
        std::memcpy(snapshot().row_offsets, g_frame_buffer.row_offsets, sizeof snapshot().row_offsets);
        std::memcpy(snapshot().texture, g_environment_map.texture, sizeof snapshot().texture);
        prepared = true;
    }
    std::memset(g_frame_buffer.pixels, background, sizeof g_frame_buffer.pixels);
}

// Nothing but pixels was written; the texture and the palette were only read.
inline void check_surroundings() {
    check(std::memcmp(snapshot().row_offsets, g_frame_buffer.row_offsets, sizeof snapshot().row_offsets) == 0,
          "row_offsets changed (a write past the end of pixels)");
    check(std::memcmp(snapshot().texture, g_environment_map.texture, sizeof snapshot().texture) == 0,
          "texture changed");
    for (uint8_t byte : g_environment_map.palette) check(byte == PALETTE_FILL, "palette changed");
}

// The scans below visit every pixel of every run; left uninstrumented they
// cost a few microseconds instead of a millisecond, and they are the
// harness's own code, not the code under test.
#define FUZZ_HARNESS_LOOP __attribute__((no_sanitize("address", "undefined", "coverage")))

FUZZ_HARNESS_LOOP inline bool is_texel_value(uint8_t value) { return value >= TEXEL_LOW && value <= TEXEL_HIGH; }

// A row still all background, found with one memcmp, so the scans below
// pass over it.
FUZZ_HARNESS_LOOP inline bool row_is_background(const uint8_t* row, uint8_t background) {
    static uint8_t blank[FRAME_WIDTH];
    static int blank_value = -1;
    if (blank_value != background) {
        std::memset(blank, background, sizeof blank);
        blank_value = background;
    }
    return std::memcmp(row, blank, FRAME_WIDTH) == 0;
}

// Every pixel of rows first..last-1 (clamped to the frame) is `background`
// or a value from low to high.
FUZZ_HARNESS_LOOP inline bool rows_hold_only_values(int32_t first, int32_t last, uint8_t background, uint8_t low,
                                                    uint8_t high) {
    if (first < 0) first = 0;
    if (last > FRAME_HEIGHT) last = FRAME_HEIGHT;
    for (int32_t y = first; y < last; ++y) {
        const uint8_t* row = g_frame_buffer.pixels + y * FRAME_WIDTH;
        if (row_is_background(row, background)) continue;
        for (int32_t x = 0; x < FRAME_WIDTH; ++x)
            if (row[x] != background && (row[x] < low || row[x] > high)) return false;
    }
    return true;
}

// Every pixel of rows first..last-1 (clamped) is `background` or a texel value.
FUZZ_HARNESS_LOOP inline bool frame_holds_only_texels(int32_t first, int32_t last, uint8_t background) {
    return rows_hold_only_values(first, last, background, TEXEL_LOW, TEXEL_HIGH);
}

// Every pixel of rows first..last-1 (clamped) is `background` or `colour`.
FUZZ_HARNESS_LOOP inline bool rows_hold_only(int32_t first, int32_t last, uint8_t background, uint8_t colour) {
    return rows_hold_only_values(first, last, background, colour, colour);
}

// True when rows first..last-1 (clamped) are all `background`.
FUZZ_HARNESS_LOOP inline bool rows_are_background(int32_t first, int32_t last, uint8_t background) {
    return rows_hold_only(first, last, background, background);
}

// Reads the next little-endian 32-bit value of the input, 0 past its end.
struct InputReader {
    const uint8_t* data;
    size_t size;
    size_t position = 0;

    uint8_t byte() { return position < size ? data[position++] : 0; }
    int32_t int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(value);
    }
    // A coordinate: one selector byte picks a small value near the frame, a
    // value near the ends of the 16-bit or 32-bit range, or any 32-bit value,
    // so both the common and the extreme cases are reached quickly.
    int32_t coordinate(int32_t near_low, int32_t near_high) {
        const uint8_t selector = byte();
        const int32_t raw = int32();
        switch (selector % 4) {
            case 0: {
                const uint32_t span = static_cast<uint32_t>(near_high - near_low) + 1;
                return near_low + static_cast<int32_t>(static_cast<uint32_t>(raw) % span);
            }
            case 1: return ((raw & 1) ? 32767 : -32768) + ((raw >> 1) & 3) - 1;
            case 2: return (raw & 1) ? INT32_MAX - ((raw >> 1) & 7) : INT32_MIN + ((raw >> 1) & 7);
            default: return raw;
        }
    }
    bool at_end() const { return position >= size; }
};

// The input as a stream, as the readers take their files: a copy, since
// fmemopen wants a writable buffer (glibc accepts size 0). `stream` is null
// when it cannot be opened; the owner closes it, or the reader does.
struct InputStream {
    std::vector<char> bytes;
    FILE* stream;

    InputStream(const uint8_t* data, size_t size) : bytes(data, data + size) {
        bytes.push_back('\0');
        stream = fmemopen(bytes.data(), size, "rb");
    }
};

}  // namespace fuzz
