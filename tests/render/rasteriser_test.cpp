// The triangle filler and the span filler, pixel for pixel: the worked
// examples (every row's columns and the texels read), the ties of the row
// sort, the rejections, the 32767 on the right boundary and the span rules.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "model/mesh.h"
#include "render/draw_list_filler.h"
#include "render/rasteriser.h"
#include "render_support.h"

namespace {

struct RowSpan {
    int32_t y, first, last;
};

// A texel position as (column, row).
struct Texel {
    int32_t u, v;
};

class RasteriserTest : public ::testing::Test {
protected:
    void SetUp() override { reset_frame(); }

    // Fills the triangle twice, once on a texture that records columns and
    // once on one that records rows, and returns the texel read at each
    // pixel of row y from column first to last.
    static std::vector<Texel> texels_of_row(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                                            int32_t y, int32_t first, int32_t last) {
        std::vector<Texel> texels(static_cast<size_t>(last - first + 1));
        reset_frame();
        fill_texture_with_columns();
        fill_triangle(a, b, c);
        for (int32_t x = first; x <= last; ++x) texels[x - first].u = pixel(x, y) - 1;
        reset_frame();
        fill_texture_with_rows();
        fill_triangle(a, b, c);
        for (int32_t x = first; x <= last; ++x) texels[x - first].v = pixel(x, y) - 1;
        return texels;
    }

    static void expect_rows(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                            const std::vector<RowSpan>& rows) {
        reset_frame();
        fill_texture_with_columns();
        fill_triangle(a, b, c);
        int32_t drawn_rows = 0;
        for (int32_t y = 0; y < FRAME_HEIGHT; ++y) drawn_rows += row_cover(y).first >= 0;
        EXPECT_EQ(drawn_rows, static_cast<int32_t>(rows.size()));
        for (const RowSpan& r : rows) {
            const RowCover cover = row_cover(r.y);
            EXPECT_EQ(cover.first, r.first) << "row " << r.y;
            EXPECT_EQ(cover.last, r.last) << "row " << r.y;
            EXPECT_FALSE(cover.gap) << "row " << r.y;
        }
    }

    static void expect_texels(const std::vector<Texel>& actual, const std::vector<Texel>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].u, expected[i].u) << "pixel " << i;
            EXPECT_EQ(actual[i].v, expected[i].v) << "pixel " << i;
        }
    }
};

TEST_F(RasteriserTest, FlatTopWorkedExample) {
    const RasterVertex a{100, 100, 0, 0}, b{110, 100, 100, 0}, c{100, 110, 0, 100};
    std::vector<RowSpan> rows{{100, 100, 110}};
    for (int32_t i = 1; i <= 8; ++i) rows.push_back({100 + i, 100, 110 - i});
    rows.push_back({109, 100, 100});  // a run two pixels wide gets one pixel
    expect_rows(a, b, c, rows);
    EXPECT_EQ(g_raster_state.step_u, 10 * 65536);

    std::vector<Texel> row100;
    for (int32_t i = 0; i < 10; ++i) row100.push_back({10 * i, 0});
    row100.push_back({90, 0});
    expect_texels(texels_of_row(a, b, c, 100, 100, 110), row100);
    for (int32_t i = 1; i <= 8; ++i) {
        SCOPED_TRACE(100 + i);
        std::vector<Texel> row;
        for (int32_t x = 100; x < 110 - i; ++x) row.push_back({10 * (x - 100), 10 * i});
        row.push_back(row.back());
        expect_texels(texels_of_row(a, b, c, 100 + i, 100, 110 - i), row);
    }
    expect_texels(texels_of_row(a, b, c, 109, 100, 100), {{0, 90}});
}

const RasterVertex GENERAL_A{100, 100, 0, 0};
const RasterVertex GENERAL_B{110, 104, 100, 0};
const RasterVertex GENERAL_C{102, 108, 0, 100};

