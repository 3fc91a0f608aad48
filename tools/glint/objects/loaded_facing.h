// Whether the viewer's facing value of a triangle of the loaded object can
// wrap (facing_bound.h), from the records the viewer itself draws with: its
// face normal and centroid as prepared, at the distance the view starts
// from (or nearer) and any yaw and pitch. glint check warns about such
// triangles; glint shape picks an extent without any.
#pragma once

#include <cstdint>

#include "model/mesh.h"
#include "tools/glint/objects/facing_bound.h"
#include "view/view_state.h"

// True when triangle t of g_mesh can wrap at g_view.distance; *reach is the
// largest magnitude its facing value can take there.
inline bool loaded_triangle_may_wrap(int32_t t, long double* reach) {
    const Vector3& n = g_mesh.face_normals[t];
    const Vector3& g = g_mesh.centroids[t];
    const int64_t normal[3] = {n.x, n.y, n.z};
    const int64_t centroid[3] = {g.x, g.y, g.z};
    *reach = facing_bound::reach(normal, centroid, g_view.distance);
    return facing_bound::may_wrap(normal, centroid, g_view.distance);
}
