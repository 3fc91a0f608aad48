#include "tools/glint/convert_model.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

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
        case UpAxis::plus_x:
            return {{2, 0, 1}, {1, 1, 1}};
        case UpAxis::minus_x:
            return {{2, 0, 1}, {1, -1, -1}};
        case UpAxis::plus_y:
            return {{2, 1, 0}, {1, 1, -1}};
        case UpAxis::minus_y:
            return {{2, 1, 0}, {-1, -1, -1}};
        case UpAxis::plus_z:
            return {{1, 2, 0}, {-1, 1, -1}};
        case UpAxis::minus_z:
            return {{1, 2, 0}, {1, -1, -1}};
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

// assimp names what the file leaves unnamed itself: "defaultobject" for an
// OBJ file's object, "<OFFRoot>" and the like for generated root nodes.
// Those are no names; the file's own name serves better.
bool assimp_placeholder_name(const std::string& name) {
    return name == "defaultobject" || (name.size() >= 2 && name.front() == '<' && name.back() == '>');
}

std::string mesh_name(const aiMesh* mesh, const aiNode* node) {
    std::string name = mesh->mName.C_Str();
    if (assimp_placeholder_name(name)) name.clear();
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

// Far beyond any real scene; only a broken or hostile file goes past them.
constexpr int MAX_NODE_DEPTH = 4096;
constexpr int64_t MAX_PLACED_TRIANGLES = 100000000;

}  // namespace

bool load_model(const char* path, UpAxis up, SourceModel* model, std::string* error, ProgressLine* progress) {
    *model = SourceModel{};
    Assimp::Importer importer;
    const std::string stage = "reading " + file_name_of(path);
    // The importer owns its progress handler and deletes it.
    importer.SetProgressHandler(new AssimpProgress(progress, stage));
    // Node transforms are applied below, mesh by mesh, instead of through
    // aiProcess_PreTransformVertices: that step merges meshes that share a
    // material, and each mesh is to become an object of its own.
    const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
    if (scene == nullptr) {
        *error = std::string("cannot read the model: ") + importer.GetErrorString();
        return false;
    }
    if (scene->mNumMeshes == 0 || scene->mMeshes == nullptr || scene->mRootNode == nullptr) {
        *error = "the file holds no meshes";
        return false;
    }

    const AxisMap axes = axis_map(up);
    // Depth first with a stack of our own: a scene's node tree can be
    // deeper than the call stack likes. A tree that goes on and on (a
    // loop in a broken file) or places its meshes beyond all measure
    // (nodes that each place the next twice, forty deep) is refused
    // instead of being walked until memory runs out.
    struct Pending {
        const aiNode* node;
        aiMatrix4x4 transform;
        int depth;
    };
    std::vector<Pending> pending{{scene->mRootNode, scene->mRootNode->mTransformation, 0}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        if (next.depth > MAX_NODE_DEPTH) {
            *error = "the scene's node tree is more than " + std::to_string(MAX_NODE_DEPTH) + " levels deep";
            return false;
        }
        const aiNode* node = next.node;
        for (uint32_t i = 0; i < node->mNumMeshes; ++i) {
            const uint32_t index = node->mMeshes[i];
            if (index >= scene->mNumMeshes || scene->mMeshes[index] == nullptr) continue;
            const aiMesh* mesh = scene->mMeshes[index];
            if (mesh->mVertices == nullptr || mesh->mFaces == nullptr) {
                model->skipped_faces += mesh->mNumFaces;
                continue;
            }
            if (model->triangle_count + mesh->mNumFaces > MAX_PLACED_TRIANGLES) {
                *error = "the scene places more than " + std::to_string(MAX_PLACED_TRIANGLES) + " triangles";
                return false;
            }
            if (progress != nullptr) progress_update(progress, "joining identical vertices", -1);
            SourceMesh placed = place_mesh(mesh, next.transform, axes, mesh_name(mesh, node), &model->skipped_faces);
            join_identical_positions(&placed);
            if (placed.indices.empty()) continue;
            model->vertex_count += static_cast<int64_t>(placed.positions.size() / 3);
            model->triangle_count += static_cast<int64_t>(placed.indices.size() / 3);
            model->meshes.push_back(std::move(placed));
        }
        for (uint32_t i = node->mNumChildren; i > 0; --i) {
            const aiNode* child = node->mChildren[i - 1];
            if (child != nullptr) {
                pending.push_back({child, next.transform * child->mTransformation, next.depth + 1});
            }
        }
    }
    if (model->meshes.empty()) {
        *error = "the model has no triangles (only points, lines or empty meshes)";
        return false;
    }
    return true;
}