TEST_F(RasteriserTest, GeneralWorkedExampleRows) {
    expect_rows(GENERAL_A, GENERAL_B, GENERAL_C,
                {{100, 100, 100},
                 {101, 100, 102},
                 {102, 100, 105},
                 {103, 100, 107},
                 {104, 101, 110},
                 {105, 101, 108},
                 {106, 101, 106},
                 {107, 101, 104}});
    EXPECT_EQ(g_raster_state.step_u, 595781);
    EXPECT_EQ(g_raster_state.step_v, -297890);
}

TEST_F(RasteriserTest, GeneralWorkedExampleTexels) {
    expect_texels(texels_of_row(GENERAL_A, GENERAL_B, GENERAL_C, 101, 100, 102), {{0, 12}, {9, 7}, {9, 7}});
    expect_texels(texels_of_row(GENERAL_A, GENERAL_B, GENERAL_C, 104, 101, 110),
                  {{0, 50}, {9, 45}, {18, 40}, {27, 36}, {36, 31}, {45, 27}, {54, 22}, {63, 18}, {72, 13}, {72, 13}});
    // Three more rows, worked by hand from the same rules: the left boundary
    // runs T-B (u slope 0, v slope 12.5 per row, fraction kept), then one
    // step of (595781, -297890) per pixel, the last pixel repeated.
    expect_texels(texels_of_row(GENERAL_A, GENERAL_B, GENERAL_C, 100, 100, 100), {{0, 0}});
    expect_texels(texels_of_row(GENERAL_A, GENERAL_B, GENERAL_C, 102, 100, 105),
                  {{0, 25}, {9, 20}, {18, 15}, {27, 11}, {36, 6}, {36, 6}});
    expect_texels(texels_of_row(GENERAL_A, GENERAL_B, GENERAL_C, 107, 101, 104),
                  {{0, 87}, {9, 82}, {18, 78}, {18, 78}});
}

TEST_F(RasteriserTest, MiddleVertexLeftOfTheLongEdge) {
    const RasterVertex b{90, 104, 100, 0};
    expect_rows(GENERAL_A, b, GENERAL_C,
                {{100, 100, 100},
                 {101, 97, 100},
                 {102, 95, 100},
                 {103, 92, 101},
                 {104, 90, 101},
                 {105, 93, 101},
                 {106, 96, 101},
                 {107, 99, 102}});
    const int32_t us[] = {100, 92, 84, 76, 69, 61, 53, 46, 38, 30, 23, 23};
    const int32_t vs[] = {0, 3, 7, 11, 15, 19, 23, 26, 30, 34, 38, 38};
    std::vector<Texel> row104;
    for (int i = 0; i < 12; ++i) row104.push_back({us[i], vs[i]});
    expect_texels(texels_of_row(GENERAL_A, b, GENERAL_C, 104, 90, 101), row104);
}

TEST_F(RasteriserTest, TiesInRowSortLaterVertexFirst) {
    // a.y = b.y < c.y: b becomes T and a M. With a and b on one point, M is
    // the left top vertex, so the left boundary starts with a's u.
    fill_texture_with_columns();
    fill_triangle({100, 100, 7, 0}, {100, 100, 50, 0}, {90, 110, 0, 0});
    EXPECT_EQ(pixel(100, 100), 7 + 1);

    // b.y = c.y > a.y: c becomes M and b B; the steps are taken towards M.
    // ul = 100 at M's row, w = 2, so step_u = (50 - 100) / 2.
    reset_frame();
    fill_triangle({100, 100, 0, 0}, {110, 104, 100, 0}, {110, 104, 50, 0});
    EXPECT_EQ(g_raster_state.step_u, -25 * 65536);
}

