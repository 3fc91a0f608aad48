// The extent glint convert picks so that no triangle's 32-bit facing value
// can wrap, held against the renderer itself: the converted file is read
// and prepared as the viewer does, and at every yaw and pitch (and nearer
// than the initial distance) the facing value the renderer works with is
// compared with the same value in 64 bits, and the renderer's decision to
// draw each triangle with the decision the exact value makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "loading/object_loading.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "tests/tools/convert/convert_fixtures.h"
#include "tools/glint/objects/facing_bound.h"
#include "view/view_state.h"

namespace convert_test {
namespace {

SourceShape octahedron_shape() {
    return {"octa",
            {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
            {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}}};
}

RunResult convert(const ScratchFolder& scratch, const std::string& model, const std::string& plg,
                  const std::string& extent = "") {
    if (extent.empty()) return run_glint(scratch, {"convert", model, "-o", plg});
    return run_glint(scratch, {"convert", model, "-o", plg, "--extent", extent});
}

// The extent the summary line gives for the written file.
int32_t summary_extent(const RunResult& run) {
    const size_t at = run.out.rfind(", extent ");
    return at == std::string::npos ? -1 : std::atoi(run.out.c_str() + at + 9);
}

void prepare(const std::string& plg) {
    FILE* quiet = std::fopen("/dev/null", "w");
    g_plg_progress_stream = quiet;
    FILE* stream = std::fopen(plg.c_str(), "r");
    ASSERT_NE(stream, nullptr);
    // The reader closes the stream once it has read it all.
    ASSERT_EQ(read_and_prepare_object(stream), 0);
    g_plg_progress_stream = nullptr;
    std::fclose(quiet);
}

struct Sweep {
    int64_t views = 0;
    int64_t wrapped = 0;   // views x triangles whose facing value left 32 bits
    int64_t misdrawn = 0;  // ... where the renderer's decision differs from the exact one
};

// Every yaw and pitch from `first` to `last` degrees in steps of `step`, at
// each distance: every table entry is met from -720 to 719.
Sweep sweep(int32_t first, int32_t last, int32_t step, std::initializer_list<int32_t> distances) {
    Sweep result;
    for (const int32_t distance : distances) {
        for (int32_t yaw = first; yaw <= last; yaw += step) {
            for (int32_t pitch = first; pitch <= last; pitch += step) {
                g_view.yaw = yaw;
                g_view.pitch = pitch;
                g_view.distance = distance;
                compute_view_transform();
                project_vertices(false);
                ++result.views;
                const ViewTransform& v = g_view_transform;
                for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
                    const Vector3& n = g_mesh.face_normals[t];
                    const Vector3& g = g_mesh.centroids[t];
                    const int64_t exact = (int64_t{v.viewer_x} - g.x) * n.x + (int64_t{v.viewer_y} - g.y) * n.y +
                                          (int64_t{v.viewer_z} - g.z) * n.z;
                    if (exact < INT32_MIN || exact > INT32_MAX) ++result.wrapped;
                    const Triangle& tri = g_mesh.triangles[t];
                    const uint8_t* in_front = g_vertex_projection.in_front;
                    const bool drawn_exactly =
                        exact <= 0 && in_front[tri.first] == 1 && in_front[tri.second] == 1 && in_front[tri.third] == 1;
                    if (triangle_visible(t) != drawn_exactly) ++result.misdrawn;
                }
            }
        }
    }
    return result;
}

// The bound rests on the tables holding sine and cosine truncated towards
// zero: sin^2 + cos^2 never above 1 in them.
TEST(ConvertFacing, TheTablesNeverHoldAUnitVectorLongerThanOne) {
    build_trig_tables();
    for (int32_t i = 0; i < TRIG_TABLE_SIZE; ++i) {
        const int64_t s = g_trig_tables.sin_table[i], c = g_trig_tables.cos_table[i];
        EXPECT_LE(s * s + c * c, 65536) << "entry " << i;
    }
}

// The eye's components are rounded down, so at some views the eye lies a
// little further along a normal than d |N| reaches: the bound's |N|_1 term
// covers that. At distance 2 with N = (-1, -1, -1) the viewer's eye goes 6
// along N, where 2 |N| is under 3.5; with |G . N| taking up the rest of
// 32 bits, d |N| + |G . N| fits (a bound without the term says "safe")
// while the facing value at that view does not.
TEST(ConvertFacing, TheBoundCoversTheEyesRoundingAtTheEdge) {
    const int64_t n[3] = {-1, -1, -1};
    const int64_t distance = 2;
    const int64_t gn = INT32_MAX - 4;  // |G . N|, the most that leaves d |N| room
    const int64_t g[3] = {gn, 0, 0};   // G . N = -gn: it adds to V . N
    ASSERT_LE(distance * distance * 3, (INT32_MAX - gn) * (INT32_MAX - gn)) << "d |N| + |G . N| fits 32 bits";

    build_trig_tables();
    int64_t largest = INT64_MIN;
    for (int32_t yaw = -180; yaw < 180; ++yaw) {
        for (int32_t pitch = -180; pitch < 180; ++pitch) {
            g_view.yaw = yaw;
            g_view.pitch = pitch;
            g_view.distance = static_cast<int32_t>(distance);
            compute_view_transform();
            const ViewTransform& v = g_view_transform;
            const int64_t facing = (v.viewer_x - g[0]) * n[0] + (v.viewer_y - g[1]) * n[1] + (v.viewer_z - g[2]) * n[2];
            largest = std::max(largest, facing);
        }
    }
    ASSERT_GT(largest, INT32_MAX) << "the frame's facing value wraps at some view";
    EXPECT_TRUE(facing_bound::may_wrap(n, g, distance));
    EXPECT_GT(facing_bound::reach(n, g, distance), static_cast<long double>(INT32_MAX));
}

TEST(ConvertFacing, TheOctahedronWrappedAtTheOldDefaultAndNotAtTheExtentChosenNow) {
    ScratchFolder scratch;
    // As ASCII PLY, the format the octahedron of the report came in.
    write_ply_file(scratch.file("octa.ply"), octahedron_shape(), false);

    // At 1000, as convert used to write it: some views wrap, and the
    // renderer then decides wrongly whether to draw a face.
    RunResult run = convert(scratch, scratch.file("octa.ply"), scratch.file("octa1000.plg"), "1000");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("facing test can overflow"), std::string::npos) << run.err;
    prepare(scratch.file("octa1000.plg"));
    const Sweep old_default = sweep(0, 359, 1, {g_view.distance});
    EXPECT_GT(old_default.wrapped, 0);
    EXPECT_GT(old_default.misdrawn, 0);