bool normalise_model(SourceModel* model, int32_t extent) {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const SourceMesh& mesh : model->meshes) {
        for (size_t i = 0; i < mesh.positions.size(); i += 3) {
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], static_cast<double>(mesh.positions[i + k]));
                high[k] = std::max(high[k], static_cast<double>(mesh.positions[i + k]));
            }
        }
    }
    double centre[3];
    double half = 0;
    for (int k = 0; k < 3; ++k) {
        if (low[k] > high[k]) return false;
        centre[k] = low[k] / 2 + high[k] / 2;  // halves first: no overflow near FLT_MAX
        half = std::max(half, high[k] / 2 - low[k] / 2);
    }
    if (!(half > 0)) return false;
    const double factor = extent / half;
    for (SourceMesh& mesh : model->meshes) {
        for (size_t i = 0; i < mesh.positions.size(); i += 3) {
            for (int k = 0; k < 3; ++k) {
                mesh.positions[i + k] = static_cast<float>((mesh.positions[i + k] - centre[k]) * factor);
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Rounding and simplification

namespace {

// Coordinates are within the extent (at most a few thousand), so the
// clamp only guards the conversion against a value no model can produce.
int32_t round_coordinate(float value) {
    const double limit = 1 << 20;
    const double clamped = std::clamp(static_cast<double>(value), -limit, limit);
    return static_cast<int32_t>(std::lround(clamped));
}

uint64_t vertex_key(const ConvertedVertex& v) {
    const uint64_t bias = 1u << 20;
    return ((static_cast<uint64_t>(v.x) + bias) << 42) | ((static_cast<uint64_t>(v.y) + bias) << 21) |
           (static_cast<uint64_t>(v.z) + bias);
}

// The face normal the viewer would compute; zero when the triangle has
// collapsed to a line or a point.
bool collapsed(const ConvertedVertex& p, const ConvertedVertex& q, const ConvertedVertex& r) {
    const int64_t ux = r.x - p.x, uy = r.y - p.y, uz = r.z - p.z;
    const int64_t wx = r.x - q.x, wy = r.y - q.y, wz = r.z - q.z;
    return uy * wz - uz * wy == 0 && uz * wx - ux * wz == 0 && ux * wy - uy * wx == 0;
}

}  // namespace

// Simplification now and then folds a sliver back onto itself: two
// triangles over the same three points, wound opposite ways, with a corner
// that no other triangle uses. One of the two always faces the eye, and
// the lone corner's normal sums to zero, so the sliver shows as a speck of
// the wrong colour. Such pairs are dropped; pairs whose corners all belong
// to the surface around them (a two-sided sheet as the modeller made it)
// stay.
int64_t drop_folded_pairs(std::vector<ConvertedTriangle>* triangles, size_t point_count) {
    constexpr size_t KEY_LIMIT = size_t{1} << 21;
    if (point_count >= KEY_LIMIT) return 0;
    std::vector<int32_t> uses(point_count, 0);
    for (const ConvertedTriangle& t : *triangles) {
        ++uses[t.a];
        ++uses[t.b];
        ++uses[t.c];
    }
    // Per set of three corners: the triangles wound one way and the other.
    struct Windings {
        std::vector<size_t> even, odd;
    };
    std::unordered_map<uint64_t, Windings> by_corners;
    for (size_t i = 0; i < triangles->size(); ++i) {
        const ConvertedTriangle& t = (*triangles)[i];
        int32_t c[3] = {t.a, t.b, t.c};
        // Turn the smallest corner to the front: the order of the other two
        // is then the winding.
        while (c[0] > c[1] || c[0] > c[2]) std::rotate(c, c + 1, c + 3);
        const bool even = c[1] < c[2];
        const int32_t low = c[0], middle = std::min(c[1], c[2]), high = std::max(c[1], c[2]);
        const uint64_t key =
            (static_cast<uint64_t>(low) << 42) | (static_cast<uint64_t>(middle) << 21) | static_cast<uint64_t>(high);
        Windings& windings = by_corners[key];
        (even ? windings.even : windings.odd).push_back(i);
    }
    std::vector<uint8_t> dropped(triangles->size(), 0);
    int64_t count = 0;
    for (const auto& [key, windings] : by_corners) {
        const size_t pairs = std::min(windings.even.size(), windings.odd.size());
        if (pairs == 0) continue;
        const ConvertedTriangle& t = (*triangles)[windings.even[0]];
        const int32_t group = static_cast<int32_t>(windings.even.size() + windings.odd.size());
        if (uses[t.a] != group && uses[t.b] != group && uses[t.c] != group) continue;
        for (size_t k = 0; k < pairs; ++k) {
            dropped[windings.even[k]] = 1;
            dropped[windings.odd[k]] = 1;
            count += 2;
        }
    }
    if (count == 0) return 0;
    size_t kept = 0;
    for (size_t i = 0; i < triangles->size(); ++i) {
        if (!dropped[i]) (*triangles)[kept++] = (*triangles)[i];
    }
    triangles->resize(kept);
    return count;
}

namespace {

// Rounds one mesh to integers: vertices that round to the same point become
// one, triangles that collapse are dropped and counted (and, after
// simplification, folded pairs too), and only vertices that a kept triangle
// uses are written.
ConvertedObject round_mesh(const SourceMesh& mesh, bool drop_folds, FitReport* report) {
    ConvertedObject object;
    object.name = mesh.name;
    const size_t vertex_count = mesh.positions.size() / 3;
    std::vector<ConvertedVertex> points;
    std::vector<int32_t> point_of_vertex(vertex_count);
    std::unordered_map<uint64_t, int32_t> index_of_point;
    for (size_t i = 0; i < vertex_count; ++i) {
        const ConvertedVertex rounded = {round_coordinate(mesh.positions[i * 3]),
                                         round_coordinate(mesh.positions[i * 3 + 1]),
                                         round_coordinate(mesh.positions[i * 3 + 2])};
        const auto [where, inserted] =
            index_of_point.try_emplace(vertex_key(rounded), static_cast<int32_t>(points.size()));
        if (inserted) points.push_back(rounded);
        point_of_vertex[i] = where->second;
    }

    std::vector<ConvertedTriangle> triangles;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const int32_t a = point_of_vertex[mesh.indices[t]], b = point_of_vertex[mesh.indices[t + 1]],
                      c = point_of_vertex[mesh.indices[t + 2]];
        if (collapsed(points[a], points[b], points[c])) {
            ++report->collapsed_triangles;
            continue;
        }
        triangles.push_back({a, b, c});
    }
    if (drop_folds) report->folded_triangles += drop_folded_pairs(&triangles, points.size());

    std::vector<int32_t> output_index(points.size(), -1);
    auto output = [&](int32_t p) {
        if (output_index[p] < 0) {
            output_index[p] = static_cast<int32_t>(object.vertices.size());
            object.vertices.push_back(points[p]);
        }
        return output_index[p];
    };
    for (const ConvertedTriangle& t : triangles) {
        const int32_t a = output(t.a), b = output(t.b), c = output(t.c);
        object.triangles.push_back({a, b, c});
    }
    return object;
}

void round_model(const SourceModel& model, bool drop_folds, std::vector<ConvertedObject>* objects, FitReport* report) {
    objects->clear();
    report->collapsed_triangles = 0;
    report->folded_triangles = 0;
    report->vertex_count = 0;
    report->triangle_count = 0;
    for (const SourceMesh& mesh : model.meshes) {
        if (mesh.indices.empty()) continue;
        ConvertedObject object = round_mesh(mesh, drop_folds, report);
        if (object.triangles.empty()) continue;
        report->vertex_count += static_cast<int64_t>(object.vertices.size());
        report->triangle_count += static_cast<int64_t>(object.triangles.size());
        objects->push_back(std::move(object));
    }
}

bool fits(const FitReport& report, const FitLimits& limits) {
    return report.vertex_count <= limits.max_vertices && report.triangle_count <= limits.max_triangles;
}

// Splits a triangle budget over the meshes in proportion to their sizes
// (largest remainders get the leftover), so every part of a scene is
// simplified alike.
std::vector<int64_t> share_triangles(const std::vector<int64_t>& sizes, int64_t budget) {
    int64_t total = 0;
    for (int64_t size : sizes) total += size;
    std::vector<int64_t> shares(sizes);
    if (total <= budget) return shares;
    std::vector<std::pair<int64_t, size_t>> remainders;
    int64_t given = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        // budget <= 15000 and a size below 2^32, so the product fits.
        const int64_t scaled = budget * sizes[i];
        shares[i] = scaled / total;
        given += shares[i];
        remainders.push_back({scaled % total, i});
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& p, const auto& q) { return p.first > q.first; });
    for (size_t k = 0; given < budget && k < remainders.size(); ++k, ++given) ++shares[remainders[k].second];
    return shares;
}

// Drops the vertices that no triangle uses any more.
void compact_vertices(SourceMesh* mesh) {
    const size_t vertex_count = mesh->positions.size() / 3;
    std::vector<unsigned int> remap(vertex_count);
    const size_t used =
        meshopt_optimizeVertexFetchRemap(remap.data(), mesh->indices.data(), mesh->indices.size(), vertex_count);
    meshopt_remapIndexBuffer(mesh->indices.data(), mesh->indices.data(), mesh->indices.size(), remap.data());
    std::vector<float> kept(used * 3);
    meshopt_remapVertexBuffer(kept.data(), mesh->positions.data(), vertex_count, sizeof(float) * 3, remap.data());
    mesh->positions = std::move(kept);
}

double triangle_area_squared(const SourceMesh& mesh, size_t t) {
    const float* p = &mesh.positions[mesh.indices[t] * 3];
    const float* q = &mesh.positions[mesh.indices[t + 1] * 3];
    const float* r = &mesh.positions[mesh.indices[t + 2] * 3];
    const double ux = q[0] - p[0], uy = q[1] - p[1], uz = q[2] - p[2];
    const double wx = r[0] - p[0], wy = r[1] - p[1], wz = r[2] - p[2];
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    return nx * nx + ny * ny + nz * nz;
}

// The largest triangles, in their original order: what is left to show of
// a mesh whose budget is smaller than any simplification reaches.
std::vector<unsigned int> largest_triangles(const SourceMesh& mesh, size_t target_triangles) {
    std::vector<std::pair<double, size_t>> areas;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) areas.push_back({triangle_area_squared(mesh, t), t});
    std::stable_sort(areas.begin(), areas.end(), [](const auto& p, const auto& q) { return p.first > q.first; });
    areas.resize(std::min(areas.size(), target_triangles));
    std::sort(areas.begin(), areas.end(), [](const auto& p, const auto& q) { return p.second < q.second; });
    std::vector<unsigned int> kept;
    for (const auto& [area, t] : areas)
        kept.insert(kept.end(), {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]});
    return kept;
}

