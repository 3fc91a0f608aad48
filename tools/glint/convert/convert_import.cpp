#include "tools/glint/convert/convert_import.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <sys/stat.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/regular_file.h"
#include "loading/object_loading.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "tools/glint/convert/convert_gltf_graph.h"
#include "tools/glint/convert/convert_io_system.h"
#include "tools/glint/convert/convert_prepare.h"
#include "tools/glint/convert/convert_scene.h"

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

// assimp's scene in the converter's records (convert_scene.h), which
// place_scene reads as it reads the browser page's. The positions stay in
// assimp's meshes; the node tree is flattened with a stack of its own and
// stops at the node limit, however the importer built it.
static_assert(sizeof(aiVector3D) == 3 * sizeof(float), "positions are read as x, y, z floats");

SceneMesh mesh_of(const aiMesh* mesh) {
    SceneMesh out;
    if (mesh == nullptr) return out;
    out.name = mesh->mName.C_Str();
    out.vertex_count = mesh->mNumVertices;
    if (mesh->mVertices == nullptr || mesh->mFaces == nullptr) {
        out.other_faces = mesh->mNumFaces;
        return out;
    }
    out.positions = reinterpret_cast<const float*>(mesh->mVertices);
    out.triangles.reserve(static_cast<size_t>(mesh->mNumFaces) * 3);
    for (uint32_t f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3 || face.mIndices == nullptr) {
            ++out.other_faces;
            continue;
        }
        out.triangles.insert(out.triangles.end(), face.mIndices, face.mIndices + 3);
    }
    return out;
}

SceneMatrix matrix_of(const aiMatrix4x4& t) {
    SceneMatrix out;
    const float* rows[4] = {&t.a1, &t.b1, &t.c1, &t.d1};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) out.m[i][j] = rows[i][j];
    }
    return out;
}

bool scene_of(const aiScene* scene, ImportedScene* out, std::string* error) {
    if (scene->mNumMeshes == 0 || scene->mMeshes == nullptr || scene->mRootNode == nullptr) {
        *error = "the file holds no meshes";
        return false;
    }
    out->meshes.reserve(scene->mNumMeshes);
    for (uint32_t i = 0; i < scene->mNumMeshes; ++i) out->meshes.push_back(mesh_of(scene->mMeshes[i]));
    struct Pending {
        const aiNode* node;
        uint32_t index;
        int depth;
    };
    std::vector<Pending> pending{{scene->mRootNode, 0, 0}};
    out->nodes.emplace_back();
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (scene_node_limit_error(next.depth, static_cast<int64_t>(out->nodes.size()), error)) return false;
        const aiNode* node = next.node;
        SceneNode& record = out->nodes[next.index];
        record.name = node->mName.C_Str();
        record.transform = matrix_of(node->mTransformation);
        if (node->mMeshes != nullptr) record.meshes.assign(node->mMeshes, node->mMeshes + node->mNumMeshes);
        if (node->mChildren == nullptr) continue;
        for (uint32_t i = 0; i < node->mNumChildren; ++i) {
            const aiNode* child = node->mChildren[i];
            if (child == nullptr) continue;
            const uint32_t index = static_cast<uint32_t>(out->nodes.size());
            out->nodes[next.index].children.push_back(index);
            out->nodes.emplace_back();
            pending.push_back({child, index, next.depth + 1});
        }
    }
    return true;
}

}  // namespace

bool load_model(const char* path, UpAxis up, SourceModel* model, std::string* error, ProgressLine* progress,
                uint64_t max_file_bytes, FileOpened opened, BytesRead read) {
    *model = SourceModel{};
    if (!check_model_structure(path, error)) return false;
    Assimp::Importer importer;
    // The importer owns its IO system and deletes it.
    ConfinedIOSystem* files = new ConfinedIOSystem(path, max_file_bytes, opened, read);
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
    ImportedScene imported;
    if (!scene_of(scene, &imported, error)) return false;
    return place_scene(imported, up, model, error, progress);
}

bool is_plg_path(const char* path) {
    const size_t length = std::strlen(path);
    if (length < 4) return false;
    const char* suffix = path + length - 4;
    return suffix[0] == '.' && (suffix[1] | 0x20) == 'p' && (suffix[2] | 0x20) == 'l' && (suffix[3] | 0x20) == 'g';
}

bool load_plg_model(const char* path, UpAxis up, SourceModel* model, std::string* error) {
    *model = SourceModel{};
    model->opened_files.push_back(path);
    FILE* stream = open_object_file(path);
    if (stream == nullptr) {
        *error = std::string(path) + ": cannot open: " + std::strerror(errno);
        return false;
    }
    // Read as File / Open reads it, but not prepared: the coordinates as the
    // file gives them, for the steps after this one to centre and scale.
    g_mesh.scale = 1;
    const bool saved_lines = g_plg_progress_lines;
    g_plg_progress_lines = false;
    const int result = read_plg(stream);
    g_plg_progress_lines = saved_lines;
    if (result != PLG_OK) {
        std::fclose(stream);
        const char* message = plg_result_message(result);
        *error = std::string(path) + ":" + std::to_string(g_plg_report.line) + ": " +
                 (message != nullptr ? message : "unreadable");
        return false;
    }
    // As an importer's scene of one mesh, placed like any other. The reader
    // keeps model axes (x = file x, y = -file z, z = file y), and file axes
    // are what the placement turns a +y-up source into: the source's
    // (x, y, z) is the file's (-z, y, x), the model's (y, z, x). Its
    // triangles run the other way round from an importer's.
    ImportedScene scene;
    SceneMesh& mesh = scene.meshes.emplace_back();
    mesh.vertex_count = static_cast<uint32_t>(g_mesh.vertex_count);
    mesh.owned_positions.resize(static_cast<size_t>(g_mesh.vertex_count) * 3);
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        const Vertex& v = g_mesh.vertices[i];
        float* out = &mesh.owned_positions[static_cast<size_t>(i) * 3];
        out[0] = static_cast<float>(v.y), out[1] = static_cast<float>(v.z), out[2] = static_cast<float>(v.x);
    }
    mesh.positions = mesh.owned_positions.data();
    mesh.triangles.reserve(static_cast<size_t>(g_mesh.triangle_count) * 3);
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        const Triangle& triangle = g_mesh.triangles[t];
        for (const int32_t corner : {triangle.first, triangle.third, triangle.second})
            mesh.triangles.push_back(static_cast<uint32_t>(corner));
    }
    scene.nodes.push_back(SceneNode{.meshes = {0}});
    if (!place_scene(scene, up, model, error, nullptr)) {
        *error = std::string(path) + ": " + (g_mesh.triangle_count == 0 ? "the object file has no triangles" : *error);
        return false;
    }
    return true;
}
