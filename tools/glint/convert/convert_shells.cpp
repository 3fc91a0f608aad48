#include "tools/glint/convert/convert_shells.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

// Triangles as vertex indices in the viewer's winding, and the positions
// they index, x y z per vertex, in a right-handed frame (the file's or the
// viewer's model axes: one is a rotation of the other).
struct TriangleSoup {
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<double> positions;
};

struct Shell {
    std::vector<size_t> triangles;
    bool closed = true;
    double volume = 0;  // six times the enclosed volume, signed by the winding
    double size = 0;    // the largest coordinate span, for telling a volume from rounding
};

size_t find_root(std::vector<size_t>* parent, size_t i) {
    while ((*parent)[i] != i) {
        (*parent)[i] = (*parent)[(*parent)[i]];
        i = (*parent)[i];
    }
    return i;
}

std::vector<Shell> find_shells(const TriangleSoup& soup) {
    const size_t count = soup.triangles.size();
    std::vector<size_t> parent(count);
    std::iota(parent.begin(), parent.end(), size_t{0});
    // Per undirected edge: how often it runs each way, and one triangle on it.
    struct EdgeUse {
        uint32_t forward = 0, backward = 0;
        size_t triangle = 0;
    };
    std::unordered_map<uint64_t, EdgeUse> edges;
    edges.reserve(count * 3 / 2 + 1);
    for (size_t t = 0; t < count; ++t) {
        const auto& v = soup.triangles[t];
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = v[static_cast<size_t>(k)], to = v[static_cast<size_t>((k + 1) % 3)];
            const uint64_t key = uint64_t{std::min(from, to)} << 32 | std::max(from, to);
            auto [entry, added] = edges.try_emplace(key);
            EdgeUse& use = entry->second;
            if (added) {
                use.triangle = t;
            } else {
                const size_t a = find_root(&parent, use.triangle), b = find_root(&parent, t);
                if (a != b) parent[b] = a;
            }
            (from < to ? use.forward : use.backward) += 1;
        }
    }
    std::vector<size_t> shell_of(count, SIZE_MAX);
    std::vector<Shell> shells;
    for (size_t t = 0; t < count; ++t) {
        const size_t root = find_root(&parent, t);
        if (shell_of[root] == SIZE_MAX) {
            shell_of[root] = shells.size();
            shells.emplace_back();
        }
        shells[shell_of[root]].triangles.push_back(t);
    }
    for (const auto& [key, use] : edges) {
        if (use.forward != 1 || use.backward != 1) shells[shell_of[find_root(&parent, use.triangle)]].closed = false;
    }
    for (Shell& shell : shells) {
        if (!shell.closed) continue;
        // Measured from a point of the shell itself, which keeps the sum
        // exact enough far from the origin.
        const double* origin = &soup.positions[static_cast<size_t>(soup.triangles[shell.triangles[0]][0]) * 3];
        double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (const size_t t : shell.triangles) {
            double p[3][3];
            for (int c = 0; c < 3; ++c) {
                const double* q = &soup.positions[static_cast<size_t>(soup.triangles[t][static_cast<size_t>(c)]) * 3];
                for (int k = 0; k < 3; ++k) {
                    p[c][k] = q[k] - origin[k];
                    low[k] = std::min(low[k], p[c][k]);
                    high[k] = std::max(high[k], p[c][k]);
                }
            }
            shell.volume += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                            p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                            p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
        }
        for (int k = 0; k < 3; ++k) shell.size = std::max(shell.size, high[k] - low[k]);
    }
    return shells;
}

// The viewer's winding runs clockwise seen from outside, so a shell that
// faces outward encloses a negative volume by it. One that is flat (back
// to back, say) encloses none worth the name and has no inside.
bool faces_inward(const Shell& shell) {
    return shell.closed && shell.volume > 1e-9 * shell.size * shell.size * shell.size;
}

}  // namespace

int64_t turn_shells_outward(SourceModel* model) {
    int64_t turned = 0;
    for (SourceMesh& mesh : model->meshes) {
        TriangleSoup soup;
        soup.positions.assign(mesh.positions.begin(), mesh.positions.end());
        soup.triangles.resize(mesh.indices.size() / 3);
        for (size_t t = 0; t < soup.triangles.size(); ++t) {
            soup.triangles[t] = {mesh.indices[t * 3], mesh.indices[t * 3 + 1], mesh.indices[t * 3 + 2]};
        }
        for (const Shell& shell : find_shells(soup)) {
            if (!faces_inward(shell)) continue;
            for (const size_t t : shell.triangles) std::swap(mesh.indices[t * 3 + 1], mesh.indices[t * 3 + 2]);
            ++turned;
        }
    }
    return turned;
}

const InwardShells& find_inward_shells(const Mesh& mesh) {
    static InwardShells found;
    TriangleSoup soup;
    soup.positions.reserve(static_cast<size_t>(mesh.vertex_count) * 3);
    for (int32_t i = 0; i < mesh.vertex_count; ++i) {
        soup.positions.insert(soup.positions.end(),
                              {static_cast<double>(mesh.vertices[i].x), static_cast<double>(mesh.vertices[i].y),
                               static_cast<double>(mesh.vertices[i].z)});
    }
    for (int32_t t = 0; t < mesh.triangle_count; ++t) {
        const Triangle& triangle = mesh.triangles[t];
        soup.triangles.push_back({static_cast<uint32_t>(triangle.first), static_cast<uint32_t>(triangle.second),
                                  static_cast<uint32_t>(triangle.third)});
    }
    found.count = 0;
    for (const Shell& shell : find_shells(soup)) {
        if (faces_inward(shell)) found.first_triangles[found.count++] = static_cast<int64_t>(shell.triangles[0]);
    }
    return found;
}
