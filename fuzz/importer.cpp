// glint convert's model reading on arbitrary bytes, through the fenced child
// the command uses: the first byte picks the format (the file's extension),
// the rest is the file. The importer library crashing, spinning or swelling
// on an input is an outcome here (the fence reports it as a damaged file),
// not a finding; what runs in this process is ours: the scan of a glTF
// file's node graph, the fence's reading and checking of what the child
// sends, and every step after it (centring, rounding, simplifying, naming,
// PLG text, the facing check).
//
// Checks beyond the sanitizers: a failure always has a reason; after a
// success every mesh's indices name its own vertices, the counts add up,
// and the objects fit the limits with indices inside each object.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "tools/glint/convert/convert_fence.h"
#include "tools/glint/convert/convert_gltf_graph.h"
#include "tools/glint/convert/convert_model.h"

namespace {

const char* const EXTENSIONS[] = {"obj", "stl", "ply", "off", "gltf", "glb"};
constexpr size_t FORMAT_COUNT = sizeof EXTENSIONS / sizeof EXTENSIONS[0];

std::string scratch_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/glint-fuzz-importer-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    scratch_folder = pattern;
    // Each input's file is removed after its run; the folder at the end.
    std::atexit([] { rmdir(scratch_folder.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzz::check;
    if (size < 1) return 0;
    const std::string path = scratch_folder + "/model." + EXTENSIONS[data[0] % FORMAT_COUNT];
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    // Our own scan of a glTF file's node graph runs in the child before
    // the library; here it runs in this process too, where the sanitizers
    // see it.
    std::string scan_error;
    check_gltf_node_graph(path.c_str(), &scan_error);

    // Small limits keep every input quick; the fuzzer's own timeout is far
    // above them.
    ImportLimits limits;
    limits.memory_mb = 512;
    limits.seconds = 1;
    ProgressLine progress;
    progress.enabled = false;
    SourceModel model;
    std::string error;
    const bool loaded = load_model_fenced(path.c_str(), UpAxis::plus_y, limits, &model, &error, &progress);
    unlink(path.c_str());
    if (!loaded) {
        check(!error.empty(), "a failed read without a reason");
        check(model.meshes.empty(), "a failed read left meshes behind");
        return 0;
    }

    int64_t vertices = 0, triangles = 0;
    for (const SourceMesh& mesh : model.meshes) {
        check(mesh.positions.size() % 3 == 0 && mesh.indices.size() % 3 == 0, "a mesh of partial records");
        for (const uint32_t index : mesh.indices) check(index < mesh.positions.size() / 3, "an index past the mesh");
        vertices += static_cast<int64_t>(mesh.positions.size() / 3);
        triangles += static_cast<int64_t>(mesh.indices.size() / 3);
    }
    check(vertices == model.vertex_count && triangles == model.triangle_count, "the counts do not add up");
    // Turning shells round keeps every triangle's corners.
    turn_shells_outward(&model);
    for (const SourceMesh& mesh : model.meshes) {
        for (const uint32_t index : mesh.indices)
            check(index < mesh.positions.size() / 3, "a turned index past the mesh");
    }
    if (!normalise_model(&model, 1000)) return 0;

    FitLimits fit;
    fit.max_triangles = 2000;  // simplification on most inputs, quickly
    std::vector<ConvertedObject> objects;
    FitReport report;
    fit_model(&model, fit, &objects, &report, &progress);
    check(report.vertex_count <= fit.max_vertices && report.triangle_count <= fit.max_triangles,
          "the objects do not fit the limits");
    for (const ConvertedObject& object : objects) {
        for (const ConvertedTriangle& t : object.triangles) {
            const auto count = static_cast<int32_t>(object.vertices.size());
            check(t.a >= 0 && t.a < count && t.b >= 0 && t.b < count && t.c >= 0 && t.c < count,
                  "a triangle index outside its object");
        }
    }
    name_objects(&objects, "", "model");
    FILE* sink = std::fopen("/dev/null", "w");
    write_plg_objects(sink, objects);
    std::fclose(sink);
    int32_t safe_extent = 0;
    count_facing_overflow_risks(objects, 1000, &safe_extent);
    return 0;
}