// Edge collapses that keep the shape (and with it the outline) as well as
// the budget allows; where the mesh's topology stops them short of the
// budget (many loose parts, non-manifold edges), vertex clustering finishes
// the job; and where even that cannot get there without losing everything
// (a budget of a handful of triangles), the largest triangles stay.
void simplify_mesh(SourceMesh* mesh, int64_t target_triangles) {
    const size_t target_indices = static_cast<size_t>(target_triangles) * 3;
    if (mesh->indices.size() <= target_indices) return;
    if (target_indices == 0) {
        mesh->indices.clear();
        mesh->positions.clear();
        return;
    }
    const size_t vertex_count = mesh->positions.size() / 3;
    std::vector<unsigned int> result(mesh->indices.size());
    // The error bound is relative to the mesh's size; 1 leaves the budget
    // as the only limit.
    size_t count = meshopt_simplify(result.data(), mesh->indices.data(), mesh->indices.size(), mesh->positions.data(),
                                    vertex_count, sizeof(float) * 3, target_indices, 1.0f, 0, nullptr);
    if (count > 0 && count <= target_indices) {
        result.resize(count);
        mesh->indices = std::move(result);
    } else {
        // Short of the budget, go on from where the collapses stopped; a
        // mesh collapsed to nothing starts again from the whole.
        if (count > 0) {
            result.resize(count);
            mesh->indices = std::move(result);
        }
        std::vector<unsigned int> clustered(mesh->indices.size());
        const size_t clustered_count =
            meshopt_simplifySloppy(clustered.data(), mesh->indices.data(), mesh->indices.size(), mesh->positions.data(),
                                   vertex_count, sizeof(float) * 3, target_indices, 1.0f, nullptr);
        if (clustered_count > 0 && clustered_count <= target_indices) {
            clustered.resize(clustered_count);
            mesh->indices = std::move(clustered);
        } else {
            mesh->indices = largest_triangles(*mesh, static_cast<size_t>(target_triangles));
        }
    }
    compact_vertices(mesh);
}

}  // namespace

