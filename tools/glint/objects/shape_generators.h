// Primitive objects for glint shape: cube, sphere, torus, torus knot, vase.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A polygon mesh in the viewer's model space (x right, z up), before scaling
// to integers. Polygons are listed counter-clockwise as seen from outside
// the solid, the usual convention; the writer turns them round for the
// viewer's back-face test.
struct ShapeMesh {
    std::vector<std::array<double, 3>> points;
    struct Polygon {
        int32_t count;  // 3 or 4
        std::array<int32_t, 4> index;
    };
    std::vector<Polygon> polygons;

    // Triangles the viewer's reader makes of the polygons (a quad is two).
    int32_t triangle_count() const;
};

struct ShapeKind {
    const char* name;
    const char* summary;
    int32_t default_triangles;
    int32_t minimum_triangles;
    // Fills mesh with at most `triangles` triangles (never fewer than the
    // kind's minimum), centred on the origin, about unit size.
    void (*build)(int32_t triangles, ShapeMesh* mesh);
};

// The kinds glint shape knows, in the order its help lists them.
const std::vector<ShapeKind>& shape_kinds();
const ShapeKind* find_shape_kind(const char* name);

// Integer PLG coordinates: the mesh is centred on its bounding box and
// scaled so that its largest coordinate magnitude is `extent`, then moved by
// `offset` (in the file's axes).
struct PlgObject {
    std::string name;
    std::vector<std::array<int32_t, 3>> file_points;  // file x, y, z
    std::vector<ShapeMesh::Polygon> polygons;         // in the viewer's winding
};

PlgObject to_plg_object(const ShapeMesh& mesh, const std::string& name, int32_t extent,
                        const std::array<int32_t, 3>& offset);

// The object as PLG text: header, vertex lines, polygon lines.
std::string format_plg(const PlgObject& object);
