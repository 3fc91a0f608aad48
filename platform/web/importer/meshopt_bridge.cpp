// The few functions of meshoptimizer that glint convert's steps call, for
// the browser page. Debian's meshoptimizer is built for this machine only,
// so the page simplifies with the npm package's own WebAssembly build
// (MeshoptSimplifier, loaded into the worker beside this module): the two
// simplifying calls go there. That build exports nothing for remapping, so
// the remap tables below are made here, each to the contract the library's
// header states (first use in the index buffer decides the new order;
// vertices no index reaches get ~0u).
#include <emscripten/emscripten.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr unsigned int UNUSED = ~0u;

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
    const char* bytes = static_cast<const char*>(vertices);
    std::unordered_map<std::string_view, unsigned int> first_of;
    first_of.reserve(vertex_count);
    std::fill(destination, destination + vertex_count, UNUSED);
    unsigned int next = 0;
    const size_t count = indices != nullptr ? index_count : vertex_count;
    for (size_t i = 0; i < count; ++i) {
        const unsigned int vertex = indices != nullptr ? indices[i] : static_cast<unsigned int>(i);
        if (destination[vertex] != UNUSED) continue;
        const std::string_view key(bytes + static_cast<size_t>(vertex) * vertex_size, vertex_size);
        const auto [where, inserted] = first_of.try_emplace(key, next);
        if (inserted) ++next;
        destination[vertex] = where->second;
    }
    return next;
}

size_t meshopt_optimizeVertexFetchRemap(unsigned int* destination, const unsigned int* indices, size_t index_count,
                                        size_t vertex_count) {
    std::fill(destination, destination + vertex_count, UNUSED);
    unsigned int next = 0;
    for (size_t i = 0; i < index_count; ++i) {
        if (destination[indices[i]] == UNUSED) destination[indices[i]] = next++;
    }
    return next;
}

void meshopt_remapIndexBuffer(unsigned int* destination, const unsigned int* indices, size_t index_count,
                              const unsigned int* remap) {
    for (size_t i = 0; i < index_count; ++i) destination[i] = remap[indices != nullptr ? indices[i] : i];
}

void meshopt_remapVertexBuffer(void* destination, const void* vertices, size_t vertex_count, size_t vertex_size,
                               const unsigned int* remap) {
    // Asked to remap in place, it reads from a copy.
    char* out = static_cast<char*>(destination);
    const char* in = static_cast<const char*>(vertices);
    std::vector<char> copy;
    if (out == in) {
        copy.assign(in, in + vertex_count * vertex_size);
        in = copy.data();
    }
    for (size_t i = 0; i < vertex_count; ++i) {
        if (remap[i] != UNUSED)
            std::memcpy(out + static_cast<size_t>(remap[i]) * vertex_size, in + i * vertex_size, vertex_size);
    }
}
