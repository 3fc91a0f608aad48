#include "tools/glint/convert_facing.h"

#include <algorithm>
#include <array>
#include <cmath>

int64_t count_facing_overflow_risks(const std::vector<ConvertedObject>& objects, int32_t extent, int32_t* safe_extent) {
    // The viewer stands on a sphere of radius d = 3/2 extent; the facing
    // value (V - G) . N over that sphere reaches d |N| + |G . N|.
    const double distance = (static_cast<double>(extent) * 3) / 2;
    const double limit = 2147483647.0;
    double worst = 0;
    int64_t risks = 0;
    for (const ConvertedObject& object : objects) {
        for (const ConvertedTriangle& t : object.triangles) {
            // Model axes: x = file x, y = -file z, z = file y.
            auto model = [&](int32_t i) {
                const ConvertedVertex& v = object.vertices[static_cast<size_t>(i)];
                return std::array<double, 3>{static_cast<double>(v.x), -static_cast<double>(v.z),
                                             static_cast<double>(v.y)};
            };
            const auto p = model(t.a), q = model(t.b), r = model(t.c);
            const double ux = r[0] - p[0], uy = r[1] - p[1], uz = r[2] - p[2];
            const double wx = r[0] - q[0], wy = r[1] - q[1], wz = r[2] - q[2];
            const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
            const double gx = (p[0] + q[0] + r[0]) / 3, gy = (p[1] + q[1] + r[1]) / 3, gz = (p[2] + q[2] + r[2]) / 3;
            const double reach =
                distance * std::sqrt(nx * nx + ny * ny + nz * nz) + std::fabs(gx * nx + gy * ny + gz * nz);
            worst = std::max(worst, reach);
            if (reach > limit) ++risks;
        }
    }
    // Normals grow with the square of the size and the distances with the
    // size, so the reach grows with its cube; 1% off covers the rounding.
    *safe_extent = extent;
    if (worst > limit) {
        *safe_extent = static_cast<int32_t>(std::floor(extent * std::cbrt(limit / worst) * 0.99));
    }
    return risks;
}
