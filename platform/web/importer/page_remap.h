// The remap tables glint convert's steps ask meshoptimizer for, made for
// the browser page, whose WebAssembly build of the library exports none of
// them: each follows the contract the library's header states, and a test
// holds them against the library itself.
#pragma once

#include <cstddef>

namespace page_remap {

// ~0u: a vertex no index reaches.
constexpr unsigned int UNUSED = ~0u;

// As meshopt_generateVertexRemap: vertices of identical bytes share one new
// index, numbered in the order the index buffer first reaches them (or the
// vertex order without one); returns how many there are.
size_t generate_vertex_remap(unsigned int* destination, const unsigned int* indices, size_t index_count,
                             const void* vertices, size_t vertex_count, size_t vertex_size);

// As meshopt_optimizeVertexFetchRemap: each vertex the indices reach, in
// the order they first reach it; returns how many.
size_t first_use_remap(unsigned int* destination, const unsigned int* indices, size_t index_count, size_t vertex_count);

// As meshopt_remapIndexBuffer and meshopt_remapVertexBuffer (either may
// write over its input).
void remap_indices(unsigned int* destination, const unsigned int* indices, size_t index_count,
                   const unsigned int* remap);
void remap_vertices(void* destination, const void* vertices, size_t vertex_count, size_t vertex_size,
                    const unsigned int* remap);

}  // namespace page_remap
