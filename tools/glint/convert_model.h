// The steps of glint convert: read a model of a common format through
// assimp, bring it into the viewer's space and integer units, simplify it
// until it fits the viewer's store, and write it as PLG objects.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The axis of the source model that points up. assimp hands most formats
// over with +y up (OBJ, glTF, PLY and OFF by convention); STL and 3DS files
// from CAD and printing tools are usually +z up.
enum class UpAxis { plus_x, minus_x, plus_y, minus_y, plus_z, minus_z };

// "x", "y", "z", "+x", ..., "-z".
bool parse_up_axis(const char* text, UpAxis* axis);

// A progress line on stderr that only appears once the work has taken more
// than a second: rewritten in place on a terminal, one line per stage
// otherwise.
struct ProgressLine {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool enabled = true;
    bool shown = false;
    bool terminal = false;
    std::string stage;
    int percent = -1;
};
// percent < 0 when the stage has no measure of its own.
void progress_update(ProgressLine* progress, const char* stage, int percent);
// Ends a line that progress_update left open on a terminal.
void progress_finish(ProgressLine* progress);

// One mesh of the source in PLG file axes (file y up, file x towards the
// viewer at the initial view), with every triangle already in the viewer's
// winding and identical positions joined.
struct SourceMesh {
    std::string name;
    std::vector<float> positions;   // x, y, z per vertex
    std::vector<uint32_t> indices;  // three per triangle
};

struct SourceModel {
    std::vector<SourceMesh> meshes;
    int64_t vertex_count = 0;
    int64_t triangle_count = 0;
    // Faces that were not triangles after triangulation (points, lines) or
    // that named a vertex the mesh does not have.
    int64_t skipped_faces = 0;
};

// Reads every mesh that the scene's nodes place, with the node transforms
// applied. On failure returns false with the reason in *error (unreadable,
// no meshes, no triangles).
bool load_model(const char* path, UpAxis up, SourceModel* model, std::string* error, ProgressLine* progress);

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
    int64_t max_vertices = 15000;
    int64_t max_triangles = 15000;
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

// Drops pairs of triangles over the same three points wound opposite ways
// where one of the points belongs to no other triangle: slivers that
// simplification folded back. Returns how many triangles went.
int64_t drop_folded_pairs(std::vector<ConvertedTriangle>* triangles, size_t point_count);

// A name the PLG reader takes as one header token: control characters and
// white space become '_', at most 99 bytes (cut at a UTF-8 character
// boundary), never empty.
constexpr size_t MAX_OBJECT_NAME = 99;
std::string sanitise_object_name(const std::string& name);

// Names the objects: with a chosen name, that name for a single object and
// NAME_1, NAME_2, ... for several; otherwise each mesh's own name, or the
// fallback (the file's stem) for meshes without one.
void name_objects(std::vector<ConvertedObject>* objects, const std::string& chosen, const std::string& fallback);

// The PLG text of the objects: per object the header "name V P", V vertex
// lines and P lines "1 3 a b c".
void write_plg_objects(FILE* out, const std::vector<ConvertedObject>& objects);

// Writes the objects to path through a temporary file in the same folder,
// so a failed write never leaves a partial file under the final name.
bool write_plg_file(const char* path, const std::vector<ConvertedObject>& objects, std::string* error);

// The viewer decides whether a triangle faces it with a 32-bit dot product
// of its unnormalised face normal and the way to the eye. For very large
// triangles that product can wrap from some view at the initial distance
// (3/2 of the extent). Returns how many triangles are at risk and, in
// *safe_extent, the largest extent at which none would be.
int64_t count_facing_overflow_risks(const std::vector<ConvertedObject>& objects, int32_t extent, int32_t* safe_extent);
