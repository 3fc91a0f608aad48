// 1- and 2-million-triangle models, and OBJ files of many small objects
// (a scan exported object by object), through glint convert's steps, as
// the command runs them (the model read in the fenced child process). The
// models are written once, to a scratch folder, before the first run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/glint/convert/convert_fence.h"
#include "tools/glint/convert/convert_model.h"

namespace {

// around x tube quads of a torus around the y axis, two triangles each.
struct Torus {
    // Three floats per vertex, so vertex n starts at points[3 * n]; the vertices go tube ring by
    // tube ring.
    std::vector<float> points;
    // Three zero-based vertex indices per triangle.
    std::vector<uint32_t> triangles;
};

// Vertex (i, j) is number i * tube + j, with i counting around the y axis and j around the tube.
// Each vertex is stored once and starts one quad, so there are around * tube vertices and twice as
// many triangles.
Torus make_torus(int around, int tube) {
    Torus torus;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            const double u = 2 * pi * i / around, v = 2 * pi * j / tube;
            const double r = 0.7 + 0.3 * std::cos(v);
            torus.points.insert(torus.points.end(),
                                {float(r * std::cos(u)), float(0.3 * std::sin(v)), float(r * std::sin(u))});
        }
    }
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            // The remainders join the last ring and the last tube step to the first, which closes
            // the surface without duplicate vertices. With around 1000 and tube 500, the last quad
            // (i = 999, j = 499) gets a = 499999, b = 499, c = 0 and d = 499500.
            const uint32_t a = i * tube + j, b = ((i + 1) % around) * tube + j;
            const uint32_t c = ((i + 1) % around) * tube + (j + 1) % tube, d = i * tube + (j + 1) % tube;
            // The triangles share the diagonal a-c and run along it in opposite directions, so
            // their windings agree; both face out of the tube.
            torus.triangles.insert(torus.triangles.end(), {a, d, c, a, c, b});
        }
    }
    return torus;
}

void write_obj(const std::string& path, const Torus& torus) {
    FILE* obj = std::fopen(path.c_str(), "w");
    for (size_t i = 0; i < torus.points.size(); i += 3) {
        std::fprintf(obj, "v %.6f %.6f %.6f\n", torus.points[i], torus.points[i + 1], torus.points[i + 2]);
    }
    for (size_t i = 0; i < torus.triangles.size(); i += 3) {
        // OBJ numbers vertices from 1, the torus from 0.
        std::fprintf(obj, "f %u %u %u\n", torus.triangles[i] + 1, torus.triangles[i + 1] + 1,
                     torus.triangles[i + 2] + 1);
    }
    std::fclose(obj);
}

// Writes binary STL: an 80-byte header, a 32-bit triangle count, then 50 bytes per triangle, so a
// million triangles take 50000084 bytes. STL has no shared vertices: each corner's coordinates are
// written out again.
void write_stl(const std::string& path, const Torus& torus) {
    FILE* stl = std::fopen(path.c_str(), "wb");
    const char header[80] = {};
    std::fwrite(header, 1, sizeof header, stl);
    const uint32_t count = static_cast<uint32_t>(torus.triangles.size() / 3);
    std::fwrite(&count, 4, 1, stl);
    for (size_t i = 0; i < torus.triangles.size(); i += 3) {
        // Floats 0 to 2 are the normal, left at zero; the corners fill floats 3 to 11.
        float record[12] = {};
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 3; ++c) record[3 + 3 * k + c] = torus.points[torus.triangles[i + k] * 3 + c];
        }
        // Written apart from the floats, because a struct holding both would be padded from 50 to
        // 52 bytes.
        const uint16_t attributes = 0;
        std::fwrite(record, sizeof record, 1, stl);
        std::fwrite(&attributes, 2, 1, stl);
    }
    std::fclose(stl);
}

struct Models {
    std::string folder;
    std::string obj, stl;                          // 1000 x 500: 1000000 triangles on 500000 vertices
    std::string obj_two_million, stl_two_million;  // 1000 x 1000
    // This overload of remove_all reports a file-system error through its argument instead of
    // throwing from a destructor.
    ~Models() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const Models& models() {
    // The static's initialiser runs on the first call only, so the benchmarks share one set of
    // files.
    static const Models written = [] {
        Models m;
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char pattern[] = "/tmp/glint-convert-bench-XXXXXX";
        m.folder = mkdtemp(pattern);
        m.obj = m.folder + "/torus.obj";
        m.stl = m.folder + "/torus.stl";
        m.obj_two_million = m.folder + "/torus2.obj";
        m.stl_two_million = m.folder + "/torus2.stl";
        const Torus torus = make_torus(1000, 500);
        write_obj(m.obj, torus);
        write_stl(m.stl, torus);
        const Torus larger = make_torus(1000, 1000);
        write_obj(m.obj_two_million, larger);
        write_stl(m.stl_two_million, larger);
        return m;
    }();
    return written;
}

void convert_model(benchmark::State& state, const std::string& path) {
    // Calling models() ahead of the loop keeps the writing of the torus files out of the measured
    // time.
    const std::string output = models().folder + "/out.plg";
    for (auto _ : state) {
        ProgressLine progress;
        progress.enabled = false;
        // The steps below work on the model through a pointer, so each iteration loads a new one.
        SourceModel model;
        std::string error;
        if (!load_model_fenced(path.c_str(), UpAxis::plus_y, ImportLimits{}, &model, &error, &progress) ||
            !normalise_model(&model, 1000)) {
            state.SkipWithError(error.c_str());
            return;
        }
        turn_shells_outward(&model);
        std::vector<ConvertedObject> objects;
        FitReport report;
        fit_model(&model, FitLimits{}, &objects, &report, &progress);
        name_objects(&objects, "", "torus");
        if (!write_plg_file(output.c_str(), objects, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["triangles_out"] = static_cast<double>(report.triangle_count);
    }
}

void BM_ConvertObjMillionTriangles(benchmark::State& state) { convert_model(state, models().obj); }
void BM_ConvertStlMillionTriangles(benchmark::State& state) { convert_model(state, models().stl); }
void BM_ConvertObjTwoMillionTriangles(benchmark::State& state) { convert_model(state, models().obj_two_million); }
void BM_ConvertStlTwoMillionTriangles(benchmark::State& state) { convert_model(state, models().stl_two_million); }

// `count` objects of one triangle each, "o part<i>" and one face over
// three shared vertices: about 17 bytes an object, 3.5 MB for 200 000.
std::string many_objects_obj(int64_t count) {
    // The count in the name gives each argument its own file, and a later call with the same count
    // reuses it.
    const std::string path = models().folder + "/objects" + std::to_string(count) + ".obj";
    if (std::filesystem::exists(path)) return path;
    FILE* obj = std::fopen(path.c_str(), "w");
    std::fputs("v 0 0 0\nv 1 0 0\nv 0 1 0\n", obj);
    // OBJ vertex numbers run through the whole file and do not restart at an "o" line, so each
    // face can name vertices 1 to 3.
    for (int64_t i = 0; i < count; ++i) std::fprintf(obj, "o part%lld\nf 1 2 3\n", static_cast<long long>(i));
    std::fclose(obj);
    return path;
}

void BM_ConvertObjOfManyObjects(benchmark::State& state) { convert_model(state, many_objects_obj(state.range(0))); }

// The counts are 1, 2 and 8 times 25000: a time that grows faster than that points to a step whose
// cost is not linear in the number of objects.
BENCHMARK(BM_ConvertObjOfManyObjects)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ConvertObjMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertStlMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertObjTwoMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertStlTwoMillionTriangles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
