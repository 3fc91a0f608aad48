#include "tools/glint/convert/convert_scene.h"

#include <meshoptimizer.h>

#include <cmath>
#include <utility>

#include "tools/glint/convert/convert_gltf_graph.h"

SceneMatrix multiply(const SceneMatrix& p, const SceneMatrix& q) {
    SceneMatrix r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = q.m[0][j] * p.m[i][0] + q.m[1][j] * p.m[i][1] + q.m[2][j] * p.m[i][2] + q.m[3][j] * p.m[i][3];
        }
    }
    return r;
}

bool scene_node_limit_error(int depth, int64_t instances, std::string* error) {
    if (depth > MAX_NODE_DEPTH) {
        *error = "the scene's node tree is more than " + std::to_string(MAX_NODE_DEPTH) + " levels deep";
        return true;
    }
    if (instances > MAX_NODE_INSTANCES) {
        *error = "the scene places more than " + std::to_string(MAX_NODE_INSTANCES) + " nodes";
        return true;
    }
    return false;
}

namespace {

// File component k is sign[k] times source component source[k].
struct AxisMap {
    int source[3];
    float sign[3];
};

// The viewer starts at yaw 0 and pitch 60: it looks from model +x and
// somewhat above, with model +z up on the screen and model +y to the right.
// The reader makes model x = file x, y = -file z, z = file y. So file y
// takes the source's up axis, file x its front (the side a modeller faces:
// +z for +y up, -y for +z up) and file z minus its right-hand side, which
// puts the front towards the first frame, unmirrored. Every map here is a
// rotation (determinant +1), so it keeps the triangles' winding.
AxisMap axis_map(UpAxis up) {
    switch (up) {
        case UpAxis::plus_x: return {{2, 0, 1}, {1, 1, 1}};
        case UpAxis::minus_x: return {{2, 0, 1}, {1, -1, -1}};
        case UpAxis::plus_y: return {{2, 1, 0}, {1, 1, -1}};
        case UpAxis::minus_y: return {{2, 1, 0}, {-1, -1, -1}};
        case UpAxis::plus_z: return {{1, 2, 0}, {-1, 1, -1}};
        case UpAxis::minus_z: return {{1, 2, 0}, {1, -1, -1}};
    }
    return {{2, 1, 0}, {1, 1, -1}};
}

bool all_digits(const std::string& text, size_t from = 0) {
    if (text.size() <= from) return false;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

// "prefix" followed by a number (and `end` after it, when given).
bool numbered(const std::string& name, const std::string& prefix, const std::string& end = "") {
    if (name.size() <= prefix.size() + end.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - end.size(), end.size(), end) != 0) return false;
    return all_digits(name.substr(0, name.size() - end.size()), prefix.size());
}

// assimp names what the file leaves unnamed itself: "defaultobject" for an
// OBJ file's object, "<OFFRoot>" and the like for generated root nodes,
// "meshes[0]" and "nodes[0]" for glTF's unnamed ones, "3DSMesh_0" for a
// 3DS file's nodes and a bare number for its meshes (the object's own name
// goes to the node, where the file has one). Those are no names; the
// node's or the file's own name serves better.
bool assimp_placeholder_name(const std::string& name) {
    return name == "defaultobject" || (name.size() >= 2 && name.front() == '<' && name.back() == '>') ||
           numbered(name, "nodes[", "]") || numbered(name, "3DSMesh_");
}

bool assimp_placeholder_mesh_name(const std::string& name) {
    return assimp_placeholder_name(name) || numbered(name, "meshes[", "]") || all_digits(name);
}

std::string mesh_name(const SceneMesh& mesh, const SceneNode& node) {
    std::string name = mesh.name;
    if (assimp_placeholder_mesh_name(name)) name.clear();
    if (name.empty()) name = node.name;
    if (assimp_placeholder_name(name)) name.clear();
    return name;
}

double determinant3(const SceneMatrix& t) {
    const auto m = [&](int i, int j) { return static_cast<double>(t.m[i][j]); };
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// One placed mesh: positions moved by the node transform into file axes,
// triangles in the viewer's winding. Faces that are not triangles, or that
// touch a vertex outside the mesh or one with a non-finite coordinate, are
// skipped and counted.
SourceMesh place_mesh(const SceneMesh& mesh, const SceneMatrix& transform, const AxisMap& axes, std::string name,
                      int64_t* skipped) {
    SourceMesh placed;
    placed.name = std::move(name);
    const uint32_t vertex_count = mesh.vertex_count;
    placed.positions.resize(static_cast<size_t>(vertex_count) * 3);
    std::vector<uint8_t> finite(vertex_count, 1);
    const auto& t = transform.m;
    for (uint32_t i = 0; i < vertex_count; ++i) {
        const float* v = mesh.positions + static_cast<size_t>(i) * 3;
        // Summed in assimp's order, as its matrix-vector product does.
        const float source[3] = {t[0][0] * v[0] + t[0][1] * v[1] + t[0][2] * v[2] + t[0][3],
                                 t[1][0] * v[0] + t[1][1] * v[1] + t[1][2] * v[2] + t[1][3],
                                 t[2][0] * v[0] + t[2][1] * v[1] + t[2][2] * v[2] + t[2][3]};
        for (int k = 0; k < 3; ++k) {
            float value = axes.sign[k] * source[axes.source[k]];
            if (!std::isfinite(value)) finite[i] = 0;
            // -0 and +0 are the same point; joining compares bytes.
            if (value == 0.0f) value = 0.0f;
            placed.positions[static_cast<size_t>(i) * 3 + k] = value;
        }
    }

    // The viewer draws a triangle whose normal (R - P) x (R - Q) points away
    // from the eye: P Q R run clockwise seen from outside. assimp's
    // triangles run counter-clockwise seen from outside, so each one is
    // turned round, unless a mirroring transform has already turned it.
    const bool mirrored = determinant3(transform) < 0;
    *skipped += mesh.other_faces;
    placed.indices.reserve(mesh.triangles.size());
    for (size_t f = 0; f + 2 < mesh.triangles.size(); f += 3) {
        const uint32_t a = mesh.triangles[f], b = mesh.triangles[f + 1], c = mesh.triangles[f + 2];
        if (a >= vertex_count || b >= vertex_count || c >= vertex_count || !finite[a] || !finite[b] || !finite[c]) {
            ++*skipped;
            continue;
        }
        placed.indices.push_back(a);
        placed.indices.push_back(mirrored ? b : c);
        placed.indices.push_back(mirrored ? c : b);
    }
    return placed;
}

// Joins vertices with the same position (which also drops the ones no
// triangle uses). assimp's own joining also compares normals and texture
// coordinates, which PLG does not keep, and is several times slower.
void join_identical_positions(SourceMesh* mesh) {
    const size_t vertex_count = mesh->positions.size() / 3;
    if (mesh->indices.empty()) {
        mesh->positions.clear();
        return;
    }
    std::vector<unsigned int> remap(vertex_count);
    const size_t unique = meshopt_generateVertexRemap(remap.data(), mesh->indices.data(), mesh->indices.size(),
                                                      mesh->positions.data(), vertex_count, sizeof(float) * 3);
    meshopt_remapIndexBuffer(mesh->indices.data(), mesh->indices.data(), mesh->indices.size(), remap.data());
    std::vector<float> joined(unique * 3);
    meshopt_remapVertexBuffer(joined.data(), mesh->positions.data(), vertex_count, sizeof(float) * 3, remap.data());
    mesh->positions = std::move(joined);
}

const SceneMesh* placed_mesh(const ImportedScene& scene, uint32_t index) {
    if (index >= scene.meshes.size()) return nullptr;
    return &scene.meshes[index];
}

// What placing every mesh of every node would make, counted before any of
// it is made: nodes that each name the next twice place their meshes
// 2^depth times, and a loop in a broken file never ends. The walk keeps a
// stack of its own (a node tree can be deeper than the call stack likes)
// and stops as soon as a budget is spent, so it ends quickly whatever the
// graph.
bool check_scene_size(const ImportedScene& scene, std::string* error) {
    struct Pending {
        uint32_t node;
        int depth;
    };
    std::vector<Pending> pending{{0, 0}};
    int64_t instances = 0, triangles = 0, vertices = 0;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (scene_node_limit_error(next.depth, ++instances, error)) return false;
        const SceneNode& node = scene.nodes[next.node];
        for (const uint32_t index : node.meshes) {
            const SceneMesh* mesh = placed_mesh(scene, index);
            if (mesh == nullptr) continue;
            triangles += static_cast<int64_t>(mesh->triangles.size() / 3) + mesh->other_faces;
            vertices += mesh->vertex_count;
            if (triangles > MAX_PLACED_TRIANGLES || vertices > MAX_PLACED_VERTICES) {
                *error =
                    "the scene places more than " + std::to_string(MAX_PLACED_TRIANGLES) + " triangles or vertices";
                return false;
            }
        }
        for (const uint32_t child : node.children) {
            if (child < scene.nodes.size()) pending.push_back({child, next.depth + 1});
        }
    }
    return true;
}

}  // namespace

