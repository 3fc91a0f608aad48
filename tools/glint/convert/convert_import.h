// Reading a model of a common format through assimp into the viewer's
// file axes: every placed mesh, triangulated, wound as the viewer draws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/glint/cli/progress_line.h"
#include "tools/glint/convert/convert_gltf_graph.h"

// The axis of the source model that points up. assimp hands most formats
// over with +y up (OBJ, glTF, PLY and OFF by convention); STL and 3DS files
// from CAD and printing tools are usually +z up.
enum class UpAxis { plus_x, minus_x, plus_y, minus_y, plus_z, minus_z };

// "x", "y", "z", "+x", ..., "-z".
bool parse_up_axis(const char* text, UpAxis* axis);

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
    // Every file the importer opened, the model first: each is an input
    // that the output must not overwrite.
    std::vector<std::string> opened_files;
};

// Told of every file the importer opens, as it opens it, with its size.
using FileOpened = void (*)(const std::string& path, uint64_t size);

// Told of the bytes the importer has read in all, whenever that grows: each
// file (the model too) counted as far as it has been read into.
using BytesRead = void (*)(uint64_t total);

// The most a scene may place over all its node instances: far beyond any
// real scene (and beyond what fits the import's memory by default); only a
// broken or hostile file goes past. The node limits are the graph check's.
constexpr int64_t MAX_PLACED_TRIANGLES = 100000000;
constexpr int64_t MAX_PLACED_VERTICES = 100000000;

// Reads every mesh that the scene's nodes place, with the node transforms
// applied. On failure returns false with the reason in *error (unreadable,
// no meshes, no triangles, a scene graph beyond all measure). The importer
// opens only regular files of at most max_file_bytes: the model and files
// inside its folder.
//
// This runs the importer library in the calling process, where a damaged
// file can crash it, hang it or exhaust memory; the command reads models
// through load_model_fenced (convert_fence.h), which runs this in a child.
bool load_model(const char* path, UpAxis up, SourceModel* model, std::string* error, ProgressLine* progress,
                uint64_t max_file_bytes = UINT64_MAX, FileOpened opened = nullptr, BytesRead read = nullptr);

// Whether path names a PLG file (by its suffix, in any case): such a file is
// read by load_plg_model, since the importer reads no PLG.
bool is_plg_path(const char* path);

// A PLG file read with the viewer's own reader as one mesh (its triangles
// already in the viewer's winding), turned so that its `up` axis is up as
// load_model turns a model whose file axes are PLG's, so +y keeps it as it
// is; identical positions joined. The reader allocates nothing and cannot
// crash on any file, so this runs in the calling process. On failure
// returns false with a message naming the file (and the line, for the
// reader's faults, as glint check gives it) in *error.
bool load_plg_model(const char* path, UpAxis up, SourceModel* model, std::string* error);
