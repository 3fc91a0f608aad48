// The scene an importer hands over, in records of our own, and what the
// converter makes of it: every mesh that a node places, moved by the node
// transforms into PLG file axes, wound as the viewer draws, identical
// positions joined. glint fills these records from assimp's scene
// (convert_import.cpp); the browser page fills them from what its importer
// hands it, so both run this same placement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/glint/cli/progress_line.h"
#include "tools/glint/convert/convert_import.h"

// Rows of a 4 x 4 transform of column vectors, the translation in the last
// column: the layout assimp keeps (a1 .. d4).
struct SceneMatrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// p times q, in single precision, each sum taken in the order assimp takes
// it, so a composed transform is the one assimp itself would compose.
SceneMatrix multiply(const SceneMatrix& p, const SceneMatrix& q);

struct SceneMesh {
    std::string name;
    // x, y, z per vertex: either the scene's own (owned_positions) or held
    // by whoever made the scene, for as long as it lives.
    std::vector<float> owned_positions;
    const float* positions = nullptr;
    uint32_t vertex_count = 0;
    std::vector<uint32_t> triangles;  // three corners per face of three
    int64_t other_faces = 0;          // faces of any other size (points, lines)
};

struct SceneNode {
    std::string name;
    SceneMatrix transform;           // relative to the parent
    std::vector<uint32_t> meshes;    // into ImportedScene::meshes
    std::vector<uint32_t> children;  // into ImportedScene::nodes
};

// nodes[0] is the root. A node may be reached more than once (an instance);
// indices outside the vectors are ignored.
struct ImportedScene {
    std::vector<SceneMesh> meshes;
    std::vector<SceneNode> nodes;
};

// The scene's node limits, as the messages give them: false with the reason
// when a scene is deeper or places more nodes than any real one.
bool scene_node_limit_error(int depth, int64_t instances, std::string* error);

// Places every mesh of every node instance into *model (cleared first but
// for its opened_files): each an object of its own, named after the mesh or
// its node unless the importer made the name up. False with the reason when
// the scene has no meshes or no triangles, or places more than any real one.
bool place_scene(const ImportedScene& scene, UpAxis up, SourceModel* model, std::string* error, ProgressLine* progress);