TEST_F(RasteriserTest, RejectedTrianglesDrawNothing) {
    fill_texture_with_columns();
    const RasterVertex cases[][3] = {
        {{10, 50, 0, 0}, {200, 50, 0, 0}, {100, 50, 0, 0}},     // all on one row
        {{10, 400, 0, 0}, {200, 420, 0, 0}, {100, 450, 0, 0}},  // top on row 400
        {{10, 401, 0, 0}, {200, 420, 0, 0}, {100, 450, 0, 0}},  // top below the frame
        {{10, -50, 0, 0}, {200, -20, 0, 0}, {100, 0, 0, 0}},    // bottom on row 0
        {{10, -50, 0, 0}, {200, -20, 0, 0}, {100, -1, 0, 0}},   // bottom above
        {{-1, 10, 0, 0}, {-50, 20, 0, 0}, {-10, 90, 0, 0}},     // all left
        {{600, 10, 0, 0}, {650, 20, 0, 0}, {610, 90, 0, 0}},    // all right
        {{100, 10, 0, 0}, {32768, 20, 0, 0}, {100, 90, 0, 0}},  // x beyond 16 bits
        {{100, 10, 0, 0}, {-32769, 20, 0, 0}, {100, 90, 0, 0}},
    };
    for (const auto& t : cases) {
        fill_triangle(t[0], t[1], t[2]);
        EXPECT_EQ(count_nonzero_pixels(), 0) << t[0].x << "," << t[0].y << " " << t[1].x << "," << t[1].y;
    }
}

TEST_F(RasteriserTest, RowsDrawnRunFromTopToRowBeforeBottom) {
    fill_texture_with_columns();
    // Bottom on row 1: only row 0 is drawn; a triangle across the whole
    // frame is cut at rows 0 and 399.
    fill_triangle({100, -10, 0, 0}, {120, 1, 0, 0}, {90, 1, 0, 0});
    EXPECT_GE(row_cover(0).first, 0);
    EXPECT_EQ(count_nonzero_pixels(), row_cover(0).last - row_cover(0).first + 1);
    reset_frame();
    fill_triangle({300, -1000, 0, 0}, {5000, 2000, 0, 0}, {-5000, 2000, 0, 0});
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) EXPECT_GE(row_cover(y).first, 0) << y;
}

TEST_F(RasteriserTest, RightBoundaryHalfPixelBias) {
    fill_texture_with_columns();
    // T-M has slope 5/3: on row 11 the right boundary sits at 101 + 43690/65536,
    // moved to 102 by the 32767, so the run is 100..102 (three pixels), not
    // a two-pixel run of one pixel.
    fill_triangle({100, 10, 0, 0}, {105, 13, 0, 0}, {100, 20, 0, 0});
    EXPECT_EQ(row_cover(11).first, 100);
    EXPECT_EQ(row_cover(11).last, 102);

    // Slope 3/2 puts row 11 at exactly 101.5, which the 32767 does not move:
    // 100..101 is a two-pixel run, so one pixel.
    reset_frame();
    fill_triangle({100, 10, 0, 0}, {103, 12, 0, 0}, {100, 20, 0, 0});
    EXPECT_EQ(row_cover(11).first, 100);
    EXPECT_EQ(row_cover(11).last, 100);

    // The same 5/3 triangle begun one row above the frame gets no bias: row 0
    // ends at 101 + 43690/65536, so one pixel.
    reset_frame();
    fill_triangle({100, -1, 0, 0}, {105, 2, 0, 0}, {100, 9, 0, 0});
    EXPECT_EQ(row_cover(0).first, 100);
    EXPECT_EQ(row_cover(0).last, 100);
}

