#include "tools/glint/envmap/envmap_scene.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour add(Colour a, Colour b, double k) { return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k}; }

double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A light seen as a soft-edged patch around a direction; width and height
// are angular half-sizes in radians.
struct Light {
    double azimuth, elevation, half_width, half_height, strength;
    Colour colour;
};

constexpr double PI = 3.14159265358979323846;

// Behind the viewer is azimuth 0 (the middle of the ball); the rim of the
// ball shows what lies behind the object.
const Light LIGHTS[] = {
    {-0.95, 0.42, 0.16, 0.30, 1.6, {255, 250, 240}},  // tall softbox, upper left
    {1.05, 0.30, 0.28, 0.10, 1.3, {250, 245, 255}},   // wide strip light, right
    {0.25, 0.95, 0.06, 0.06, 2.5, {255, 250, 225}},   // small hard spot overhead
    {2.60, 0.55, 0.35, 0.18, 0.9, {255, 235, 205}},   // warm bounce behind the object
};

Colour sky(double elevation) {
    const Colour horizon{255, 246, 228};
    const Colour low{176, 206, 240};
    const Colour zenith{38, 78, 158};
    if (elevation < 0.25) return mix(horizon, low, smoothstep(0.0, 0.25, elevation));
    return mix(low, zenith, smoothstep(0.25, PI / 2, elevation));
}

Colour floor_at(double x, double up, double z) {
    // Where the ray meets a floor one unit below the eye.
    const double depth = -up;
    const double fx = x / depth;
    const double fz = z / depth;
    const double distance = std::sqrt(fx * fx + fz * fz);
    const Colour near_a{128, 120, 110};
    const Colour near_b{74, 70, 68};
    // Broad tiles, softened so they stay smooth after scaling to 256.
    const double tile = 1.6;
    const double sx = std::sin(fx * PI / tile);
    const double sz = std::sin(fz * PI / tile);
    const double checker = 0.5 + 0.5 * std::tanh(6.0 * sx * sz);
    Colour ground = mix(near_b, near_a, checker);
    // The tiles fade into a warm haze toward the horizon.
    const Colour haze{200, 188, 170};
    return mix(ground, haze, smoothstep(1.5, 14.0, distance));
}

Colour environment(double x, double up, double z) {
    const double elevation = std::asin(std::clamp(up, -1.0, 1.0));
    const double azimuth = std::atan2(x, z);
    Colour c = elevation >= 0 ? sky(elevation) : floor_at(x, up, z);
    // A bright band right at the horizon, the line every reflection reads.
    const Colour glow{255, 252, 240};
    c = add(c, glow, 0.55 * std::exp(-std::fabs(elevation) / 0.035));
    for (const Light& light : LIGHTS) {
        double da = std::remainder(azimuth - light.azimuth, 2 * PI) * std::cos(elevation);
        const double de = elevation - light.elevation;
        const double u = std::fabs(da) / light.half_width;
        const double v = std::fabs(de) / light.half_height;
        const double box = std::max(u, v);
        const double core = 1.0 - smoothstep(0.85, 1.0, box);
        const double halo = std::exp(-2.2 * box) * 0.35;
        c = add(c, light.colour, light.strength * (core + halo));
    }
    return {std::min(c.r, 255.0), std::min(c.g, 255.0), std::min(c.b, 255.0)};
}

// The reflection seen on a mirror ball at a screen position of its normal.
Colour ball_texel(double nx, double ny) {
    double r2 = nx * nx + ny * ny;
    if (r2 > 1.0) {
        const double r = std::sqrt(r2);
        nx /= r;
        ny /= r;
        r2 = 1.0;
    }
    const double nz = std::sqrt(1.0 - r2);
    // View ray (0, 0, -1) reflected about n; screen y grows downward.
    const double rx = 2 * nz * nx;
    const double ry = 2 * nz * ny;
    const double rz = 2 * nz * nz - 1;
    return environment(rx, -ry, rz);
}

}  // namespace

std::vector<uint8_t> make_studio_scene(int32_t size) {
    std::vector<uint8_t> rgb(static_cast<size_t>(size) * size * 3);
    const double texels_per_pixel = 256.0 / size;
    constexpr int SAMPLES = 2;
    for (int32_t py = 0; py < size; ++py) {
        for (int32_t px = 0; px < size; ++px) {
            Colour sum{0, 0, 0};
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    // Texel coordinates: the ball's centre is texel 127 and its
                    // rim 127 texels away, where env_u and env_v put them.
                    const double tu = (px + (sx + 0.5) / SAMPLES) * texels_per_pixel - 0.5;
                    const double tv = (py + (sy + 0.5) / SAMPLES) * texels_per_pixel - 0.5;
                    sum = add(sum, ball_texel((127 - tu) / 127, (127 - tv) / 127), 1.0);
                }
            }
            uint8_t* out = rgb.data() + (static_cast<size_t>(py) * size + px) * 3;
            const double n = SAMPLES * SAMPLES;
            out[0] = static_cast<uint8_t>(std::lround(sum.r / n));
            out[1] = static_cast<uint8_t>(std::lround(sum.g / n));
            out[2] = static_cast<uint8_t>(std::lround(sum.b / n));
        }
    }
    return rgb;
}
