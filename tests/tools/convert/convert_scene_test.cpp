// The converter's own scene records (convert_scene.h), which glint fills
// from assimp and the browser page from its importer: composing node
// transforms must give assimp's own products to the bit, or the two would
// place a nested mesh differently.
#include "tools/glint/convert/convert_scene.h"

#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

SceneMatrix random_matrix(std::mt19937* random) {
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    SceneMatrix m;
    for (auto& row : m.m)
        for (float& cell : row) cell = value(*random);
    return m;
}

aiMatrix4x4 as_assimp(const SceneMatrix& m) {
    return aiMatrix4x4(m.m[0][0], m.m[0][1], m.m[0][2], m.m[0][3], m.m[1][0], m.m[1][1], m.m[1][2], m.m[1][3],
                       m.m[2][0], m.m[2][1], m.m[2][2], m.m[2][3], m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]);
}

TEST(SceneTransforms, ComposeAsAssimpDoesToTheBit) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const SceneMatrix p = random_matrix(&random), q = random_matrix(&random);
        const SceneMatrix ours = multiply(p, q);
        const aiMatrix4x4 theirs = as_assimp(p) * as_assimp(q);
        const float* cells = &theirs.a1;
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(0, std::memcmp(&ours.m[i / 4][i % 4], &cells[i], sizeof(float)))
                << "trial " << trial << " cell " << i;
        }
    }
}

// A mesh two nodes down lands where assimp's composed transform puts its
// points, in the file axes of +y up (file x = z, y = y, z = -x), wound
// the viewer's way, with its points joined.
TEST(SceneTransforms, ANestedMeshIsPlacedByTheComposedTransform) {
    std::mt19937 random(11);
    ImportedScene scene;
    SceneMesh mesh;
    mesh.name = "part";
    mesh.owned_positions = {0.1f, 0.2f, 0.3f, 1.7f, -0.4f, 0.9f, -1.1f, 2.5f, 0.6f, 0.1f, 0.2f, 0.3f};
    mesh.positions = mesh.owned_positions.data();
    mesh.vertex_count = 4;
    mesh.triangles = {0, 1, 2, 3, 2, 1};
    scene.meshes.push_back(mesh);
    scene.nodes.resize(3);
    scene.nodes[0].transform = random_matrix(&random);
    scene.nodes[0].children = {1};
    scene.nodes[1].transform = random_matrix(&random);
    scene.nodes[1].children = {2};
    scene.nodes[2].transform = random_matrix(&random);
    scene.nodes[2].meshes = {0};
    for (SceneNode& node : scene.nodes) node.transform.m[3][0] = node.transform.m[3][1] = node.transform.m[3][2] = 0;
    for (SceneNode& node : scene.nodes) node.transform.m[3][3] = 1;

    SourceModel model;
    std::string error;
    ASSERT_TRUE(place_scene(scene, UpAxis::plus_y, &model, &error, nullptr)) << error;
    ASSERT_EQ(model.meshes.size(), 1u);
    const SourceMesh& placed = model.meshes[0];
    EXPECT_EQ(placed.name, "part");
    ASSERT_EQ(placed.positions.size(), 9u) << "the repeated point joined";
    const aiMatrix4x4 whole =
        as_assimp(scene.nodes[0].transform) * as_assimp(scene.nodes[1].transform) * as_assimp(scene.nodes[2].transform);
    // Turned round unless the composed transform mirrors; the points are
    // then numbered as the turned triangles first reach them.
    const bool mirrored = whole.Determinant() < 0;
    const int order[3] = {0, mirrored ? 1 : 2, mirrored ? 2 : 1};
    for (int v = 0; v < 3; ++v) {
        const float* source = &mesh.owned_positions[order[v] * 3];
        const aiVector3D p = whole * aiVector3D(source[0], source[1], source[2]);
        const float expected[3] = {p.z, p.y, -p.x};
        for (int k = 0; k < 3; ++k) EXPECT_EQ(placed.positions[v * 3 + k], expected[k]) << "vertex " << v;
    }
    EXPECT_EQ(placed.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 1}));
}

}  // namespace
