// fill_triangle with arbitrary RasterVertex values: coordinates near the
// frame, near the ends of the 16-bit range that the filler refuses past, and
// anywhere in 32 bits; u and v anywhere, not only 0..254 and -1..254.
//
// Checks beyond the sanitizers: nothing outside pixels changed, every pixel
// written holds a texel value (a read from the palette before the texture or
// from past it would show), only the rows from the top vertex (or 0) to the
// row before the bottom vertex (or 399) were touched, and the frame is pixel
// for pixel the one a plain restatement of the filling rules draws.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fuzz/harness.h"
#include "fuzz/raster_reference.h"
#include "render/rasteriser.h"

namespace {

uint8_t expected[FRAME_PIXELS];

RasterVertex read_vertex(fuzz::InputReader& in) {
    RasterVertex vertex;
    vertex.x = in.coordinate(-200, 800);
    vertex.y = in.coordinate(-200, 600);
    vertex.u = in.coordinate(-2, 257);
    vertex.v = in.coordinate(-2, 257);
    return vertex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader in{data, size};
    const RasterVertex a = read_vertex(in);
    const RasterVertex b = read_vertex(in);
    const RasterVertex c = read_vertex(in);

    fuzz::prepare_frame();
    fill_triangle(a, b, c);
    fuzz::check_surroundings();

    const int32_t top = std::min({a.y, b.y, c.y});
    const int32_t bottom = std::max({a.y, b.y, c.y});
    if (top > 0) fuzz::check(fuzz::rows_are_background(0, top, fuzz::BACKGROUND), "pixel written above the top row");
    if (bottom < FRAME_HEIGHT)
        fuzz::check(fuzz::rows_are_background(std::max(bottom, 0), FRAME_HEIGHT, fuzz::BACKGROUND),
                    "pixel written on or below the bottom row");
    fuzz::check(fuzz::frame_holds_only_texels(top, bottom, fuzz::BACKGROUND), "pixel value not from the texture");

    std::memset(expected, fuzz::BACKGROUND, sizeof expected);
    reference::fill_triangle(expected, g_environment_map.texture, a, b, c);
    fuzz::check(std::memcmp(expected, g_frame_buffer.pixels, sizeof expected) == 0,
                "pixels differ from the filling rules");
    return 0;
}
