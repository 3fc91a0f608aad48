// Bringing a read model into the viewer's integer units and store: centre
// and scale, round, and simplify until it fits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/mesh.h"
#include "tools/glint/cli/progress_line.h"
#include "tools/glint/convert/convert_import.h"

// Centres the model's bounding box on the origin and scales it uniformly so
// that its largest coordinate magnitude is extent. False when the model has
// no size (all its points coincide).
bool normalise_model(SourceModel* model, int32_t extent);

struct ConvertedVertex {
    int32_t x, y, z;  // file axes
};
struct ConvertedTriangle {
    int32_t a, b, c;  // 0-based within the object, in the viewer's winding
};
struct ConvertedObject {
    std::string name;
    std::vector<ConvertedVertex> vertices;
    std::vector<ConvertedTriangle> triangles;
};

struct FitLimits {
    int64_t max_vertices = MAX_VERTICES;
    int64_t max_triangles = MAX_TRIANGLES;
};

struct FitReport {
    bool simplified = false;
    int64_t collapsed_triangles = 0;  // dropped after rounding to integers
    int64_t folded_triangles = 0;     // slivers folded back by simplification, dropped
    int64_t dropped_meshes = 0;       // simplified away entirely
    int64_t vertex_count = 0;
    int64_t triangle_count = 0;
};

// Rounds the normalised model to integers (joining vertices that round to
// the same point, dropping triangles that collapse to a line or a point)
// and, when it is over the limits, simplifies it until the totals fit.
// Objects that end up empty are left out. Names are copied from the meshes.
void fit_model(SourceModel* model, const FitLimits& limits, std::vector<ConvertedObject>* objects, FitReport* report,
               ProgressLine* progress);

// The model as fit_model left it (simplified or not), centred and scaled
// to another extent and rounded as fit_model would have rounded it there,
// without simplifying again. False when the result is empty or, rounded
// afresh, no longer fits the limits.
bool refit_model(const SourceModel& fitted, bool simplified, int32_t extent, const FitLimits& limits,
                 std::vector<ConvertedObject>* objects, FitReport* report);

// Drops pairs of triangles over the same three points wound opposite ways
// where one of the points belongs to no other triangle: slivers that
// simplification folded back. Returns how many triangles went.
int64_t drop_folded_pairs(std::vector<ConvertedTriangle>* triangles, size_t point_count);