void fit_model(SourceModel* model, const FitLimits& limits, std::vector<ConvertedObject>* objects, FitReport* report,
               ProgressLine* progress) {
    *report = FitReport{};
    const bool over = model->vertex_count > limits.max_vertices || model->triangle_count > limits.max_triangles;
    if (!over) {
        round_model(*model, false, objects, report);
        // Rounding only ever joins vertices and drops triangles.
        if (fits(*report, limits)) {
            report->dropped_meshes = static_cast<int64_t>(model->meshes.size() - objects->size());
            return;
        }
    }

    report->simplified = true;
    std::vector<int64_t> sizes;
    for (const SourceMesh& mesh : model->meshes) sizes.push_back(static_cast<int64_t>(mesh.indices.size() / 3));
    int64_t budget = std::min(limits.max_triangles, model->triangle_count);
    // A budget that is cut on every round reaches 0 in a few dozen rounds,
    // where everything is simplified away; each round starts from the last
    // one's result, so only the first is slow.
    while (budget > 0) {
        if (progress != nullptr) {
            char stage[96];
            std::snprintf(stage, sizeof stage, "simplifying to %lld triangles", static_cast<long long>(budget));
            progress_update(progress, stage, -1);
        }
        const std::vector<int64_t> shares = share_triangles(sizes, budget);
        for (size_t i = 0; i < model->meshes.size(); ++i) simplify_mesh(&model->meshes[i], shares[i]);
        round_model(*model, true, objects, report);
        if (fits(*report, limits)) break;
        const double vertex_ratio =
            static_cast<double>(limits.max_vertices) / std::max<int64_t>(report->vertex_count, 1);
        const double triangle_ratio =
            static_cast<double>(limits.max_triangles) / std::max<int64_t>(report->triangle_count, 1);
        const int64_t next = static_cast<int64_t>(budget * std::min({vertex_ratio, triangle_ratio, 1.0}) * 0.97);
        budget = std::min(next, budget - 1);
    }
    if (budget <= 0) {
        objects->clear();
        report->vertex_count = 0;
        report->triangle_count = 0;
    }
    report->dropped_meshes = static_cast<int64_t>(model->meshes.size() - objects->size());
}

