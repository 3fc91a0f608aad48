// The browser page stands in for meshoptimizer's remap functions (its
// WebAssembly build exports none); glint convert's joined vertices and
// compacted meshes are the same in the page only while these give exactly
// the library's tables. Each case runs both on the same meshes.
#include "platform/web/importer/page_remap.h"

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Mesh {
    std::vector<float> positions;  // x, y, z
    std::vector<unsigned int> indices;
};

// Vertices drawn from a few distinct points (so many are identical, as a
// triangulated file's are before joining), some never indexed, and -0 beside
// +0, which compare equal but are other bytes.
Mesh random_mesh(uint32_t seed, size_t vertex_count, size_t index_count, int distinct) {
    std::mt19937 random(seed);
    Mesh mesh;
    for (size_t i = 0; i < vertex_count; ++i) {
        const int point = static_cast<int>(random() % distinct);
        mesh.positions.insert(mesh.positions.end(),
                              {point * 0.25f, point % 3 == 0 ? -0.0f : 0.0f, static_cast<float>(point % 7)});
    }
    // The last quarter of the vertices is never reached.
    for (size_t i = 0; i < index_count; ++i) mesh.indices.push_back(random() % (vertex_count * 3 / 4 + 1));
    return mesh;
}

struct Case {
    uint32_t seed;
    size_t vertices, indices;
    int distinct;
};

constexpr Case CASES[] = {
    {1, 1, 3, 1}, {2, 10, 30, 3}, {3, 100, 300, 40}, {4, 1000, 6000, 200}, {5, 5000, 3000, 5000},
};

TEST(PageRemap, JoiningMatchesTheLibrary) {
    for (const Case& c : CASES) {
        const Mesh mesh = random_mesh(c.seed, c.vertices, c.indices, c.distinct);
        std::vector<unsigned int> expected(c.vertices), got(c.vertices);
        const size_t expected_count = meshopt_generateVertexRemap(expected.data(), mesh.indices.data(), c.indices,
                                                                  mesh.positions.data(), c.vertices, 12);
        const size_t got_count = page_remap::generate_vertex_remap(got.data(), mesh.indices.data(), c.indices,
                                                                   mesh.positions.data(), c.vertices, 12);
        EXPECT_EQ(got_count, expected_count) << "seed " << c.seed;
        EXPECT_EQ(got, expected) << "seed " << c.seed;
        // Without an index buffer every vertex counts, in its own order.
        meshopt_generateVertexRemap(expected.data(), static_cast<const unsigned int*>(nullptr), c.vertices,
                                    mesh.positions.data(), c.vertices, 12);
        page_remap::generate_vertex_remap(got.data(), nullptr, c.vertices, mesh.positions.data(), c.vertices, 12);
        EXPECT_EQ(got, expected) << "seed " << c.seed << " without indices";
    }
}

TEST(PageRemap, CompactingAndRemappingMatchTheLibrary) {
    for (const Case& c : CASES) {
        const Mesh mesh = random_mesh(c.seed, c.vertices, c.indices, c.distinct);
        std::vector<unsigned int> expected(c.vertices), got(c.vertices);
        const size_t expected_count =
            meshopt_optimizeVertexFetchRemap(expected.data(), mesh.indices.data(), c.indices, c.vertices);
        EXPECT_EQ(page_remap::first_use_remap(got.data(), mesh.indices.data(), c.indices, c.vertices), expected_count);
        ASSERT_EQ(got, expected) << "seed " << c.seed;

        std::vector<unsigned int> expected_indices(c.indices), got_indices = mesh.indices;
        meshopt_remapIndexBuffer(expected_indices.data(), mesh.indices.data(), c.indices, expected.data());
        page_remap::remap_indices(got_indices.data(), got_indices.data(), c.indices, got.data());
        EXPECT_EQ(got_indices, expected_indices) << "seed " << c.seed << ", in place";

        std::vector<float> expected_positions(expected_count * 3), got_positions = mesh.positions;
        meshopt_remapVertexBuffer(expected_positions.data(), mesh.positions.data(), c.vertices, 12, expected.data());
        page_remap::remap_vertices(got_positions.data(), got_positions.data(), c.vertices, 12, got.data());
        got_positions.resize(expected_count * 3);
        EXPECT_EQ(0, std::memcmp(got_positions.data(), expected_positions.data(), expected_count * 12))
            << "seed " << c.seed << ", in place";
    }
}

}  // namespace
