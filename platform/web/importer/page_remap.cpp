/*
 * Builds tables that map old vertex numbers to new ones, and applies them to index and vertex
 * data. Either builder fills a table with one entry per old vertex, and the two appliers then read
 * it. New numbers run from zero without gaps, so the returned count is also the number of vertices
 * left after remapping.
 */
#include "platform/web/importer/page_remap.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace page_remap {

size_t generate_vertex_remap(unsigned int* destination, const unsigned int* indices, size_t index_count,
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
        // The key views the vertex bytes in place, so equality is bytewise: 0.0f and -0.0f stay
        // separate vertices.
        const std::string_view key(bytes + static_cast<size_t>(vertex) * vertex_size, vertex_size);
        // With vertices 0 and 1 identical, indices 2, 0, 2, 1 give the table 1, 1, 0 and return 2.
        const auto [where, inserted] = first_of.try_emplace(key, next);
        if (inserted) ++next;
        destination[vertex] = where->second;
    }
    return next;
}

size_t first_use_remap(unsigned int* destination, const unsigned int* indices, size_t index_count,
                       size_t vertex_count) {
    std::fill(destination, destination + vertex_count, UNUSED);
    unsigned int next = 0;
    for (size_t i = 0; i < index_count; ++i) {
        if (destination[indices[i]] == UNUSED) destination[indices[i]] = next++;
    }
    return next;
}

void remap_indices(unsigned int* destination, const unsigned int* indices, size_t index_count,
                   const unsigned int* remap) {
    // In place works because each entry is read before it is overwritten.
    for (size_t i = 0; i < index_count; ++i) destination[i] = remap[indices != nullptr ? indices[i] : i];
}

void remap_vertices(void* destination, const void* vertices, size_t vertex_count, size_t vertex_size,
                    const unsigned int* remap) {
    char* out = static_cast<char*>(destination);
    const char* in = static_cast<const char*>(vertices);
    // Asked to remap in place, it reads from a copy.
    std::vector<char> copy;
    if (out == in) {
        // Without the copy, a vertex moved to a higher slot could overwrite one not yet read.
        copy.assign(in, in + vertex_count * vertex_size);
        in = copy.data();
    }
    for (size_t i = 0; i < vertex_count; ++i) {
        if (remap[i] != UNUSED) {
            std::memcpy(out + static_cast<size_t>(remap[i]) * vertex_size, in + i * vertex_size, vertex_size);
        }
    }
}

}  // namespace page_remap
