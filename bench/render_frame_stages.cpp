// Each stage of a frame on the reference object at its initial view, and the
// whole frame (solid and wireframe, present_frame into the RGB target
// included) turning by 2 degrees per frame as `glint bench` does.
//
//   bench_render [--benchmark_filter=...]    GLINT_OBJECT=path overrides the object
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display_surface.h"
#include "display/environment_map.h"
#include "loading/object_loading.h"
#include "model/mesh.h"
#include "platform/offscreen/offscreen.h"
#include "render/draw_order.h"
#include "render/frame_driver.h"
#include "render/kernel_path.h"
#include "render/rasteriser.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "render/wireframe_frame.h"
#include "tests/support/core_state.h"
#include "view/view_state.h"

namespace {

// The display state start-up would make, without needing an env.map: the
// core's start state with its row table, a palette, and a texture of smooth
// gradients with some detail, so texel reads spread over the whole map as a
// real one's do.
void prepare_display() {
    reset_core_state();
    for (int32_t i = 0; i < 256; ++i) g_palette_rgb32[i] = 0xFF000000u | (static_cast<uint32_t>(i) * 0x010101u);
    for (int32_t v = 0; v < 256; ++v)
        for (int32_t u = 0; u < 256; ++u)
            g_environment_map.texture[v * 256 + u] = static_cast<uint8_t>(10 + ((u + v) / 2 + ((u ^ v) & 15)) % 236);
}

bool load_reference_object() {
    static bool loaded = false;
    if (loaded) return true;
    const char* override_path = std::getenv("GLINT_OBJECT");
    const char* path = override_path != nullptr ? override_path : GLINT_SOURCE_DIR "/assets/objects/torus15k.plg";
    prepare_display();
    FILE* stream = open_object_file(path);
    if (stream == nullptr) return false;
    if (read_and_prepare_object(stream) != 0) {
        std::fclose(stream);
        return false;
    }
    g_view.object_loaded = 1;
    loaded = true;
    return true;
}

// The initial view of File / Open.
bool initial_view(benchmark::State& state) {
    if (!load_reference_object()) {
        state.SkipWithError("cannot read the reference object");
        return false;
    }
    set_initial_view();
    g_view.wireframe = 0;
    compute_view_transform();
    return true;
}

void report_counts(benchmark::State& state) {
    state.counters["triangles"] = g_mesh.drawn_triangle_count;
    state.counters["drawn"] = g_draw_list.count;
}

void BM_ViewTransform(benchmark::State& state) {
    if (!initial_view(state)) return;
    for (auto _ : state) {
        compute_view_transform();
        benchmark::DoNotOptimize(g_view_transform);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ViewTransform);

// The vertex and triangle passes run on the path given: "best" (AVX2 where
// the processor has it) or "plain" (one element at a time, what a processor
// without AVX2 runs), for comparison.
class KernelPathScope {
public:
    explicit KernelPathScope(KernelPath path) { set_kernel_path(path); }
    ~KernelPathScope() { set_kernel_path(KernelPath::best); }
};

void BM_ProjectVertices(benchmark::State& state, KernelPath path, bool with_depth_keys) {
    if (!initial_view(state)) return;
    const KernelPathScope scope(path);
    for (auto _ : state) {
        project_vertices(with_depth_keys);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * g_mesh.vertex_count);
}
BENCHMARK_CAPTURE(BM_ProjectVertices, with_keys, KernelPath::best, true);
BENCHMARK_CAPTURE(BM_ProjectVertices, without_keys, KernelPath::best, false);
BENCHMARK_CAPTURE(BM_ProjectVertices, with_keys_plain, KernelPath::plain, true);

void BM_EnvCoords(benchmark::State& state, KernelPath path) {
    if (!initial_view(state)) return;
    const KernelPathScope scope(path);
    for (auto _ : state) {
        compute_env_coords();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * g_mesh.vertex_count);
}
BENCHMARK_CAPTURE(BM_EnvCoords, best, KernelPath::best);
BENCHMARK_CAPTURE(BM_EnvCoords, plain, KernelPath::plain);

// Culling and keys: the draw list in index order.
void BM_BuildDrawList(benchmark::State& state, KernelPath path) {
    if (!initial_view(state)) return;
    const KernelPathScope scope(path);
    project_vertices(true);
    for (auto _ : state) {
        build_draw_list();
        benchmark::ClobberMemory();
    }
    report_counts(state);
    state.SetItemsProcessed(state.iterations() * g_mesh.drawn_triangle_count);
}
BENCHMARK_CAPTURE(BM_BuildDrawList, best, KernelPath::best);
BENCHMARK_CAPTURE(BM_BuildDrawList, plain, KernelPath::plain);

// The sort of a freshly built list; the copy back of the unsorted list that
// each iteration needs is measured alone by BM_CopyDrawList.
DrawEntry g_unsorted[MAX_TRIANGLES];

// Builds the list of the current view and keeps it unsorted in g_unsorted,
// for loops that start each iteration from it (restore_unsorted_list).
int32_t keep_unsorted_list() {
    project_vertices(true);
    build_draw_list();
    const int32_t count = g_draw_list.count;
    std::memcpy(g_unsorted, g_draw_list.entries, sizeof(DrawEntry) * count);
    return count;
}

void restore_unsorted_list(int32_t count) { std::memcpy(g_draw_list.entries, g_unsorted, sizeof(DrawEntry) * count); }

void BM_SortDrawList(benchmark::State& state, KernelPath path) {
    if (!initial_view(state)) return;
    const KernelPathScope scope(path);
    const int32_t count = keep_unsorted_list();
    for (auto _ : state) {
        restore_unsorted_list(count);
        sort_draw_list();
        benchmark::ClobberMemory();
    }
    report_counts(state);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_CAPTURE(BM_SortDrawList, best, KernelPath::best);
BENCHMARK_CAPTURE(BM_SortDrawList, plain, KernelPath::plain);

// Everything of a solid frame before the filling (which packs the
// rasteriser's vertices and fills the triangles), turning as the whole
// frames below do.
void BM_SolidFrameBeforeFilling(benchmark::State& state) {
    if (!initial_view(state)) return;
    for (auto _ : state) {
        compute_view_transform();
        compute_env_coords();
        project_vertices(true);
        build_draw_list();
        sort_draw_list();
        g_view.yaw = g_view.yaw + 2 >= 360 ? g_view.yaw + 2 - 360 : g_view.yaw + 2;
        benchmark::ClobberMemory();
    }
    g_view.yaw = 0;
    report_counts(state);
}
BENCHMARK(BM_SolidFrameBeforeFilling);

void BM_CopyDrawList(benchmark::State& state) {
    if (!initial_view(state)) return;
    const int32_t count = keep_unsorted_list();
    for (auto _ : state) {
        restore_unsorted_list(count);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyDrawList);

// The list sorted with qsort and compare_draw_entries, for comparison.
int qsort_compare(const void* p, const void* q) {
    return compare_draw_entries(static_cast<const DrawEntry*>(p), static_cast<const DrawEntry*>(q));
}

void BM_QsortDrawListForComparison(benchmark::State& state) {
    if (!initial_view(state)) return;
    const int32_t count = keep_unsorted_list();
    for (auto _ : state) {
        restore_unsorted_list(count);
        std::qsort(g_draw_list.entries, static_cast<size_t>(count), sizeof(DrawEntry), qsort_compare);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QsortDrawListForComparison);

// Filling every visible triangle of the sorted list. Each iteration paints
// the same pixels over the last iteration's, which is the same work as on a
// cleared frame.
void BM_FillDrawList(benchmark::State& state) {
    if (!initial_view(state)) return;
    compute_env_coords();
    project_vertices(true);
    build_draw_list();
    sort_draw_list();
    for (auto _ : state) {
        fill_draw_list();
        benchmark::DoNotOptimize(g_frame_buffer.pixels);
        benchmark::ClobberMemory();
    }
    int32_t covered = 0;
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) covered += g_frame_buffer.pixels[i] != 0;
    std::memset(g_frame_buffer.pixels, 0, sizeof g_frame_buffer.pixels);
    state.counters["pixels"] = covered;
    report_counts(state);
}
BENCHMARK(BM_FillDrawList);

// The wireframe frame's drawing: its projection without keys, the
// visibility of every triangle and the clipped lines (a line shared by two
// visible triangles drawn once when neither end is clipped).
void BM_WireframeDrawing(benchmark::State& state) {
    if (!initial_view(state)) return;
    for (auto _ : state) {
        draw_wireframe_frame();
        benchmark::DoNotOptimize(g_frame_buffer.pixels);
        benchmark::ClobberMemory();
    }
    std::memset(g_frame_buffer.pixels, 0, sizeof g_frame_buffer.pixels);
}
BENCHMARK(BM_WireframeDrawing);

// Every edge of every visible triangle through clip_line, shared edges
// twice, for comparison with the drawing above.
void BM_WireframeEveryEdgeForComparison(benchmark::State& state) {
    if (!initial_view(state)) return;
    project_vertices(false);
    const int32_t* sx = g_vertex_projection.screen_x;
    const int32_t* sy = g_vertex_projection.screen_y;
    int32_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (int32_t t = 0; t < g_mesh.drawn_triangle_count; ++t) {
            if (!triangle_visible(t)) continue;
            const Triangle& tri = g_mesh.triangles[t];
            clip_line(sx[tri.first], sy[tri.first], sx[tri.second], sy[tri.second], WIREFRAME_COLOUR);
            clip_line(sx[tri.second], sy[tri.second], sx[tri.third], sy[tri.third], WIREFRAME_COLOUR);
            clip_line(sx[tri.third], sy[tri.third], sx[tri.first], sy[tri.first], WIREFRAME_COLOUR);
            lines += 3;
        }
        benchmark::DoNotOptimize(g_frame_buffer.pixels);
        benchmark::ClobberMemory();
    }
    std::memset(g_frame_buffer.pixels, 0, sizeof g_frame_buffer.pixels);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_WireframeEveryEdgeForComparison);

// The palette conversion into the RGB target and the clear of the frame.
void BM_PresentFrame(benchmark::State& state) {
    if (!initial_view(state)) return;
    WindowHandle window = offscreen_window();
    for (auto _ : state) {
        DrawingTarget* target = platform_acquire_drawing_target(window);
        present_frame(target);
        platform_release_drawing_target(window, target);
        benchmark::DoNotOptimize(offscreen_target(window)->pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PresentFrame);

// Whole frames through draw_frame, turning by 2 degrees per frame.
void whole_frames(benchmark::State& state, uint8_t wireframe) {
    if (!initial_view(state)) return;
    g_view.wireframe = wireframe;
    WindowHandle window = offscreen_window();
    for (auto _ : state) {
        draw_frame(window);
        g_view.yaw = g_view.yaw + 2 >= 360 ? g_view.yaw + 2 - 360 : g_view.yaw + 2;
        benchmark::DoNotOptimize(offscreen_target(window)->pixels);
        benchmark::ClobberMemory();
    }
    g_view.wireframe = 0;
    report_counts(state);
}

void BM_WholeSolidFrame(benchmark::State& state) { whole_frames(state, 0); }
BENCHMARK(BM_WholeSolidFrame)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_WholeWireframeFrame(benchmark::State& state) { whole_frames(state, 1); }
BENCHMARK(BM_WholeWireframeFrame)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
