// clip_line with arbitrary end points and draw_line with end points anywhere
// in its clip window (0..600 x 0..400, both bounds included: that is all
// clip_line ever hands it), each compared pixel for pixel with a plain
// restatement of the outcode clipping and the one-pixel-per-row drawer; and
// draw_line with arbitrary end points, which it also takes without writing
// outside the frame.
//
// The restatement keeps to our decision for the window's far edges: a pixel
// that would land on column 600 or row 400 is not drawn, since column 600 is
// the first pixel of the next row and row 400 lies past the frame.
//
// The restatement repeats render/wireframe_frame.cpp's arithmetic on
// purpose, line for line where the rule is the same: sharing it with the real
// code would have the comparison check that code against itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/arith.h"
#include "fuzz/harness.h"
#include "render/wireframe_frame.h"

namespace {

uint8_t expected[FRAME_PIXELS];

void plot(int32_t x, int32_t y, uint8_t colour) {
    if (x >= 0 && x < FRAME_WIDTH && y >= 0 && y < FRAME_HEIGHT) expected[y * FRAME_WIDTH + x] = colour;
}

void expected_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y0 == y1) {
        for (int32_t x = std::min(x0, x1); x < std::max(x0, x1); ++x) plot(x, y0, colour);
        return;
    }
    const int32_t rows = y1 - y0;
    const int32_t slope = div_trunc(shl32(x1 - x0, 16), rows);
    int32_t acc = shl32(x0, 16);
    for (int32_t y = y0; y < y1; ++y) {
        plot(fixed_int_part(acc), y, colour);
        acc += slope;
    }
}

uint8_t outcode(int32_t x, int32_t y) {
    uint8_t code = 0;
    if (x < 0)
        code |= OUT_LEFT;
    else if (x > 600)
        code |= OUT_RIGHT;
    if (y < 0)
        code |= OUT_ABOVE;
    else if (y > 400)
        code |= OUT_BELOW;
    return code;
}

// False when the clipping has not settled within 32 steps: wrapped products
// can make it cycle, and clip_line drops such a line; the comparison is then
// skipped (the target must still return, which the fuzzer's time limit
// checks).
bool expected_clipped_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t colour) {
    uint8_t c0 = outcode(x0, y0), c1 = outcode(x1, y1);
    for (int step = 0; step <= 32; ++step) {
        if (c0 == 0 && c1 == 0) {
            expected_line(x0, y0, x1, y1, colour);
            return true;
        }
        if (c0 & c1) return true;
        const uint8_t c = c0 != 0 ? c0 : c1;
        int32_t x, y;
        if (c & OUT_LEFT) {
            x = 0;
            y = y0 + div_trunc((y0 - y1) * x0, x1 - x0);
        } else if (c & OUT_RIGHT) {
            x = 600;
            y = y0 + div_trunc((y1 - y0) * (600 - x0), x1 - x0);
        } else if (c & OUT_BELOW) {
            y = 400;
            x = x0 + div_trunc((x1 - x0) * (400 - y0), y1 - y0);
        } else {
            y = 0;
            x = x0 + div_trunc((x0 - x1) * y0, y1 - y0);
        }
        if (c == c0) {
            x0 = x, y0 = y, c0 = outcode(x, y);
        } else {
            x1 = x, y1 = y, c1 = outcode(x, y);
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader in{data, size};
    const uint8_t mode = in.byte();
    const uint8_t colour = in.byte();
    const uint8_t background = static_cast<uint8_t>(colour ^ 0x5A);
    int32_t x0, y0, x1, y1;
    if (mode % 3 == 1) {
        // draw_line's own domain: the clip window.
        x0 = static_cast<int32_t>(static_cast<uint32_t>(in.int32()) % 601);
        y0 = static_cast<int32_t>(static_cast<uint32_t>(in.int32()) % 401);
        x1 = static_cast<int32_t>(static_cast<uint32_t>(in.int32()) % 601);
        y1 = static_cast<int32_t>(static_cast<uint32_t>(in.int32()) % 401);
    } else {
        x0 = in.coordinate(-700, 1300);
        y0 = in.coordinate(-500, 900);
        x1 = in.coordinate(-700, 1300);
        y1 = in.coordinate(-500, 900);
    }

    fuzz::prepare_frame(background);
    std::memset(expected, background, sizeof expected);
    bool comparable = true;
    if (mode % 3 == 1) {
        draw_line(x0, y0, x1, y1, colour);
        expected_line(x0, y0, x1, y1, colour);
    } else if (mode % 3 == 2) {
        draw_line(x0, y0, x1, y1, colour);
        comparable = false;
    } else {
        clip_line(x0, y0, x1, y1, colour);
        comparable = expected_clipped_line(x0, y0, x1, y1, colour);
    }
    fuzz::check_surroundings();
    if (comparable)
        fuzz::check(std::memcmp(expected, g_frame_buffer.pixels, sizeof expected) == 0,
                    "line pixels differ from the outcode clipping and row-by-row drawing");
    else
        fuzz::check(fuzz::rows_hold_only(0, FRAME_HEIGHT, background, colour),
                    "a pixel neither background nor line colour");
    return 0;
}
