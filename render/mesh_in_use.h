// How much of the mesh's store the per-frame passes walk: the counts in
// use, never below 0 nor beyond the arrays whatever the records hold, and
// whether a vertex index names a slot of the store.
#pragma once

#include <cstdint>

#include "model/mesh.h"

inline int32_t vertices_in_use() {
    const int32_t count = g_mesh.vertex_count;
    if (count < 0) return 0;
    return count < MAX_VERTICES ? count : MAX_VERTICES;
}

inline int32_t triangles_in_use() {
    const int32_t count = g_mesh.drawn_triangle_count;
    if (count < 0) return 0;
    return count < MAX_TRIANGLES ? count : MAX_TRIANGLES;
}

inline bool vertex_in_store(int32_t i) { return static_cast<uint32_t>(i) < static_cast<uint32_t>(MAX_VERTICES); }
