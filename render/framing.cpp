#include "render/framing.h"

#include <initializer_list>

#include "render/mesh_in_use.h"
#include "render/view_transform.h"
#include "view/view_state.h"

namespace {

// Beyond this coordinate magnitude the projection's (rot x + rot y) << 8
// leaves 32 bits at some view, whatever the distance.
constexpr int64_t LARGEST_EXACT_COORDINATE = 8191;
// The depth key sums three squares of (eye - vertex) components, each at
// most distance + coordinate magnitude: 3 * 26754^2 still fits 32 bits.
constexpr int64_t LARGEST_EXACT_REACH = 26754;

int64_t largest_coordinate_magnitude() {
    int64_t largest = 0;
    for (int32_t i = 0; i < vertices_in_use(); ++i) {
        const Vertex& v = g_mesh.vertices[i];
        for (const int64_t c : {int64_t{v.x}, int64_t{v.y}, int64_t{v.z}}) {
            const int64_t magnitude = c < 0 ? -c : c;
            if (magnitude > largest) largest = magnitude;
        }
    }
    return largest;
}

bool projected_inside() {
    const VertexProjection& p = g_vertex_projection;
    for (int32_t i = 0; i < vertices_in_use(); ++i) {
        if (p.in_front[i] == 0 || p.screen_x[i] < FRAMING_MARGIN || p.screen_x[i] >= FRAME_WIDTH - FRAMING_MARGIN ||
            p.screen_y[i] < FRAMING_MARGIN || p.screen_y[i] >= FRAME_HEIGHT - FRAMING_MARGIN)
            return false;
    }
    return true;
}

}  // namespace

bool object_inside_frame(int32_t distance) {
    const int32_t kept = g_view.distance;
    g_view.distance = distance;
    compute_view_transform();
    project_vertices(false);
    g_view.distance = kept;
    return projected_inside();
}

// A point's projection only moves inward as the eye backs away (its depth
// grows, its offsets across the screen do not change) and a point in front
// stays in front, so the distances that show the object whole are all
// those from the nearest one on: halving finds it.
int32_t framing_distance() {
    if (vertices_in_use() == 0) return g_view.distance;
    const int64_t largest = largest_coordinate_magnitude();
    if (largest > LARGEST_EXACT_COORDINATE) return g_view.distance;
    const int32_t farthest = static_cast<int32_t>(LARGEST_EXACT_REACH - largest);
    if (!object_inside_frame(farthest)) return farthest;
    int32_t outside = 0, inside = farthest;
    while (inside - outside > 1) {
        const int32_t middle = outside + (inside - outside) / 2;
        (object_inside_frame(middle) ? inside : outside) = middle;
    }
    return inside;
}
