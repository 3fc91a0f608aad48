#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display_surface.h"
#include "display/environment_map.h"
#include "tests/display/env_map_fixtures.h"
#include "view/view_state.h"

namespace {

// Map colour k is (k, 255 - k, 7k mod 256); texel i holds i mod 256 so every
// stored value appears, texel 0 holding 0 and texel 255 holding 255.
Bytes fixture_image() {
    Bytes image(ENV_IMAGE_LAYOUT_SIZE, 0);
    for (int k = 0; k < 256; ++k) {
        image[32 + 3 * k] = static_cast<uint8_t>(k);
        image[32 + 3 * k + 1] = static_cast<uint8_t>(255 - k);
        image[32 + 3 * k + 2] = static_cast<uint8_t>(7 * k);
    }
    for (int i = 0; i < 65536; ++i) image[800 + i] = static_cast<uint8_t>(i);
    return image;
}

class DisplayStart : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path =
            write_temp_file("display_fixture.map", ChainBuilder().stored(fixture_image()).end().file);
        // Leftovers that start-up must clear.
        g_view.wireframe = 1;
        std::memset(g_frame_buffer.pixels, 0x5C, sizeof g_frame_buffer.pixels);
        start_display_from(path.c_str());
    }
};

struct TexelShift {
    int stored;
    int after;
};

TEST_F(DisplayStart, TexelsAreRaisedByTen) {
    const TexelShift table[] = {{0, 10}, {235, 245}, {236, 246}, {245, 255}, {246, 0}, {255, 9}};
    for (const TexelShift& row : table) EXPECT_EQ(g_environment_map.texture[row.stored], row.after) << row.stored;
    for (int i = 0; i < 65536; ++i) ASSERT_EQ(g_environment_map.texture[i], static_cast<uint8_t>(i + 10)) << i;
}

TEST_F(DisplayStart, MapColoursSitAtTenTo245) {
    EXPECT_EQ(g_display_palette.first_map_entry, 10);
    EXPECT_EQ(g_display_palette.last_map_entry, 245);
    for (int entry = 10; entry <= 245; ++entry) {
        const int k = entry - 10;
        const PaletteEntry& e = g_display_palette.entries[entry];
        EXPECT_EQ(e.red, k) << entry;
        EXPECT_EQ(e.green, 255 - k) << entry;
        EXPECT_EQ(e.blue, static_cast<uint8_t>(7 * k)) << entry;
        EXPECT_EQ(e.flags, PALETTE_FLAG_RESERVED) << entry;
    }
    // Map colours 236 to 255 are shown nowhere: their red would be 236..255,
    // and no map entry carries one with its green partner.
    for (int entry = 0; entry < 256; ++entry) {
        const PaletteEntry& e = g_display_palette.entries[entry];
        if (entry >= 10 && entry <= 245) continue;
        EXPECT_FALSE(e.red >= 236 && e.green == 255 - e.red && e.blue == static_cast<uint8_t>(7 * e.red)) << entry;
    }
}

TEST_F(DisplayStart, StaticColoursAreTheStandardTwenty) {
    struct Expected {
        int entry, red, green, blue;
    };
    const Expected colours[] = {
        {0, 0, 0, 0},         {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},   {4, 0, 0, 128},
        {5, 128, 0, 128},     {6, 0, 128, 128},     {7, 192, 192, 192},   {8, 192, 220, 192}, {9, 166, 202, 240},
        {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128}, {249, 255, 0, 0},   {250, 0, 255, 0},
        {251, 255, 255, 0},   {252, 0, 0, 255},     {253, 255, 0, 255},   {254, 0, 255, 255}, {255, 255, 255, 255},
    };
    for (const Expected& c : colours) {
        const PaletteEntry& e = g_display_palette.entries[c.entry];
        EXPECT_EQ(e.red, c.red) << c.entry;
        EXPECT_EQ(e.green, c.green) << c.entry;
        EXPECT_EQ(e.blue, c.blue) << c.entry;
        EXPECT_EQ(e.flags, 0) << c.entry;
    }
}

TEST_F(DisplayStart, RgbWordsAgreeWithTheEntries) {
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& e = g_display_palette.entries[i];
        const uint32_t expected = 0xFF000000u | e.red << 16 | e.green << 8 | e.blue;
        EXPECT_EQ(g_palette_rgb32[i], expected) << i;
    }
}

