#include "tools/glint/convert/convert_import.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>

#include <sys/stat.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/regular_file.h"
#include "tools/glint/convert/convert_gltf_graph.h"
#include "tools/glint/convert/convert_io_system.h"
#include "tools/glint/convert/convert_prepare.h"

// ---------------------------------------------------------------------------
// Up axis and the mapping into PLG file axes

bool parse_up_axis(const char* text, UpAxis* axis) {
    struct Name {
        const char* text;
        UpAxis axis;
    };
    static constexpr Name NAMES[] = {
        {"x", UpAxis::plus_x}, {"+x", UpAxis::plus_x}, {"-x", UpAxis::minus_x},
        {"y", UpAxis::plus_y}, {"+y", UpAxis::plus_y}, {"-y", UpAxis::minus_y},
        {"z", UpAxis::plus_z}, {"+z", UpAxis::plus_z}, {"-z", UpAxis::minus_z},
    };
    for (const Name& name : NAMES) {
        if (std::strcmp(text, name.text) == 0) {
            *axis = name.axis;
            return true;
        }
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

// ---------------------------------------------------------------------------
// Progress while assimp reads

class AssimpProgress : public Assimp::ProgressHandler {
public:
    AssimpProgress(ProgressLine* progress, std::string stage) : progress_(progress), stage_(std::move(stage)) {}
    bool Update(float fraction) override {
        if (progress_ != nullptr) {
            progress_update(progress_, stage_.c_str(), fraction < 0 ? -1 : static_cast<int>(fraction * 100));
        }
        return true;
    }

private:
    ProgressLine* progress_;
    std::string stage_;
};

std::string file_name_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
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

std::string mesh_name(const aiMesh* mesh, const aiNode* node) {
    std::string name = mesh->mName.C_Str();
    if (assimp_placeholder_mesh_name(name)) name.clear();
    if (name.empty()) name = node->mName.C_Str();
    if (assimp_placeholder_name(name)) name.clear();
    return name;
}

double determinant3(const aiMatrix4x4& m) {
    return static_cast<double>(m.a1) * (static_cast<double>(m.b2) * m.c3 - static_cast<double>(m.b3) * m.c2) -
           static_cast<double>(m.a2) * (static_cast<double>(m.b1) * m.c3 - static_cast<double>(m.b3) * m.c1) +
           static_cast<double>(m.a3) * (static_cast<double>(m.b1) * m.c2 - static_cast<double>(m.b2) * m.c1);
}

// One placed mesh: positions moved by the node transform into file axes,
// triangles in the viewer's winding. Faces that are not triangles, or that
// touch a vertex outside the mesh or one with a non-finite coordinate, are
// skipped and counted.
SourceMesh place_mesh(const aiMesh* mesh, const aiMatrix4x4& transform, const AxisMap& axes, std::string name,
                      int64_t* skipped) {
    SourceMesh placed;
    placed.name = std::move(name);
    const uint32_t vertex_count = mesh->mNumVertices;
    placed.positions.resize(static_cast<size_t>(vertex_count) * 3);
    std::vector<uint8_t> finite(vertex_count, 1);
    for (uint32_t i = 0; i < vertex_count; ++i) {
        const aiVector3D p = transform * mesh->mVertices[i];
        const float source[3] = {p.x, p.y, p.z};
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
    placed.indices.reserve(static_cast<size_t>(mesh->mNumFaces) * 3);
    for (uint32_t f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3 || face.mIndices == nullptr) {
            ++*skipped;
            continue;
        }
        const uint32_t a = face.mIndices[0], b = face.mIndices[1], c = face.mIndices[2];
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

// What placing every mesh of every node would make, counted before any of
// it is made: nodes that each name the next twice place their meshes
// 2^depth times, and a loop in a broken file never ends. The walk keeps a
// stack of its own (a node tree can be deeper than the call stack likes)
// and stops as soon as a budget is spent, so it ends quickly whatever the
// graph.
bool check_scene_size(const aiScene* scene, std::string* error) {
    struct Pending {
        const aiNode* node;
        int depth;
    };
    std::vector<Pending> pending{{scene->mRootNode, 0}};
    int64_t instances = 0, triangles = 0, vertices = 0;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.depth > MAX_NODE_DEPTH) {
            *error = "the scene's node tree is more than " + std::to_string(MAX_NODE_DEPTH) + " levels deep";
            return false;
        }
        if (++instances > MAX_NODE_INSTANCES) {
            *error = "the scene places more than " + std::to_string(MAX_NODE_INSTANCES) + " nodes";
            return false;
        }
        const aiNode* node = next.node;
        if (node->mMeshes != nullptr) {
            for (uint32_t i = 0; i < node->mNumMeshes; ++i) {
                const uint32_t index = node->mMeshes[i];
                if (index >= scene->mNumMeshes || scene->mMeshes[index] == nullptr) continue;
                triangles += scene->mMeshes[index]->mNumFaces;
                vertices += scene->mMeshes[index]->mNumVertices;
                if (triangles > MAX_PLACED_TRIANGLES || vertices > MAX_PLACED_VERTICES) {
                    *error =
                        "the scene places more than " + std::to_string(MAX_PLACED_TRIANGLES) + " triangles or vertices";
                    return false;
                }
            }
        }
        if (node->mChildren == nullptr) continue;
        for (uint32_t i = 0; i < node->mNumChildren; ++i) {
            if (node->mChildren[i] != nullptr) pending.push_back({node->mChildren[i], next.depth + 1});
        }
    }
    return true;
}

// The whole of a file of at most max_bytes, or false.
bool read_whole_file(const char* path, uint64_t max_bytes, std::string* bytes) {
    FILE* const stream = open_regular_file(path, nullptr);
    if (stream == nullptr) return false;
    struct stat status;
    const bool fits = fstat(fileno(stream), &status) == 0 && static_cast<uint64_t>(status.st_size) <= max_bytes;
    if (fits) {
        bytes->resize(static_cast<size_t>(status.st_size));
        bytes->resize(std::fread(bytes->data(), 1, bytes->size(), stream));
    }
    std::fclose(stream);
    return fits;
}

// An OBJ file of many objects is handed to the importer in the form it
// reads in linear time (convert_prepare.h); the reading is the same.
void ease_obj_reading(const char* path, uint64_t max_file_bytes, ConfinedIOSystem* files) {
    if (!named_as_obj(path)) return;
    std::string text, rewritten;
    if (read_whole_file(path, max_file_bytes, &text) && obj_objects_as_groups(text, &rewritten)) {
        files->replace_model_content(std::move(rewritten));
    }
}

}  // namespace

bool load_model(const char* path, UpAxis up, SourceModel* model, std::string* error, ProgressLine* progress,
                uint64_t max_file_bytes, FileOpened opened) {
    *model = SourceModel{};
    if (!check_model_structure(path, error)) return false;
    Assimp::Importer importer;
    // The importer owns its IO system and deletes it.
    ConfinedIOSystem* files = new ConfinedIOSystem(path, max_file_bytes, opened);
    importer.SetIOHandler(files);
    const std::string stage = "reading " + file_name_of(path);
    // The importer owns its progress handler and deletes it.
    importer.SetProgressHandler(new AssimpProgress(progress, stage));
    // Node transforms are applied below, mesh by mesh, instead of through
    // aiProcess_PreTransformVertices: that step merges meshes that share a
    // material, and each mesh is to become an object of its own.
    // glTF's node graph is expanded by the importer itself, so it is sized
    // before the importer sees it; other formats' graphs below.
    if (!check_gltf_node_graph(path, error)) return false;
    ease_obj_reading(path, max_file_bytes, files);
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    model->opened_files = files->opened_files();
    if (scene == nullptr) {
        *error = std::string("cannot read the model: ") + importer.GetErrorString();
        if (!files->refusal().empty()) *error += " (" + files->refusal() + ")";
        return false;
    }
    if (scene->mNumMeshes == 0 || scene->mMeshes == nullptr || scene->mRootNode == nullptr) {
        *error = "the file holds no meshes";
        return false;
    }
    if (!check_scene_size(scene, error)) return false;

    const AxisMap axes = axis_map(up);
    // The same walk as the size check, now known to be bounded.
    struct Pending {
        const aiNode* node;
        aiMatrix4x4 transform;
    };
    std::vector<Pending> pending{{scene->mRootNode, scene->mRootNode->mTransformation}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        const aiNode* node = next.node;
        for (uint32_t i = 0; node->mMeshes != nullptr && i < node->mNumMeshes; ++i) {
            const uint32_t index = node->mMeshes[i];
            if (index >= scene->mNumMeshes || scene->mMeshes[index] == nullptr) continue;
            const aiMesh* mesh = scene->mMeshes[index];
            if (mesh->mVertices == nullptr || mesh->mFaces == nullptr) {
                model->skipped_faces += mesh->mNumFaces;
                continue;
            }
            if (progress != nullptr) progress_update(progress, "joining identical vertices", -1);
            SourceMesh placed = place_mesh(mesh, next.transform, axes, mesh_name(mesh, node), &model->skipped_faces);
            join_identical_positions(&placed);
            if (placed.indices.empty()) continue;
            model->vertex_count += static_cast<int64_t>(placed.positions.size() / 3);
            model->triangle_count += static_cast<int64_t>(placed.indices.size() / 3);
            model->meshes.push_back(std::move(placed));
        }
        for (uint32_t i = node->mChildren != nullptr ? node->mNumChildren : 0; i > 0; --i) {
            const aiNode* child = node->mChildren[i - 1];
            if (child != nullptr) pending.push_back({child, next.transform * child->mTransformation});
        }
    }
    if (model->meshes.empty()) {
        *error = "the model has no triangles (only points, lines or empty meshes)";
        return false;
    }
    return true;
}
