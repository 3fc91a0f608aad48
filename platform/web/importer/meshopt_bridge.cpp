// The few functions of meshoptimizer that glint convert's steps call, for
// the browser page. Debian's meshoptimizer is built for this machine only,
// so the page simplifies with the npm package's own WebAssembly build
// (MeshoptSimplifier, loaded into the worker beside this module): the two
// simplifying calls go there. That build exports nothing for remapping, so
// the remap tables come from page_remap.h.
#include <emscripten/emscripten.h>
#include <meshoptimizer.h>

#include "platform/web/importer/page_remap.h"

namespace {

// Copies the indices and positions into the simplifier's own memory, runs
// it, and copies its result into destination; the count it kept, with its
// error in *result_error when asked for.
EM_JS(size_t, page_meshopt_simplify,
      (int sloppy, unsigned int* destination, const unsigned int* indices, size_t index_count, const float* positions,
       size_t vertex_count, size_t stride_floats, size_t target_index_count, float target_error, float* result_error),
      {
          const simplifier = self['MeshoptSimplifier'];
          const source = HEAPU32.slice(indices >> 2, (indices >> 2) + index_count);
          const points = HEAPF32.slice(positions >> 2, (positions >> 2) + vertex_count * stride_floats);
          const result =
              sloppy
                  ? simplifier['simplifySloppy'](source, points, stride_floats, null, target_index_count, target_error)
                  : simplifier['simplify'](source, points, stride_floats, target_index_count, target_error, []);
          HEAPU32.set(result[0], destination >> 2);
          if (result_error) HEAPF32[result_error >> 2] = result[1];
          return result[0].length;
      });

}  // namespace

size_t meshopt_simplify(unsigned int* destination, const unsigned int* indices, size_t index_count,
                        const float* vertex_positions, size_t vertex_count, size_t vertex_positions_stride,
                        size_t target_index_count, float target_error, unsigned int, float* result_error) {
    return page_meshopt_simplify(0, destination, indices, index_count, vertex_positions, vertex_count,
                                 vertex_positions_stride / sizeof(float), target_index_count, target_error,
                                 result_error);
}

size_t meshopt_simplifySloppy(unsigned int* destination, const unsigned int* indices, size_t index_count,
                              const float* vertex_positions, size_t vertex_count, size_t vertex_positions_stride,
                              size_t target_index_count, float target_error, float* result_error) {
    return page_meshopt_simplify(1, destination, indices, index_count, vertex_positions, vertex_count,
                                 vertex_positions_stride / sizeof(float), target_index_count, target_error,
                                 result_error);
}

size_t meshopt_generateVertexRemap(unsigned int* destination, const unsigned int* indices, size_t index_count,
                                   const void* vertices, size_t vertex_count, size_t vertex_size) {
    return page_remap::generate_vertex_remap(destination, indices, index_count, vertices, vertex_count, vertex_size);
}

size_t meshopt_optimizeVertexFetchRemap(unsigned int* destination, const unsigned int* indices, size_t index_count,
                                        size_t vertex_count) {
    return page_remap::first_use_remap(destination, indices, index_count, vertex_count);
}

void meshopt_remapIndexBuffer(unsigned int* destination, const unsigned int* indices, size_t index_count,
                              const unsigned int* remap) {
    page_remap::remap_indices(destination, indices, index_count, remap);
}

void meshopt_remapVertexBuffer(void* destination, const void* vertices, size_t vertex_count, size_t vertex_size,
                               const unsigned int* remap) {
    page_remap::remap_vertices(destination, vertices, vertex_count, vertex_size, remap);
}
