#include "tools/glint/objects/shape_generators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace {

using Point = std::array<double, 3>;

constexpr double PI = 3.14159265358979323846;

Point add(const Point& a, const Point& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point sub(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point scale(const Point& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Point normalised(const Point& a) {
    const double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return length > 0 ? scale(a, 1.0 / length) : a;
}

void add_triangle(ShapeMesh* mesh, int32_t a, int32_t b, int32_t c) { mesh->polygons.push_back({3, {a, b, c, 0}}); }

// A quad a b c d (counter-clockwise from outside) as two triangles a b c and
// a c d: the same split the reader makes of a four-point polygon.
void add_quad_as_triangles(ShapeMesh* mesh, int32_t a, int32_t b, int32_t c, int32_t d) {
    add_triangle(mesh, a, b, c);
    add_triangle(mesh, a, c, d);
}

// A surface given on a grid that wraps in both directions, such as a torus
// or a tube. point(i, j) must be such that the cross product of the
// direction of growing i and of growing j points out of the solid.
void build_wrapped_grid(int32_t count_i, int32_t count_j, const std::function<Point(int32_t, int32_t)>& point,
                        ShapeMesh* mesh) {
    const int32_t first = static_cast<int32_t>(mesh->points.size());
    for (int32_t j = 0; j < count_j; ++j) {
        for (int32_t i = 0; i < count_i; ++i) mesh->points.push_back(point(i, j));
    }
    auto index = [&](int32_t i, int32_t j) { return first + (j % count_j) * count_i + (i % count_i); };
    for (int32_t j = 0; j < count_j; ++j) {
        for (int32_t i = 0; i < count_i; ++i) {
            add_quad_as_triangles(mesh, index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1));
        }
    }
}

// A surface of revolution about the z axis. The profile is a list of
// (radius, height) points; going along it must keep the solid on the left
// when the profile is drawn with radius to the right and height up (so a
// profile that climbs an outer wall faces outward). A profile point of
// radius 0 at either end is a pole: one vertex, closed by a fan.
void build_lathe(const std::vector<std::array<double, 2>>& profile, int32_t segments, bool closed_loop,
                 ShapeMesh* mesh) {
    const int32_t count = static_cast<int32_t>(profile.size());
    std::vector<int32_t> ring_start(count);
    std::vector<bool> pole(count, false);
    for (int32_t k = 0; k < count; ++k) {
        ring_start[k] = static_cast<int32_t>(mesh->points.size());
        const double radius = profile[k][0];
        const double height = profile[k][1];
        pole[k] = !closed_loop && (k == 0 || k == count - 1) && radius == 0.0;
        if (pole[k]) {
            mesh->points.push_back({0.0, 0.0, height});
            continue;
        }
        for (int32_t s = 0; s < segments; ++s) {
            const double angle = 2.0 * PI * s / segments;
            mesh->points.push_back({radius * std::cos(angle), radius * std::sin(angle), height});
        }
    }
    auto vertex = [&](int32_t k, int32_t s) {
        k %= count;
        return pole[k] ? ring_start[k] : ring_start[k] + s % segments;
    };
    const int32_t bands = closed_loop ? count : count - 1;
    for (int32_t k = 0; k < bands; ++k) {
        for (int32_t s = 0; s < segments; ++s) {
            // Around the axis first, then along the profile: outward.
            const int32_t a = vertex(k, s), b = vertex(k, s + 1), c = vertex(k + 1, s + 1), d = vertex(k + 1, s);
            if (pole[k]) {
                add_triangle(mesh, a, c, d);
            } else if (pole[(k + 1) % count]) {
                add_triangle(mesh, a, b, c);
            } else {
                add_quad_as_triangles(mesh, a, b, c, d);
            }
        }
    }
}

// Cube: each face a k x k grid of quads, written as four-point polygons.
// Vertices along edges and corners are shared, so the vertex normals there
// blend the faces and the reflection rolls over the edges.
void build_cube(int32_t triangles, ShapeMesh* mesh) {
    int32_t k = std::max(1, static_cast<int32_t>(std::sqrt(triangles / 12.0)));
    while (12 * k * k > triangles && k > 1) --k;
    std::map<std::array<int32_t, 3>, int32_t> lattice_index;
    auto vertex = [&](const std::array<int32_t, 3>& lattice) {
        auto found = lattice_index.find(lattice);
        if (found != lattice_index.end()) return found->second;
        const int32_t index = static_cast<int32_t>(mesh->points.size());
        mesh->points.push_back({2.0 * lattice[0] / k - 1.0, 2.0 * lattice[1] / k - 1.0, 2.0 * lattice[2] / k - 1.0});
        lattice_index.emplace(lattice, index);
        return index;
    };
    // Per face: the axis of its normal, the side, and two in-plane axes
    // whose cross product is the outward normal.
    struct Face {
        int normal_axis, side, axis1, axis2;
    };
    constexpr Face FACES[6] = {{0, 1, 1, 2}, {0, 0, 2, 1}, {1, 1, 2, 0}, {1, 0, 0, 2}, {2, 1, 0, 1}, {2, 0, 1, 0}};
    for (const Face& face : FACES) {
        for (int32_t a = 0; a < k; ++a) {
            for (int32_t b = 0; b < k; ++b) {
                auto corner = [&](int32_t da, int32_t db) {
                    std::array<int32_t, 3> lattice{};
                    lattice[face.normal_axis] = face.side * k;
                    lattice[face.axis1] = a + da;
                    lattice[face.axis2] = b + db;
                    return vertex(lattice);
                };
                mesh->polygons.push_back({4, {corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)}});
            }
        }
    }
}

// Latitude rings between two poles: 2 * segments * (rings - 1) triangles
// with twice as many segments as rings.
void build_uv_sphere(int32_t triangles, ShapeMesh* mesh) {
    int32_t rings = 2;
    while (4 * (rings + 1) * rings <= triangles) ++rings;
    const int32_t segments = std::max(3, std::min(2 * rings, triangles / (2 * (rings - 1))));
    std::vector<std::array<double, 2>> profile;
    for (int32_t k = 0; k <= rings; ++k) {
        const double polar = PI * k / rings;  // from the south pole up
        profile.push_back({k == 0 || k == rings ? 0.0 : std::sin(polar), -std::cos(polar)});
    }
    build_lathe(profile, segments, false, mesh);
}

// Splits a budget of triangles over a wrapped grid of around x along cells
// (two triangles per cell) with along about `ratio` times around.
void wrapped_grid_size(int32_t triangles, double ratio, int32_t* around, int32_t* along) {
    const int32_t cells = triangles / 2;
    *around = std::max(3, static_cast<int32_t>(std::lround(std::sqrt(cells / ratio))));
    *along = std::max(3, cells / *around);
    while (*around * *along > cells && *around > 3) --*around;
}

// Ring radius 0.7, tube radius 0.3 (outer radius 1); at the initial view
// the 15000-triangle torus then covers about 96000 pixels of the frame. The
// segments around the ring and around the tube are in the ratio 4 : 3, which
// splits 15000 triangles exactly into 100 x 75 cells.
void build_torus(int32_t triangles, ShapeMesh* mesh) {
    int32_t tube = 0, ring = 0;
    wrapped_grid_size(triangles, 4.0 / 3.0, &tube, &ring);
    constexpr double RING_RADIUS = 0.7, TUBE_RADIUS = 0.3;
    std::vector<std::array<double, 2>> profile;
    for (int32_t k = 0; k < tube; ++k) {
        const double angle = 2.0 * PI * k / tube;  // from the outer equator upward
        profile.push_back({RING_RADIUS + TUBE_RADIUS * std::cos(angle), TUBE_RADIUS * std::sin(angle)});
    }
    build_lathe(profile, ring, true, mesh);
}

// The (2, 3) torus knot (a trefoil) as a tube. The tube's frame is the
// curve's Frenet frame, which repeats after one turn, so the tube closes
// without a twist at the seam.
void build_torus_knot(int32_t triangles, ShapeMesh* mesh) {
    int32_t around = 0, along = 0;
    wrapped_grid_size(triangles, 5.0, &around, &along);
    auto curve = [](double t) -> Point {
        const double r = 2.0 + std::cos(3.0 * t);
        return {r * std::cos(2.0 * t), r * std::sin(2.0 * t), std::sin(3.0 * t)};
    };
    constexpr double TUBE_RADIUS = 0.42;
    auto point = [&](int32_t i, int32_t j) -> Point {
        const double t = 2.0 * PI * j / along;
        const double h = 1e-4;
        const Point centre = curve(t);
        const Point tangent = normalised(sub(curve(t + h), curve(t - h)));
        const Point bend = sub(add(curve(t + h), curve(t - h)), scale(centre, 2.0));
        const Point normal =
            normalised(sub(bend, scale(tangent, bend[0] * tangent[0] + bend[1] * tangent[1] + bend[2] * tangent[2])));
        const Point binormal = cross(tangent, normal);
        const double angle = 2.0 * PI * i / around;
        // Around the tube is i, along the curve is j: at angle 0, d/di is the
        // binormal and d/dj the tangent, and binormal x tangent = normal,
        // which points out of the tube.
        return add(centre,
                   add(scale(normal, TUBE_RADIUS * std::cos(angle)), scale(binormal, TUBE_RADIUS * std::sin(angle))));
    };
    build_wrapped_grid(around, along, point, mesh);
}

// Catmull-Rom through the vase's outline: radius at a height from 0 to 1.
double vase_radius(double height) {
    static constexpr double KNOTS[][2] = {{0.00, 0.30}, {0.12, 0.46}, {0.32, 0.56}, {0.55, 0.42},
                                          {0.75, 0.24}, {0.88, 0.23}, {1.00, 0.33}};
    constexpr int32_t COUNT = sizeof(KNOTS) / sizeof(KNOTS[0]);
    int32_t k = 0;
    while (k < COUNT - 2 && height > KNOTS[k + 1][0]) ++k;
    const double t = (height - KNOTS[k][0]) / (KNOTS[k + 1][0] - KNOTS[k][0]);
    const double p0 = KNOTS[std::max(0, k - 1)][1], p1 = KNOTS[k][1], p2 = KNOTS[k + 1][1];
    const double p3 = KNOTS[std::min(COUNT - 1, k + 2)][1];
    return 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                  (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

// A vase with a wall of some thickness, lathed from one profile: the
// bottom from the centre out, up the outer wall, over the lip, down the
// inner wall and across the inner floor to the centre. It is a closed
// solid, so looking into its mouth shows the inside of the wall.
void build_vase(int32_t triangles, ShapeMesh* mesh) {
    constexpr double HEIGHT = 1.6, WALL = 0.035, FLOOR = 0.08;
    int32_t wall_points = std::max(3, static_cast<int32_t>(std::sqrt(triangles / 7.0)));
    std::vector<std::array<double, 2>> profile;
    for (;;) {
        profile.clear();
        profile.push_back({0.0, 0.0});
        profile.push_back({vase_radius(0.0) * 0.5, 0.0});
        for (int32_t k = 0; k < wall_points; ++k) {
            const double h = static_cast<double>(k) / (wall_points - 1);
            profile.push_back({vase_radius(h), h * HEIGHT});
        }
        for (int32_t k = wall_points - 1; k >= 0; --k) {
            const double h = static_cast<double>(k) / (wall_points - 1);
            const double z = h * HEIGHT;
            if (z <= FLOOR) break;
            profile.push_back({vase_radius(h) - WALL, z});
        }
        profile.push_back({(vase_radius(FLOOR / HEIGHT) - WALL) * 0.5, FLOOR});
        profile.push_back({0.0, FLOOR});
        const int32_t rings = static_cast<int32_t>(profile.size()) - 2;
        if (2 * 3 * rings <= triangles || wall_points == 3) break;
        --wall_points;
    }
    const int32_t rings = static_cast<int32_t>(profile.size()) - 2;
    const int32_t segments = std::max(3, triangles / (2 * rings));
    build_lathe(profile, segments, false, mesh);
}

}  // namespace

int32_t ShapeMesh::triangle_count() const {
    int32_t count = 0;
    for (const Polygon& polygon : polygons) count += polygon.count == 4 ? 2 : 1;
    return count;
}

const std::vector<ShapeKind>& shape_kinds() {
    static const std::vector<ShapeKind> KINDS = {
        {"cube", "a cube of four-point polygons, each face cut into k x k", 12, 12, build_cube},
        {"uv-sphere", "a sphere of latitude rings between two poles", 2400, 8, build_uv_sphere},
        {"torus", "a ring of round section", 2400, 18, build_torus},
        {"torus-knot", "a tube along the (2, 3) torus knot (a trefoil)", 6000, 90, build_torus_knot},
        {"vase", "a lathed vase with a wall, open at the top", 4000, 96, build_vase},
    };
    return KINDS;
}

const ShapeKind* find_shape_kind(const char* name) {
    // "sphere" is what one asks for first (and the sample's name).
    if (std::strcmp(name, "sphere") == 0) name = "uv-sphere";
    for (const ShapeKind& kind : shape_kinds()) {
        if (std::strcmp(kind.name, name) == 0) return &kind;
    }
    return nullptr;
}

PlgObject to_plg_object(const ShapeMesh& mesh, const std::string& name, int32_t extent,
                        const std::array<int32_t, 3>& offset) {
    Point low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    for (const Point& p : mesh.points) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
    const Point centre = scale(add(low, high), 0.5);
    double largest = 0;
    for (int axis = 0; axis < 3; ++axis) largest = std::max(largest, (high[axis] - low[axis]) * 0.5);
    const double factor = largest > 0 ? extent / largest : 0.0;

    PlgObject object;
    object.name = name;
    for (const Point& p : mesh.points) {
        const Point model = scale(sub(p, centre), factor);
        // The reader takes model x = file x, model y = -file z and
        // model z = file y; this is its inverse.
        object.file_points.push_back({static_cast<int32_t>(std::lround(model[0])) + offset[0],
                                      static_cast<int32_t>(std::lround(model[2])) + offset[1],
                                      static_cast<int32_t>(std::lround(-model[1])) + offset[2]});
    }
    // The viewer draws a triangle when its normal (R - P) x (R - Q) points
    // away from the eye, that is when P Q R runs clockwise seen from outside
    // (the axis change above is a rotation, so it keeps the winding). The
    // mesh lists polygons counter-clockwise, so each is turned round; a quad
    // a b c d becomes a d c b, which the reader splits into a d c and a c b.
    for (const ShapeMesh::Polygon& polygon : mesh.polygons) {
        ShapeMesh::Polygon turned = polygon;
        if (polygon.count == 3) {
            turned.index = {polygon.index[0], polygon.index[2], polygon.index[1], 0};
        } else {
            turned.index = {polygon.index[0], polygon.index[3], polygon.index[2], polygon.index[1]};
        }
        object.polygons.push_back(turned);
    }
    return object;
}

std::string format_plg(const PlgObject& object) {
    std::string text;
    text.reserve(object.file_points.size() * 20 + object.polygons.size() * 24 + 64);
    char line[128];
    std::snprintf(line, sizeof line, "%s %zu %zu\n", object.name.c_str(), object.file_points.size(),
                  object.polygons.size());
    text += line;
    for (const auto& p : object.file_points) {
        std::snprintf(line, sizeof line, "%d %d %d\n", p[0], p[1], p[2]);
        text += line;
    }
    // The first token of a polygon line is its colour; the viewer ignores it.
    for (const ShapeMesh::Polygon& polygon : object.polygons) {
        if (polygon.count == 3) {
            std::snprintf(line, sizeof line, "1 3 %d %d %d\n", polygon.index[0], polygon.index[1], polygon.index[2]);
        } else {
            std::snprintf(line, sizeof line, "1 4 %d %d %d %d\n", polygon.index[0], polygon.index[1], polygon.index[2],
                          polygon.index[3]);
        }
        text += line;
    }
    return text;
}