bool place_scene(const ImportedScene& scene, UpAxis up, SourceModel* model, std::string* error,
                 ProgressLine* progress) {
    std::vector<std::string> opened = std::move(model->opened_files);
    *model = SourceModel{};
    model->opened_files = std::move(opened);
    if (scene.meshes.empty() || scene.nodes.empty()) {
        *error = "the file holds no meshes";
        return false;
    }
    if (!check_scene_size(scene, error)) return false;

    const AxisMap axes = axis_map(up);
    // The same walk as the size check, now known to be bounded.
    struct Pending {
        uint32_t node;
        SceneMatrix transform;
    };
    std::vector<Pending> pending{{0, scene.nodes[0].transform}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        const SceneNode& node = scene.nodes[next.node];
        for (const uint32_t index : node.meshes) {
            const SceneMesh* mesh = placed_mesh(scene, index);
            if (mesh == nullptr) continue;
            if (mesh->positions == nullptr) {
                model->skipped_faces += static_cast<int64_t>(mesh->triangles.size() / 3) + mesh->other_faces;
                continue;
            }
            if (progress != nullptr) progress_update(progress, "joining identical vertices", -1);
            SourceMesh placed = place_mesh(*mesh, next.transform, axes, mesh_name(*mesh, node), &model->skipped_faces);
            join_identical_positions(&placed);
            if (placed.indices.empty()) continue;
            model->vertex_count += static_cast<int64_t>(placed.positions.size() / 3);
            model->triangle_count += static_cast<int64_t>(placed.indices.size() / 3);
            model->meshes.push_back(std::move(placed));
        }
        for (size_t i = node.children.size(); i > 0; --i) {
            const uint32_t child = node.children[i - 1];
            if (child < scene.nodes.size())
                pending.push_back({child, multiply(next.transform, scene.nodes[child].transform)});
        }
    }
    if (model->meshes.empty()) {
        *error = "the model has no triangles (only points, lines or empty meshes)";
        return false;
    }
    return true;
}
