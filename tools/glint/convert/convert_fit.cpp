#include "tools/glint/convert/convert_fit.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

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

bool refit_model(const SourceModel& fitted, bool simplified, int32_t extent, const FitLimits& limits,
                 std::vector<ConvertedObject>* objects, FitReport* report) {
    SourceModel model = fitted;
    if (!normalise_model(&model, extent)) return false;
    *report = FitReport{};
    // After simplification fit_model drops folded slivers as it rounds;
    // they would come back if this did not.
    round_model(model, simplified, objects, report);
    report->simplified = simplified;
    report->dropped_meshes = static_cast<int64_t>(model.meshes.size() - objects->size());
    return !objects->empty() && fits(*report, limits);
}
