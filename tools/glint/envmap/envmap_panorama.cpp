#include "tools/glint/envmap/envmap_panorama.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tools/glint/envmap/envmap_pack.h"

namespace {

constexpr double PI = 3.14159265358979323846;
// Beyond this width the texture's texels cover several panorama pixels
// each, so the panorama is first averaged down to it.
constexpr int32_t WORKING_WIDTH = 1024;

struct FloatPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> rgb;
};

// Averages blocks of factor x factor pixels (narrower ones at the right and
// bottom edges), so fine detail is blended rather than skipped.
FloatPicture shrink(const RgbPicture& picture, int32_t factor) {
    FloatPicture out;
    out.width = (picture.width + factor - 1) / factor;
    out.height = (picture.height + factor - 1) / factor;
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0.0f);
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            double sum[3] = {0, 0, 0};
            int32_t count = 0;
            for (int32_t sy = y * factor; sy < std::min(picture.height, (y + 1) * factor); ++sy) {
                for (int32_t sx = x * factor; sx < std::min(picture.width, (x + 1) * factor); ++sx) {
                    const uint8_t* p = picture.rgb.data() + (static_cast<size_t>(sy) * picture.width + sx) * 3;
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++count;
                }
            }
            float* q = out.rgb.data() + (static_cast<size_t>(y) * out.width + x) * 3;
            for (int c = 0; c < 3; ++c) q[c] = static_cast<float>(sum[c] / count);
        }
    }
    return out;
}

// The panorama's colour in a direction given in its own frame (x to the
// right of its centre, y up, z towards its centre), blended from the four
// nearest pixels; columns wrap around, rows stop at the poles.
void sample(const FloatPicture& panorama, double x, double y, double z, double rgb[3]) {
    const double longitude = std::atan2(x, z);
    const double latitude = std::asin(std::clamp(y / std::sqrt(x * x + y * y + z * z), -1.0, 1.0));
    const double column = (longitude / (2 * PI) + 0.5) * panorama.width - 0.5;
    const double row = (0.5 - latitude / PI) * panorama.height - 0.5;
    const double c0 = std::floor(column), r0 = std::floor(row);
    const double tc = column - c0, tr = row - r0;
    const auto wrap = [&](double c) {
        int32_t i = static_cast<int32_t>(c) % panorama.width;
        return i < 0 ? i + panorama.width : i;
    };
    const auto clamp_row = [&](double r) { return std::clamp(static_cast<int32_t>(r), 0, panorama.height - 1); };
    const int32_t columns[2] = {wrap(c0), wrap(c0 + 1)};
    const int32_t rows[2] = {clamp_row(r0), clamp_row(r0 + 1)};
    const double weights[2][2] = {{(1 - tr) * (1 - tc), (1 - tr) * tc}, {tr * (1 - tc), tr * tc}};
    for (int c = 0; c < 3; ++c) rgb[c] = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const float* p = panorama.rgb.data() + (static_cast<size_t>(rows[i]) * panorama.width + columns[j]) * 3;
            for (int c = 0; c < 3; ++c) rgb[c] += weights[i][j] * p[c];
        }
    }
}

// The colour a mirror reflects at a surface point whose normal, turned into
// view space as the viewer turns it (length 127), has the screen-right part
// s_right and the screen-down part s_down: what texel (127 + s_right,
// 127 + s_down) must show.
void reflected_colour(const FloatPicture& panorama, double s_right, double s_down, double rgb[3]) {
    // The faces shown are seen from behind, so the surface itself faces
    // the other way: its outward normal is (-s_right, -s_down, -depth) / 127,
    // with the depth part towards the eye. Orientations the texture holds
    // beyond the outline (its corners) are taken as at the outline.
    const double a = -s_right / 127.0, b = -s_down / 127.0;
    const double c = std::sqrt(std::max(0.0, 1.0 - a * a - b * b));
    // The line of sight runs into the screen (0, 0, 1); mirrored at the
    // normal (a, b, -c) it becomes (2ca, 2cb, 1 - 2c^2) in screen axes
    // (right, down, into the screen): straight back at the centre of the
    // object, straight on at its outline.
    const double right = 2 * c * a, down = 2 * c * b, into = 1 - 2 * c * c;
    // The panorama's centre is behind the viewer and its up is the screen's
    // up, so its right is the screen's left.
    sample(panorama, -right, -down, -into, rgb);
}

}  // namespace

bool is_equirectangular(int32_t width, int32_t height) {
    if (width < 2 || height < 1) return false;
    return std::abs(static_cast<int64_t>(width) - 2 * static_cast<int64_t>(height)) * 100 <= width;
}

bool panorama_to_texture(const RgbPicture& panorama, RgbPicture* texture, std::string* error) {
    if (!is_equirectangular(panorama.width, panorama.height)) {
        *error = "is " + std::to_string(panorama.width) + " x " + std::to_string(panorama.height) +
                 "; an equirectangular panorama is twice as wide as it is high";
        return false;
    }
    const FloatPicture working = shrink(panorama, std::max(1, panorama.width / WORKING_WIDTH));
    texture->width = ENVMAP_SIZE;
    texture->height = ENVMAP_SIZE;
    texture->rgb.assign(static_cast<size_t>(ENVMAP_SIZE) * ENVMAP_SIZE * 3, 0);
    for (int32_t v = 0; v < ENVMAP_SIZE; ++v) {
        for (int32_t u = 0; u < ENVMAP_SIZE; ++u) {
            // A texel stands for the normals whose parts, after the viewer's
            // rounding down, are u - 127 and v - 127: the square from there
            // to one further. Near the outline a texel covers a wide spread
            // of reflected directions, so it is sampled more finely there.
            const double middle_right = u - 126.5, middle_down = v - 126.5;
            const bool near_outline = middle_right * middle_right + middle_down * middle_down > 110.0 * 110.0;
            const int32_t steps = near_outline ? 12 : 4;
            double sum[3] = {0, 0, 0};
            for (int32_t i = 0; i < steps; ++i) {
                for (int32_t j = 0; j < steps; ++j) {
                    double rgb[3];
                    reflected_colour(working, u - 127 + (j + 0.5) / steps, v - 127 + (i + 0.5) / steps, rgb);
                    for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
                }
            }
            uint8_t* out = texture->rgb.data() + (static_cast<size_t>(v) * ENVMAP_SIZE + u) * 3;
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c] / (steps * steps)), 0L, 255L));
        }
    }
    return true;
}