TEST_F(DisplayStart, RowOffsetsWireframeAndClearFrame) {
    EXPECT_EQ(g_frame_buffer.row_offsets[0], 0);
    EXPECT_EQ(g_frame_buffer.row_offsets[1], 600);
    EXPECT_EQ(g_frame_buffer.row_offsets[399], 239400);
    EXPECT_EQ(g_frame_buffer.row_offsets[399] + 599, FRAME_PIXELS - 1);
    EXPECT_EQ(g_view.wireframe, 0);
    for (int i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(g_frame_buffer.pixels[i], 0) << i;
}

TEST(SetMapPalette, ReadsEntriesTenTo245OfTheColours) {
    create_surface(600, 400);
    // Before any map: a grey ramp.
    EXPECT_EQ(g_display_palette.entries[10].red, 10);
    EXPECT_EQ(g_display_palette.entries[200].green, 200);
    uint8_t colours[768];
    for (int i = 0; i < 768; ++i) colours[i] = static_cast<uint8_t>(i * 3 + 1);
    set_map_palette(colours);
    EXPECT_EQ(g_display_palette.entries[10].red, colours[30]);
    EXPECT_EQ(g_display_palette.entries[245].blue, colours[3 * 245 + 2]);
    EXPECT_EQ(g_palette_rgb32[128], 0xFF000000u | colours[384] << 16 | colours[385] << 8 | colours[386]);
    // Static entries are untouched.
    EXPECT_EQ(g_palette_rgb32[0], 0xFF000000u);
    EXPECT_EQ(g_palette_rgb32[255], 0xFFFFFFFFu);
}

// ---- presentation ----

void draw_pattern() {
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x)
            g_frame_buffer.pixels[g_frame_buffer.row_offsets[y] + x] = static_cast<uint8_t>(x * 7 + y * 3);
}

TEST_F(DisplayStart, PresentWritesEveryPixelThroughThePaletteAndClears) {
    std::vector<uint32_t> image(FRAME_PIXELS, 0x12345678u);
    DrawingTarget target{image.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
    draw_pattern();
    present_frame(&target);
    for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x)
            ASSERT_EQ(image[y * FRAME_WIDTH + x], g_palette_rgb32[static_cast<uint8_t>(x * 7 + y * 3)])
                << x << "," << y;
    for (int i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(g_frame_buffer.pixels[i], 0) << i;
    // Row 0 is the top row of the target: pixel (599, 0) of the frame is
    // the last pixel of the target's first row.
    EXPECT_EQ(image[599], g_palette_rgb32[static_cast<uint8_t>(599 * 7)]);
}

TEST_F(DisplayStart, PresentClipsToASmallerTargetAndKeepsItsStride) {
    const int width = 301, height = 199, stride = 320;
    std::vector<uint32_t> image(stride * height + 16, 0xABCDEF01u);
    DrawingTarget target{image.data(), width, height, stride};
    draw_pattern();
    present_frame(&target);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < stride; ++x) {
            const uint32_t expected = x < width ? g_palette_rgb32[static_cast<uint8_t>(x * 7 + y * 3)] : 0xABCDEF01u;
            ASSERT_EQ(image[y * stride + x], expected) << x << "," << y;
        }
    }
    for (int i = stride * height; i < stride * height + 16; ++i) EXPECT_EQ(image[i], 0xABCDEF01u);
    for (int i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(g_frame_buffer.pixels[i], 0) << i;
}

TEST_F(DisplayStart, PresentLeavesALargerTargetBeyondTheFrameAlone) {
    const int width = 640, height = 480;
    std::vector<uint32_t> image(width * height, 0x01020304u);
    DrawingTarget target{image.data(), width, height, width};
    g_frame_buffer.pixels[g_frame_buffer.row_offsets[399] + 599] = 255;
    present_frame(&target);
    EXPECT_EQ(image[399 * width + 599], 0xFFFFFFFFu);
    EXPECT_EQ(image[399 * width + 600], 0x01020304u);
    EXPECT_EQ(image[400 * width + 0], 0x01020304u);
    EXPECT_EQ(image[0], 0xFF000000u);  // background: entry 0, black
}