// ---------------------------------------------------------------------------
// Names

std::string sanitise_object_name(const std::string& name) {
    std::string clean;
    for (const char ch : name) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        // Bytes up to the blank split the header's tokens or, like Ctrl-Z,
        // end a text-mode read; DEL is no better.
        clean.push_back(byte <= 0x20 || byte == 0x7F ? '_' : ch);
    }
    if (clean.size() > MAX_OBJECT_NAME) {
        size_t cut = MAX_OBJECT_NAME;
        // Never end inside a UTF-8 sequence: back off its continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    if (clean.empty()) clean = "object";
    return clean;
}

void name_objects(std::vector<ConvertedObject>* objects, const std::string& chosen, const std::string& fallback) {
    if (!chosen.empty()) {
        if (objects->size() == 1) {
            (*objects)[0].name = sanitise_object_name(chosen);
            return;
        }
        for (size_t i = 0; i < objects->size(); ++i) {
            const std::string suffix = "_" + std::to_string(i + 1);
            std::string base = sanitise_object_name(chosen);
            base = sanitise_object_name(base.substr(0, MAX_OBJECT_NAME - suffix.size()));
            if (base.size() + suffix.size() > MAX_OBJECT_NAME) base.resize(MAX_OBJECT_NAME - suffix.size());
            (*objects)[i].name = base + suffix;
        }
        return;
    }
    for (ConvertedObject& object : *objects) {
        object.name = sanitise_object_name(object.name.empty() ? fallback : object.name);
    }
}

