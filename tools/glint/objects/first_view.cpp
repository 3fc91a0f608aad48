#include "tools/glint/objects/first_view.h"

#include <algorithm>

#include "loading/object_loading.h"
#include "model/mesh.h"
#include "model/mesh_preparation.h"
#include "render/framing.h"
#include "render/view_transform.h"
#include "view/view_state.h"

namespace {

int64_t magnitude(int64_t value) { return value < 0 ? -value : value; }

// The extent the viewer's reader measures: every coordinate counts alike.
int64_t reader_extent(const std::vector<FilePoint>& points) {
    int64_t extent = 0;
    for (const FilePoint& p : points) {
        for (const int32_t c : p) extent = std::max(extent, magnitude(c));
    }
    return extent;
}

// The first view's distance for a file of this extent, as an open sets it.
int32_t first_distance(int64_t extent) {
    const ViewState kept = g_view;
    const int32_t kept_extent = g_mesh.extent;
    g_mesh.extent = static_cast<int32_t>(extent);
    set_initial_view();
    const int32_t distance = g_view.distance;
    g_view = kept;
    g_mesh.extent = kept_extent;
    return distance;
}

// The points as the viewer holds them once read and centred.
void load_centred(const std::vector<FilePoint>& points) {
    g_mesh.vertex_count = static_cast<int32_t>(points.size());
    g_mesh.triangle_count = 0;
    g_mesh.drawn_triangle_count = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const FilePoint& p = points[i];
        g_mesh.vertices[i] = {p[0], -p[2], p[1]};  // model x, y, z from file x, y, z
    }
    centre_mesh();
}

}  // namespace

int32_t first_view_distance(const std::vector<FilePoint>& points) { return first_distance(reader_extent(points)); }

int32_t first_view_shift(const std::vector<FilePoint>& points) {
    if (points.empty() || points.size() > static_cast<size_t>(MAX_VERTICES)) return 0;
    const int64_t extent = reader_extent(points);
    load_centred(points);
    const ViewState kept = g_view;
    g_mesh.extent = static_cast<int32_t>(extent);
    set_initial_view();
    build_trig_tables();
    const int32_t needed = framing_distance();
    g_view = kept;
    if (needed <= first_distance(extent)) return 0;
    // The smallest extent whose first distance reaches the needed one.
    int64_t placed = (int64_t{needed} * INITIAL_DISTANCE_PER + INITIAL_DISTANCE_TIMES - 1) / INITIAL_DISTANCE_TIMES;
    while (first_distance(placed) < needed) ++placed;
    int64_t low = INT64_MAX, high = INT64_MIN;
    for (const FilePoint& p : points) {
        low = std::min<int64_t>(low, p[0]);
        high = std::max<int64_t>(high, p[0]);
    }
    // Every other coordinate is within the old extent, below the new one,
    // and the box is at most twice the old extent wide, so the far side
    // stays within the new extent too.
    return static_cast<int32_t>(low + high >= 0 ? placed - high : -(placed + low));
}