// The depth-ordered list is filled by its own loop, which carries the
// shared record in locals and stores it once: it must leave the frame and
// the record exactly as fill_triangle on each triangle in turn does, also
// when triangles are refused (the last ones above all), clipped on any
// side, flat on top or bottom, or so thin that nothing is drawn.
TEST_F(RasteriserTest, ListFillEqualsOneTriangleAtATime) {
    fill_texture_with_tiles();
    std::mt19937 random(20261222);
    auto coordinate = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    constexpr int32_t VERTICES = 48, TRIANGLES = 40;
    RasterVertex vertices[VERTICES];
    Triangle triangles[TRIANGLES];
    DrawEntry entries[TRIANGLES];
    std::vector<uint8_t> expected(FRAME_PIXELS);
    for (int round = 0; round < 300; ++round) {
        for (RasterVertex& vertex : vertices) {
            // Mostly near the frame; some rows shared, some far outside,
            // some beyond the 16 bits the filler accepts.
            vertex = {coordinate(-60, 660), coordinate(-60, 460), coordinate(-1, 255), coordinate(-1, 255)};
            if (coordinate(0, 9) == 0) vertex.y = coordinate(0, 3) * 100;
            if (coordinate(0, 19) == 0) vertex.x = coordinate(-40000, 40000);
            if (coordinate(0, 19) == 0) vertex.u = coordinate(-70000, 70000);
        }
        for (int32_t t = 0; t < TRIANGLES; ++t) {
            triangles[t] = {coordinate(0, VERTICES - 1), coordinate(0, VERTICES - 1), coordinate(0, VERTICES - 1)};
            entries[t] = {0, TRIANGLES - 1 - t};
        }
        // Every fourth round ends the list on triangles that are refused.
        if (round % 4 == 3) {
            vertices[0] = {10, 450, 0, 0};
            triangles[0] = {0, 0, 0};
            entries[TRIANGLES - 1].triangle_index = 0;
        }
        const int32_t count = coordinate(0, TRIANGLES);
        const RasterState start = {coordinate(-9, 9), 1, 2, 3, 4, 5, 6, coordinate(-9, 9)};

        reset_frame();
        g_raster_state = start;
        for (int32_t e = 0; e < count; ++e) {
            const Triangle& tri = triangles[entries[e].triangle_index];
            fill_triangle(vertices[tri.first], vertices[tri.second], vertices[tri.third]);
        }
        std::memcpy(expected.data(), g_frame_buffer.pixels, FRAME_PIXELS);
        const RasterState after_each = g_raster_state;

        reset_frame();
        g_raster_state = start;
        fill_draw_entries(vertices, triangles, entries, count);
        ASSERT_EQ(std::memcmp(expected.data(), g_frame_buffer.pixels, FRAME_PIXELS), 0) << "round " << round;
        const RasterState& s = g_raster_state;
        ASSERT_EQ(std::memcmp(&after_each, &s, sizeof s), 0)
            << "round " << round << ": left_x " << s.left_x << " vs " << after_each.left_x << ", span_u " << s.span_u
            << " vs " << after_each.span_u << ", step_u " << s.step_u << " vs " << after_each.step_u;
    }
}

class SpanTest : public RasteriserTest {
protected:
    void SetUp() override {
        RasteriserTest::SetUp();
        fill_texture_with_columns();
        g_raster_state.left_u = 0;
        g_raster_state.left_v = 0;
        g_raster_state.step_u = 65536;  // one texture column per pixel
        g_raster_state.step_v = 0;
    }
    static uint8_t* row(int32_t y) { return g_frame_buffer.pixels + g_frame_buffer.row_offsets[y]; }
};

TEST_F(SpanTest, OneAndTwoPixelRunsGetOnePixel) {
    fill_span(row(1), 10, 10);
    fill_span(row(2), 10, 11);
    fill_span(row(3), 10, 5);
    for (int32_t y = 1; y <= 3; ++y) {
        EXPECT_EQ(row_cover(y).first, 10) << y;
        EXPECT_EQ(row_cover(y).last, 10) << y;
        EXPECT_EQ(pixel(10, y), 0 + 1);
    }
}