// ---------------------------------------------------------------------------
// Writing

void write_plg_objects(FILE* out, const std::vector<ConvertedObject>& objects) {
    for (const ConvertedObject& object : objects) {
        std::fprintf(out, "%s %zu %zu\n", object.name.c_str(), object.vertices.size(), object.triangles.size());
        for (const ConvertedVertex& v : object.vertices) std::fprintf(out, "%d %d %d\n", v.x, v.y, v.z);
        // The colour (first token) is read and ignored by the viewer.
        for (const ConvertedTriangle& t : object.triangles) std::fprintf(out, "1 3 %d %d %d\n", t.a, t.b, t.c);
    }
}

bool write_plg_file(const char* path, const std::vector<ConvertedObject>& objects, std::string* error) {
    std::string temporary = std::string(path) + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain create would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    FILE* out = fdopen(descriptor, "w");
    if (out == nullptr) {
        *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        close(descriptor);
        unlink(temporary.c_str());
        return false;
    }
    write_plg_objects(out, objects);
    const bool written = std::ferror(out) == 0;
    const int saved_errno = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        *error = std::string("cannot write ") + path + ": " + std::strerror(written ? errno : saved_errno);
        unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The viewer's facing test

int64_t count_facing_overflow_risks(const std::vector<ConvertedObject>& objects, int32_t extent, int32_t* safe_extent) {
    // The viewer stands on a sphere of radius d = 3/2 extent; the facing
    // value (V - G) . N over that sphere reaches d |N| + |G . N|.
    const double distance = (static_cast<double>(extent) * 3) / 2;
    const double limit = 2147483647.0;
    double worst = 0;
    int64_t risks = 0;
    for (const ConvertedObject& object : objects) {
        for (const ConvertedTriangle& t : object.triangles) {
            // Model axes: x = file x, y = -file z, z = file y.
            auto model = [&](int32_t i) {
                const ConvertedVertex& v = object.vertices[static_cast<size_t>(i)];
                return std::array<double, 3>{static_cast<double>(v.x), -static_cast<double>(v.z),
                                             static_cast<double>(v.y)};
            };
            const auto p = model(t.a), q = model(t.b), r = model(t.c);
            const double ux = r[0] - p[0], uy = r[1] - p[1], uz = r[2] - p[2];
            const double wx = r[0] - q[0], wy = r[1] - q[1], wz = r[2] - q[2];
            const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
            const double gx = (p[0] + q[0] + r[0]) / 3, gy = (p[1] + q[1] + r[1]) / 3, gz = (p[2] + q[2] + r[2]) / 3;
            const double reach =
                distance * std::sqrt(nx * nx + ny * ny + nz * nz) + std::fabs(gx * nx + gy * ny + gz * nz);
            worst = std::max(worst, reach);
            if (reach > limit) ++risks;
        }
    }
    // Normals grow with the square of the size and the distances with the
    // size, so the reach grows with its cube; 1% off covers the rounding.
    *safe_extent = extent;
    if (worst > limit) {
        *safe_extent = static_cast<int32_t>(std::floor(extent * std::cbrt(limit / worst) * 0.99));
    }
    return risks;
}

// ---------------------------------------------------------------------------
// Progress

void progress_update(ProgressLine* progress, const char* stage, int percent) {
    if (!progress->enabled) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress->start).count();
    const bool new_stage = progress->stage != stage;
    if (!new_stage && percent == progress->percent) return;
    if (elapsed < 1.0) {
        progress->stage = stage;
        progress->percent = percent;
        return;
    }
    if (progress->terminal) {
        if (percent >= 0) {
            std::fprintf(stderr, "\rglint convert: %s... %d%%\033[K", stage, percent);
        } else {
            std::fprintf(stderr, "\rglint convert: %s...\033[K", stage);
        }
        std::fflush(stderr);
        progress->shown = true;
    } else if (new_stage || !progress->shown) {
        // Not a terminal: one line per stage, no percentages, so a log
        // stays readable.
        std::fprintf(stderr, "glint convert: %s...\n", stage);
    }
    progress->shown = true;
    progress->stage = stage;
    progress->percent = percent;
}

void progress_finish(ProgressLine* progress) {
    if (progress->shown && progress->terminal) std::fputc('\n', stderr);
    progress->shown = false;
}
