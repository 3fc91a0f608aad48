// The second module of the browser page, loaded only when a model of
// another format than PLG is opened: glint convert's own steps after the
// model is read (placement, the outward turn, fitting to the store, the
// extent, naming, the PLG text), built for the browser. The page's worker
// (import_worker.js) reads the model with assimp's WebAssembly build, hands
// the scene over here record by record, and gets the PLG text back.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tools/glint/convert/convert_gltf_graph.h"
#include "tools/glint/convert/convert_plg.h"
#include "tools/glint/convert/convert_prepare.h"
#include "tools/glint/convert/convert_scene.h"
#include "tools/glint/convert/convert_steps.h"

// The worker's side: how far the steps are.
EM_JS(void, page_convert_progress, (const char* stage, int percent), { postProgress(UTF8ToString(stage), percent); });

namespace {

ImportedScene g_scene;
std::string g_text;     // the PLG text, or the reason it could not be made
std::string g_summary;  // glint convert's summary lines

void forward_progress(void*, const char* stage, int percent) { page_convert_progress(stage, percent); }

// What a FILE* gathers, as a string.
std::string written_by(void (*write)(FILE*, const void*), const void* context) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr) return "";
    write(stream, context);
    std::fclose(stream);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

}  // namespace

extern "C" {

// glint convert's own look at the model before the importer reads it (a
// PLY header that never ends, a glTF node graph past all measure), on the
// file the worker wrote into this module's file system: 1 when it may be
// read, 0 with the reason in page_convert_text().
EMSCRIPTEN_KEEPALIVE int page_check_model(const char* path) {
    std::string error;
    if (check_model_structure(path, &error) && check_gltf_node_graph(path, &error)) return 1;
    g_text = error;
    return 0;
}

// An OBJ file of many objects, in the form the importer reads in linear
// time, as glint convert hands it over (convert_prepare.h): 1 with that
// text written to eased_path, 0 when the file is read as it is.
EMSCRIPTEN_KEEPALIVE int page_ease_obj(const char* path, const char* eased_path) {
    if (!named_as_obj(path)) return 0;
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return 0;
    std::string text;
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
    std::fclose(in);
    std::string rewritten;
    if (!obj_objects_as_groups(text, &rewritten)) return 0;
    FILE* out = std::fopen(eased_path, "wb");
    if (out == nullptr) return 0;
    const bool written = std::fwrite(rewritten.data(), 1, rewritten.size(), out) == rewritten.size();
    return std::fclose(out) == 0 && written ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void page_scene_clear() { g_scene = ImportedScene{}; }

// A mesh of vertex_count positions (x, y, z) and corner_count / 3
// triangles; other_faces counts its faces of another size. The page's
// buffers are copied, so it may free them at once.
EMSCRIPTEN_KEEPALIVE void page_scene_add_mesh(const char* name, const float* positions, uint32_t vertex_count,
                                              const uint32_t* corners, uint32_t corner_count, int32_t other_faces) {
    SceneMesh mesh;
    mesh.name = name;
    mesh.vertex_count = vertex_count;
    mesh.owned_positions.assign(positions, positions + static_cast<size_t>(vertex_count) * 3);
    mesh.positions = mesh.owned_positions.data();
    mesh.triangles.assign(corners, corners + corner_count);
    mesh.other_faces = other_faces;
    g_scene.meshes.push_back(std::move(mesh));
}

// A node with its transform (16 floats, rows first) and the indices of its
// meshes and children; the first node added is the root.
EMSCRIPTEN_KEEPALIVE void page_scene_add_node(const char* name, const float* transform, const uint32_t* meshes,
                                              uint32_t mesh_count, const uint32_t* children, uint32_t child_count) {
    SceneNode node;
    node.name = name;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) node.transform.m[i][j] = transform[i * 4 + j];
    }
    node.meshes.assign(meshes, meshes + mesh_count);
    node.children.assign(children, children + child_count);
    g_scene.nodes.push_back(std::move(node));
}

// glint convert MODEL -o OUTPUT with its defaults, on the scene handed
// over: 1 with the PLG text in page_convert_text(), 0 with the reason
// there instead.
EMSCRIPTEN_KEEPALIVE int page_convert(const char* model, const char* output) {
    ProgressLine progress;
    progress.forward = forward_progress;
    FitChoices choices;
    choices.model = model;
    Conversion conversion;
    std::string error;
    g_text.clear();
    g_summary.clear();
    if (!place_scene(g_scene, UpAxis::plus_y, &conversion.model, &error, &progress)) {
        g_text = std::string(model) + ": " + error;
        return 0;
    }
    g_scene = ImportedScene{};
    count_source_model(&conversion);
    if (!fit_to_viewer(choices, &conversion, &error, &progress)) {
        g_text = error;
        return 0;
    }
    choose_extent(choices, &conversion, &progress);
    name_objects(&conversion.objects, "", file_stem(model));
    progress_update(&progress, "writing", -1);
    g_text = written_by(
        [](FILE* out, const void* objects) {
            write_plg_objects(out, *static_cast<const std::vector<ConvertedObject>*>(objects));
        },
        &conversion.objects);
    struct Summary {
        const char* model;
        const char* output;
        const Conversion* conversion;
    } summary{model, output, &conversion};
    g_summary = written_by(
        [](FILE* out, const void* context) {
            const Summary& s = *static_cast<const Summary*>(context);
            print_summary("convert", s.model, s.output, *s.conversion, out);
        },
        &summary);
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* page_convert_text() { return g_text.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* page_convert_summary() { return g_summary.c_str(); }

}  // extern "C"