TEST_F(DisplayStart, PresentWithoutATargetStillClears) {
    draw_pattern();
    present_frame(nullptr);
    for (int i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(g_frame_buffer.pixels[i], 0) << i;
    DrawingTarget empty{nullptr, 0, 0, 0};
    draw_pattern();
    present_frame(&empty);
    for (int i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(g_frame_buffer.pixels[i], 0) << i;
    destroy_display();
}

// A frame like a real one: background (index 0) around an object, whole
// rows of background and whole rows of colour, and lone non-zero indices
// at every place a 16-index chunk can hold one, both counted through the
// frame as a whole and from the start of each row, with ones at the first
// and last pixel of rows and of the frame. Index values cover 1..255.
std::vector<uint8_t> mixed_frame() {
    std::vector<uint8_t> frame(FRAME_PIXELS, 0);
    auto at = [&](int x, int y) -> uint8_t& { return frame[static_cast<size_t>(y) * FRAME_WIDTH + x]; };
    for (int x = 0; x < FRAME_WIDTH; ++x) at(x, 10) = static_cast<uint8_t>(x % 255 + 1);
    for (int y = 40; y < 280; ++y)
        for (int x = 100 + y / 3; x < 380 + y / 2; ++x) at(x, y) = static_cast<uint8_t>((x * 5 + y) % 255 + 1);
    for (int offset = 0; offset < 16; ++offset) {
        frame[16 * (11300 + 20 * offset) + offset] = static_cast<uint8_t>(240 + offset);
        at(16 * (2 * offset + 1) + offset, 320 + offset) = static_cast<uint8_t>(128 + offset);
    }
    for (int y = 350; y < 366; ++y) at(FRAME_WIDTH - 1, y) = static_cast<uint8_t>(y);
    for (int y = 370; y < 386; ++y) at(0, y) = static_cast<uint8_t>(y);
    at(15, 390) = 7;
    at(16, 391) = 8;
    at(591, 392) = 9;
    at(592, 393) = 10;
    at(FRAME_WIDTH - 1, FRAME_HEIGHT - 1) = 255;
    return frame;
}

// Every palette entry distinct, the background too, so that a colour taken
// from the wrong entry, or a background written as a constant, shows.
void use_distinct_palette() {
    for (uint32_t i = 0; i < 256; ++i)
        g_palette_rgb32[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | ((i * 7 + 3) & 255);
}

struct TargetShape {
    int width, height, stride;
    int offset;  // pixels from an aligned start, to try unaligned targets
};

// Presents mixed_frame() into a target of the given shape and compares it
// with the colours looked up one pixel at a time; pixels the target has
// beyond the frame, and guard pixels around it, keep their old value.
void check_against_lookup(const TargetShape& shape) {
    SCOPED_TRACE(testing::Message() << shape.width << "x" << shape.height << " stride " << shape.stride << " offset "
                                    << shape.offset);
    use_distinct_palette();
    const std::vector<uint8_t> frame = mixed_frame();
    std::memcpy(g_frame_buffer.pixels, frame.data(), FRAME_PIXELS);
    const uint32_t guard = 0x5A5A5A5Au;
    const size_t extent = static_cast<size_t>(shape.stride) * static_cast<size_t>(shape.height);
    std::vector<uint32_t> storage(extent + static_cast<size_t>(shape.offset) + 16, guard);
    DrawingTarget target{storage.data() + shape.offset, shape.width, shape.height, shape.stride};
    present_frame(&target);
    for (int i = 0; i < shape.offset; ++i) ASSERT_EQ(storage[i], guard) << i;
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.stride; ++x) {
            const uint32_t got = target.pixels[static_cast<size_t>(y) * shape.stride + x];
            const uint32_t expected = x < shape.width && x < FRAME_WIDTH && y < FRAME_HEIGHT
                                          ? g_palette_rgb32[frame[static_cast<size_t>(y) * FRAME_WIDTH + x]]
                                          : guard;
            ASSERT_EQ(got, expected) << x << "," << y;
        }
    }
    for (size_t i = extent + shape.offset; i < storage.size(); ++i) ASSERT_EQ(storage[i], guard) << i;
    for (int i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(g_frame_buffer.pixels[i], 0) << i;
}

TEST_F(DisplayStart, PresentMatchesALookupPerPixelOnAMixedFrame) {
    check_against_lookup({FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH, 0});
}

TEST_F(DisplayStart, PresentMatchesALookupPerPixelOnUnalignedTargets) {
    for (int offset = 1; offset < 4; ++offset) check_against_lookup({FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH, offset});
}

TEST_F(DisplayStart, PresentMatchesALookupPerPixelRowByRow) {
    // Targets whose rows are not one run with the frame's: a wider stride,
    // a clipped width or height, rows shorter than one chunk, and a target
    // larger than the frame.
    const TargetShape shapes[] = {
        {FRAME_WIDTH, FRAME_HEIGHT, 608, 0},
        {FRAME_WIDTH, FRAME_HEIGHT, 601, 1},
        {599, FRAME_HEIGHT, 599, 0},
        {592, 395, 600, 0},
        {17, FRAME_HEIGHT, 19, 2},
        {15, FRAME_HEIGHT, 15, 0},
        {1, FRAME_HEIGHT, 1, 0},
        {FRAME_WIDTH, 1, FRAME_WIDTH, 0},
        {640, 480, 640, 0},
    };
    for (const TargetShape& shape : shapes) check_against_lookup(shape);
}

TEST_F(DisplayStart, PresentOfAnEmptyFrameIsTheBackgroundEverywhere) {
    use_distinct_palette();
    std::vector<uint32_t> image(FRAME_PIXELS, 0x12345678u);
    DrawingTarget target{image.data(), FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};
    present_frame(&target);
    for (int i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(image[i], g_palette_rgb32[0]) << i;
    for (int i = 0; i < FRAME_PIXELS; ++i) ASSERT_EQ(g_frame_buffer.pixels[i], 0) << i;
}

TEST(DisplayStartDeath, UnreadableMapEndsStartUp) {
    EXPECT_EXIT(start_display_from("/nonexistent/glintvale/env.map"), ::testing::ExitedWithCode(1),
                "^Can't read block length\\.\nenv\\.map in /nonexistent/glintvale: No such file or directory\\.\n$");
}

// A FIFO named env.map would hold start-up for ever waiting for a writer;
// it is a map that cannot be read, as a missing one is.
TEST(DisplayStartDeath, AFifoAsMapEndsStartUpAtOnce) {
    const std::string fifo = ::testing::TempDir() + "env_map_fifo." + std::to_string(getpid());
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    EXPECT_EXIT(
        {
            alarm(30);
            start_display_from(fifo.c_str());
        },
        ::testing::ExitedWithCode(1), "^Can't read block length\\.\n.* not a regular file\\.\n$");
    unlink(fifo.c_str());
}

}  // namespace