TEST_F(SpanTest, ThreePixelRunRepeatsItsLastTexel) {
    fill_span(row(1), 10, 12);
    EXPECT_EQ(row_cover(1).first, 10);
    EXPECT_EQ(row_cover(1).last, 12);
    EXPECT_EQ(pixel(10, 1), 0 + 1);
    EXPECT_EQ(pixel(11, 1), 1 + 1);
    EXPECT_EQ(pixel(12, 1), 1 + 1);
    EXPECT_EQ(g_raster_state.span_u, 65536);
}

TEST_F(SpanTest, LeftClipAdvancesTheTexture) {
    fill_span(row(1), -5, 20);
    EXPECT_EQ(row_cover(1).first, 0);
    EXPECT_EQ(row_cover(1).last, 20);
    EXPECT_EQ(pixel(0, 1), 5 + 1);
    EXPECT_EQ(pixel(19, 1), 24 + 1);
    EXPECT_EQ(pixel(20, 1), 24 + 1);
}

TEST_F(SpanTest, RightClipEndsOnColumn599WithTheTexelBefore) {
    g_raster_state.step_u = 16384;  // a quarter column per pixel
    fill_span(row(1), 0, 650);
    EXPECT_EQ(row_cover(1).first, 0);
    EXPECT_EQ(row_cover(1).last, 599);
    EXPECT_EQ(pixel(598, 1), (598 / 4) + 1);
    EXPECT_EQ(pixel(599, 1), pixel(598, 1));
}

TEST_F(SpanTest, RunsOutsideTheFrameWriteNothing) {
    fill_span(row(1), 600, 700);
    fill_span(row(1), -50, -1);
    EXPECT_EQ(count_nonzero_pixels(), 0);
}

TEST_F(SpanTest, RunEndsWhenTheTexturePositionPassesRow255) {
    std::memset(g_environment_map.texture, 77, sizeof g_environment_map.texture);
    g_raster_state.left_v = 250 << 16;
    g_raster_state.step_u = 0;
    g_raster_state.step_v = 65536;
    // Rows 250..255 are read by the first six pixels; the step after the
    // sixth reaches 256, so the run ends there, its end pixel included.
    fill_span(row(1), 10, 30);
    EXPECT_EQ(row_cover(1).first, 10);
    EXPECT_EQ(row_cover(1).last, 15);
}

TEST_F(SpanTest, RunEndsWhenTheTexturePositionPassesColumn255) {
    std::memset(g_environment_map.texture, 77, sizeof g_environment_map.texture);
    g_raster_state.left_u = 253 << 16;
    fill_span(row(1), 10, 30);
    EXPECT_EQ(row_cover(1).first, 10);
    EXPECT_EQ(row_cover(1).last, 12);
}

TEST_F(SpanTest, PositionsOutsideTheTextureReadTheNearestEdge) {
    fill_texture_with_rows();
    g_raster_state.left_v = -1 << 16;  // an env_v of -1 reads row 0
    g_raster_state.step_u = 0;
    g_raster_state.step_v = 0;
    fill_span(row(1), 10, 10);
    EXPECT_EQ(pixel(10, 1), 0 + 1);

    // A left clip that carries u far below 0 reads column 0.
    fill_texture_with_columns();
    g_raster_state.left_u = 0;
    g_raster_state.left_v = 0;
    g_raster_state.step_u = 65536;
    g_raster_state.left_u = -100 << 16;
    fill_span(row(2), -10, 20);
    EXPECT_EQ(pixel(0, 2), 0 + 1);
    EXPECT_EQ(pixel(1, 2), 0 + 1);

    // And a first pixel past column 255 reads column 255 before the run
    // ends after it.
    for (int32_t v = 0; v < 256; ++v) g_environment_map.texture[v * 256 + 255] = 222;
    g_raster_state.left_u = 300 << 16;
    fill_span(row(3), 5, 20);
    EXPECT_EQ(row_cover(3).first, 5);
    EXPECT_EQ(row_cover(3).last, 5);
    EXPECT_EQ(pixel(5, 3), 222);
}

}  // namespace
