#include "tools/glint/convert/convert_facing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "tools/glint/convert/convert_place.h"
#include "tools/glint/objects/facing_bound.h"

namespace {

// The viewer's reading of the written file: every object into one mesh in
// model axes (x = file x, y = -file z, z = file y), its extent the largest
// coordinate magnitude, then centred on the middle of its bounds (truncated,
// as the viewer halves).
struct Placement {
    int64_t centre[3] = {0, 0, 0};
    int64_t extent = 0;
};

Placement viewer_placement(const std::vector<ConvertedObject>& objects) {
    int64_t low[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, high[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
    Placement placement;
    for (const ConvertedObject& o : objects) {
        for (const ConvertedVertex& v : o.vertices) {
            const int64_t c[3] = {v.x, -int64_t{v.z}, v.y};
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], c[k]);
                high[k] = std::max(high[k], c[k]);
                placement.extent = std::max(placement.extent, c[k] < 0 ? -c[k] : c[k]);
            }
        }
    }
    if (low[0] > high[0]) return placement;
    for (int k = 0; k < 3; ++k) placement.centre[k] = (low[k] + high[k]) / 2;
    return placement;
}

struct Risk {
    int64_t triangles = 0;
    long double worst = 0;
};

Risk facing_risk(const std::vector<ConvertedObject>& objects) {
    Risk risk;
    const Placement placement = viewer_placement(objects);
    // The initial view's distance, in the viewer's 32-bit arithmetic.
    const int64_t distance = static_cast<int32_t>(static_cast<uint32_t>(placement.extent) * 3u) / 2;
    for (const ConvertedObject& object : objects) {
        auto point = [&](int32_t i) {
            const ConvertedVertex& v = object.vertices[static_cast<size_t>(i)];
            return std::array<int64_t, 3>{v.x - placement.centre[0], -int64_t{v.z} - placement.centre[1],
                                          v.y - placement.centre[2]};
        };
        for (const ConvertedTriangle& t : object.triangles) {
            const auto p = point(t.a), q = point(t.b), r = point(t.c);
            const int64_t ux = r[0] - p[0], uy = r[1] - p[1], uz = r[2] - p[2];
            const int64_t wx = r[0] - q[0], wy = r[1] - q[1], wz = r[2] - q[2];
            const int64_t n[3] = {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
            const int64_t g[3] = {(p[0] + q[0] + r[0]) / 3, (p[1] + q[1] + r[1]) / 3, (p[2] + q[2] + r[2]) / 3};
            if (facing_bound::may_wrap(n, g, distance)) ++risk.triangles;
            risk.worst = std::max(risk.worst, facing_bound::reach(n, g, distance));
        }
    }
    return risk;
}

}  // namespace

int64_t count_facing_overflow_risks(const std::vector<ConvertedObject>& objects, int32_t extent, int32_t* safe_extent) {
    const Risk risk = facing_risk(objects);
    *safe_extent = extent;
    if (risk.triangles > 0) {
        // Normals grow with the square of the size and the distances with
        // the size, so the reach grows with its cube; 1% off covers the
        // rounding.
        const long double ratio = static_cast<long double>(INT32_MAX) / risk.worst;
        *safe_extent = std::max(1, static_cast<int32_t>(std::floor(extent * std::cbrt(ratio) * 0.99L)));
    }
    return risk.triangles;
}

int32_t largest_facing_safe_extent(const SourceModel& fitted, bool simplified, const FitLimits& limits, int32_t highest,
                                   std::vector<ConvertedObject>* objects, FitReport* report) {
    // Rounding makes the reach step a little up and down as the extent
    // grows, so this finds the edge between a safe extent and an unsafe
    // one above it, checking every extent it tries in full.
    int32_t safe = 0, unsafe = highest + 1;
    std::vector<ConvertedObject> best_objects;
    FitReport best_report;
    while (unsafe - safe > 1) {
        const int32_t trial = safe + (unsafe - safe) / 2;
        std::vector<ConvertedObject> trial_objects;
        FitReport trial_report;
        bool safe_here = refit_model(fitted, simplified, trial, limits, &trial_objects, &trial_report);
        // Each trial is placed as it will be written: its first distance
        // is the farthest the bound has to hold at.
        if (safe_here) {
            place_for_first_view(&trial_objects);
            safe_here = facing_risk(trial_objects).triangles == 0;
        }
        if (safe_here) {
            safe = trial;
            best_objects = std::move(trial_objects);
            best_report = trial_report;
        } else {
            unsafe = trial;
        }
    }
    if (safe == 0) return 0;
    *objects = std::move(best_objects);
    *report = best_report;
    return safe;
}