    // Without --extent: the largest extent the rule allows, said in the
    // summary, and no warning.
    run = convert(scratch, scratch.file("octa.ply"), scratch.file("octa.plg"));
    ASSERT_EQ(run.status, 0) << run.err;
    const int32_t chosen = summary_extent(run);
    EXPECT_GT(chosen, 500);
    EXPECT_LT(chosen, 1000);
    EXPECT_NE(run.out.find("the largest up to 1000 at which the viewer's facing test cannot overflow"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;

    // At the chosen extent no view wraps: every table entry at the initial
    // distance, every degree nearer; and none at smaller extents either.
    prepare(scratch.file("octa.plg"));
    const int32_t initial = g_view.distance;
    Sweep safe = sweep(-720, 719, 1, {initial});
    EXPECT_EQ(safe.views, 1440 * 1440);
    EXPECT_EQ(safe.wrapped, 0);
    EXPECT_EQ(safe.misdrawn, 0);
    safe = sweep(0, 359, 1, {initial / 2, 1});
    EXPECT_EQ(safe.wrapped, 0);
    EXPECT_EQ(safe.misdrawn, 0);
    for (const int32_t smaller : {chosen - 1, chosen / 2}) {
        SCOPED_TRACE("extent " + std::to_string(smaller));
        run = convert(scratch, scratch.file("octa.ply"), scratch.file("smaller.plg"), std::to_string(smaller));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        prepare(scratch.file("smaller.plg"));
        safe = sweep(0, 359, 1, {g_view.distance});
        EXPECT_EQ(safe.wrapped, 0);
        EXPECT_EQ(safe.misdrawn, 0);
    }

    // One more than the chosen extent is beyond what the rule allows: an
    // explicit --extent there keeps the warning, naming the chosen one.
    run = convert(scratch, scratch.file("octa.ply"), scratch.file("over.plg"), std::to_string(chosen + 1));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("--extent " + std::to_string(chosen) + " or less avoids it"), std::string::npos) << run.err;
}

// Other shapes whose triangles fill the extent: whatever extent convert
// picks for them, no view wraps; a model whose triangles are small keeps
// the full 1000.
TEST(ConvertFacing, ThePickedExtentNeverWrapsForOtherShapes) {
    ScratchFolder scratch;
    struct Shape {
        const char* name;
        SourceShape shape;
        bool lowered;
    };
    const Shape shapes[] = {{"cube", cube_shape(), true},
                            {"tetrahedron", tetrahedron_shape("tet", {0, 0, 0}, 1), true},
                            {"sphere", sphere_shape(24, 12), false}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const std::string model = scratch.file(std::string(s.name) + ".obj");
        write_obj(model, {s.shape});
        const RunResult run = convert(scratch, model, scratch.file("shape.plg"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
        const int32_t chosen = summary_extent(run);
        if (s.lowered) {
            EXPECT_LT(chosen, 1000);
        } else {
            EXPECT_EQ(chosen, 1000);
        }
        prepare(scratch.file("shape.plg"));
        const Sweep safe = sweep(0, 359, 2, {g_view.distance});
        EXPECT_EQ(safe.wrapped, 0);
        EXPECT_EQ(safe.misdrawn, 0);
    }
}

}  // namespace
}  // namespace convert_test
