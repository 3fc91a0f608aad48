// The AVX2 halves of the vertex passes of view_transform.cpp, eight
// vertices at a time. Each takes the whole vectors among the first count
// vertices, gives bit for bit what the plain pass gives for them, and
// returns how many it did; the plain pass finishes the rest.
#pragma once

#include <cstdint>

#include "render/kernel_path.h"

#if GLINT_HAS_AVX2_KERNELS

// project_vertices' work from g_view_transform and g_mesh.vertices.
int32_t project_vertices_avx2(int32_t count, bool with_depth_keys);
// compute_env_coords' work from g_view_transform and g_mesh's normals.
int32_t env_coords_avx2(int32_t count);

#endif
