// glint shape's objects, read back with the viewer's reader and preparation:
// counts, extent, closed surfaces wound the way the back-face test wants,
// and the committed samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "loading/object_loading.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "tests/tools/tool_support.h"
#include "tools/glint/objects/shape_generators.h"
#include "view/view_state.h"

namespace {

using tool_support::read_file;
using tool_support::run_glint;
using tool_support::sample_object;
using tool_support::scratch_folder;

// Reads PLG text the way File / Open does; returns the reader's code.
int read_like_the_viewer(const std::filesystem::path& path) {
    // The stream is opened as text, and a path that cannot be opened gives -1000, so the asserts
    // on 0 also fail for a missing file.
    FILE* stream = std::fopen(path.c_str(), "rt");
    if (stream == nullptr) return -1000;
    FILE* quiet = std::fopen("/dev/null", "w");
    // The reader's progress lines go to the null device during the read. The global must be set
    // back to stdout before quiet is closed, or later reads would print through a closed stream.
    g_plg_progress_stream = quiet;
    const int result = read_and_prepare_object(stream);
    g_plg_progress_stream = stdout;
    std::fclose(quiet);
    // This function closes the stream only when the result is not 0; after a successful read it
    // does not touch it again.
    if (result != 0) std::fclose(stream);
    return result;
}

// The largest coordinate magnitude of the object once centred: its size,
// where the file's extent also counts the move that places it for the
// first view.
int32_t reach_from_centre() {
    int32_t largest = 0;
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        const Vertex& v = g_mesh.vertices[i];
        largest = std::max({largest, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    }
    return largest;
}

// Takes a generated shape through its whole round trip: build the mesh, format it as PLG text,
// write it to the scratch folder and read it back. The tests therefore check what the reader left
// in g_mesh, not the generator's own mesh. An unknown kind gives -1001, distinct from the -1000 of
// a file that did not open.
int read_generated(const char* kind_name, int32_t triangles, int32_t extent) {
    const ShapeKind* kind = find_shape_kind(kind_name);
    if (kind == nullptr) return -1001;
    ShapeMesh mesh;
    kind->build(triangles, &mesh);
    const std::filesystem::path path = scratch_folder(kind_name) / "object.plg";
    tool_support::write_file(path, format_plg(to_plg_object(mesh, kind_name, extent, {0, 0, 0})));
    return read_like_the_viewer(path);
}

// Every edge of every triangle is met once in each direction: the surface is
// closed and all its triangles turn the same way.
::testing::AssertionResult closed_and_consistent() {
    // The key is an ordered pair, so 5-7 and 7-5 are separate entries.
    std::map<std::pair<int32_t, int32_t>, int32_t> directed;
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        const Triangle& tri = g_mesh.triangles[t];
        const int32_t v[3] = {tri.first, tri.second, tri.third};
        // The modulo closes the loop: a triangle 5, 7, 9 adds 5-7, 7-9 and 9-5. A neighbour that
        // turns the same way crosses the shared edge as 7-5.
        for (int e = 0; e < 3; ++e) ++directed[{v[e], v[(e + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
        // A count of 2 means that two triangles run along the edge in the same direction, so one
        // of them is turned over or more than two meet there.
        if (count != 1) {
            return ::testing::AssertionFailure()
                   << "edge " << edge.first << "-" << edge.second << " used " << count << " times in one direction";
        }
        // The reverse edge only has to exist here, because its own count is checked when the loop
        // reaches it.
        if (directed.find({edge.second, edge.first}) == directed.end()) {
            return ::testing::AssertionFailure() << "edge " << edge.first << "-" << edge.second << " is open";
        }
    }
    // A mesh without triangles also arrives here, so callers have to check the triangle count
    // themselves.
    return ::testing::AssertionSuccess();
}

// Sum over the faces of centroid . face normal. For a closed surface this is
// 6 x its volume with the sign of the normals: the viewer culls a face whose
// normal points at the eye, so its objects must give a negative sum
// (normals into the solid).
double normal_flux() {
    double sum = 0;
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        const Vector3& g = g_mesh.centroids[t];
        const Vector3& n = g_mesh.face_normals[t];
        // Each product is computed in double because its first factor is cast. A face with
        // centroid (0, 0, 10) and normal (0, 0, -1) adds -10, the sign wanted for normals that
        // point into the solid.
        sum += static_cast<double>(g.x) * n.x + static_cast<double>(g.y) * n.y + static_cast<double>(g.z) * n.z;
    }
    return sum;
}

int32_t zero_normal_count() {
    int32_t count = 0;
    // Adds up the flags themselves, which makes the sum a count as long as each flag is 0 or 1.
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) count += g_mesh.zero_normal[i];
    return count;
}

// Triangles the frame would draw from the current g_view.
int32_t visible_triangles() {
    // Both steps run on every call, so a change to g_view made between two calls takes effect in
    // the second. They come before the loop because the visibility test is meant to see the
    // current view.
    compute_view_transform();
    project_vertices(true);
    int32_t count = 0;
    for (int32_t t = 0; t < g_mesh.drawn_triangle_count; ++t) count += triangle_visible(t) ? 1 : 0;
    return count;
}

// The triangle number is a budget, not an exact count: the generator may stay below it.
struct KindCase {
    const char* kind;
    int32_t triangles;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase; without it a failure would show the struct as raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.kind << " with " << c.triangles << " triangles"; }

class EveryKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(EveryKind, ReadsAsAClosedOutwardSurfaceWithinTheBudget) {
    const KindCase c = GetParam();
    // A failed read has to end the test, since the checks below look at the global mesh.
    ASSERT_EQ(read_generated(c.kind, c.triangles, 850), 0);
    EXPECT_LE(g_mesh.triangle_count, c.triangles);
    // Integer arithmetic, multiplied first: a budget of 90 asks for at least 270 / 4 = 67
    // triangles.
    EXPECT_GE(g_mesh.triangle_count, c.triangles * 3 / 4) << "the budget should be mostly used";
    EXPECT_LE(g_mesh.vertex_count, MAX_VERTICES);
    EXPECT_EQ(g_mesh.extent, 850);
    EXPECT_TRUE(closed_and_consistent());
    EXPECT_LT(normal_flux(), 0.0);
    EXPECT_EQ(zero_normal_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryKind,
                         ::testing::Values(KindCase{"cube", 12}, KindCase{"cube", 1200}, KindCase{"uv-sphere", 8},
                                           KindCase{"uv-sphere", 2400}, KindCase{"torus", 18}, KindCase{"torus", 15000},
                                           KindCase{"torus-knot", 90}, KindCase{"torus-knot", 6000},
                                           KindCase{"vase", 96}, KindCase{"vase", 4000}),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             std::string name =
                                 std::string(info.param.kind) + "_" + std::to_string(info.param.triangles);
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "torus-knot" with 90 becomes "torus_knot_90". The number
                             // keeps two cases of one kind apart.
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// From outside a convex object part of it faces the eye; from its centre
// every face turns away (a wrongly wound object shows the opposite).
TEST(ShapeWinding, ConvexObjectsAreSeenFromOutsideAndNotFromInside) {
    for (const char* kind : {"cube", "uv-sphere"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(read_generated(kind, 1200, 850), 0);
        const int32_t outside = visible_triangles();  // the initial view
        // For a mesh of 1200 triangles the count must lie above 120 and below 600. An eye at a
        // finite distance sees less than half of a sphere.
        EXPECT_GT(outside, g_mesh.triangle_count / 10);
        EXPECT_LT(outside, g_mesh.triangle_count / 2);
        // The reader centres the object, so distance 0 puts the eye at its middle.
        g_view.distance = 0;
        EXPECT_EQ(visible_triangles(), 0);
    }
}

TEST(ShapeCube, IsWrittenAsFourPointPolygonsThatTheReaderSplits) {
    const std::filesystem::path folder = scratch_folder("cube");
    const auto result = run_glint(folder, {"shape", "cube", "-o", "cube.plg"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string text = read_file(folder / "cube.plg");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(text.rfind("cube 8 6\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n1 4 "), std::string::npos);
    ASSERT_EQ(read_like_the_viewer(folder / "cube.plg"), 0);
    // Six four-point polygons, each split in two, give 12 triangles.
    EXPECT_EQ(g_mesh.triangle_count, 12);
    EXPECT_EQ(g_plg_report.collapsed_quads, 0);
}

// The reference object of the timings: exactly 15000 triangles on 7500
// vertices, 850 from its centre at most, and the committed file is what the
// generator makes: moved along x to the file extent 918, whose first view
// (1377) shows it whole.
TEST(Samples, TheReferenceTorusIsTheGeneratorsOutput) {
    const std::filesystem::path folder = scratch_folder("torus");
    const auto result = run_glint(folder, {"shape", "torus", "--triangles", "15000", "--extent", "850", "--name",
                                           "torus15k", "-o", "torus15k.plg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read_file(folder / "torus15k.plg") == read_file(sample_object("torus15k.plg")))
        << "assets/objects/regenerate.sh has not been run since the generator changed";
    ASSERT_EQ(read_like_the_viewer(sample_object("torus15k.plg")), 0);
    EXPECT_EQ(g_mesh.vertex_count, 7500);
    EXPECT_EQ(g_mesh.triangle_count, 15000);
    EXPECT_EQ(g_mesh.extent, 918);
    EXPECT_EQ(g_view.distance, 1377);
    EXPECT_EQ(reach_from_centre(), 850);
}

TEST(Samples, EveryCommittedObjectReadsAsClosedAndOutward) {
    int32_t objects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GLINT_SOURCE_DIR) + "/assets/objects")) {
        // The folder also holds other files, such as the regenerate script.
        if (entry.path().extension() != ".plg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++objects;
        ASSERT_EQ(read_like_the_viewer(entry.path()), 0);
        EXPECT_GT(g_mesh.triangle_count, 0);
        EXPECT_TRUE(closed_and_consistent());
        EXPECT_LT(normal_flux(), 0.0);
        EXPECT_EQ(zero_normal_count(), 0);
    }
    // Without this count a folder with no objects would pass, because the loop would check
    // nothing.
    EXPECT_GE(objects, 6);
}

TEST(Samples, OneFileHoldsSeveralObjects) {
    ASSERT_EQ(read_like_the_viewer(sample_object("several.plg")), 0);
    EXPECT_EQ(g_plg_report.objects, 3);
}

// The message is a fragment to be found in the error output, not the whole text.
struct UsageCase {
    std::vector<std::string> arguments;
    const char* message;
};

TEST(ShapeCommand, RefusesBadCommandLinesWithStatus2) {
    const std::filesystem::path folder = scratch_folder("usage");
    const UsageCase cases[] = {
        {{"shape"}, "which KIND"},
        {{"shape", "cube"}, "-o OBJECT.plg is required"},
        {{"shape", "pyramid", "-o", "x.plg"}, "unknown KIND 'pyramid'"},
        {{"shape", "torus", "--triangles", "0", "-o", "x.plg"}, "--triangles"},
        {{"shape", "torus", "--triangles", "15001", "-o", "x.plg"}, "--triangles"},
        {{"shape", "torus", "--triangles", "12x", "-o", "x.plg"}, "--triangles"},
        {{"shape", "torus", "--triangles", "10", "-o", "x.plg"}, "at least 18"},
        {{"shape", "torus", "--extent", "5462", "-o", "x.plg"}, "--extent"},
        {{"shape", "torus", "--at", "1,2", "-o", "x.plg"}, "--at"},
        {{"shape", "torus", "--name", "two words", "-o", "x.plg"}, "--name"},
        {{"shape", "torus", "--colour", "-o", "x.plg"}, "unknown option"},
        {{"shape", "torus", "-o"}, "-o needs a file name"},
    };
    for (const UsageCase& c : cases) {
        // The first case holds only "shape", so there is no second argument to name in the trace.
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "none");
        const auto result = run_glint(folder, c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The folder is shared by all the cases, so a file left by one of them would fail the
        // later ones too.
        EXPECT_FALSE(std::filesystem::exists(folder / "x.plg"));
    }
}

TEST(ShapeCommand, HelpListsTheKinds) {
    const auto result = run_glint(scratch_folder("help"), {"shape", "--help"});
    EXPECT_EQ(result.status, 0);
    for (const char* kind : {"cube", "uv-sphere", "torus", "torus-knot", "vase"}) {
        EXPECT_NE(result.out.find(kind), std::string::npos) << kind;
    }
}

TEST(ShapeCommand, AnUnwritablePathIsAFaultNamingIt) {
    const auto result = run_glint(scratch_folder("unwritable"), {"shape", "cube", "-o", "no/such/folder/x.plg"});
    // A path that cannot be written gives status 1, which scripts can tell from the 2 of a bad
    // command line.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no/such/folder/x.plg"), std::string::npos) << result.err;
}

TEST(ShapeCommand, MovesTheObjectInTheFilesAxes) {
    const std::filesystem::path folder = scratch_folder("at");
    const auto result = run_glint(folder, {"shape", "cube", "--extent", "100", "--at", "1000,-20,3", "-o", "c.plg"});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(read_like_the_viewer(folder / "c.plg"), 0);
    // Before centring the far corner was at file (1100, 80, 103): the
    // extent counts it, then the object is centred as usual.
    EXPECT_EQ(g_mesh.extent, 1100);
    // The bounds start far outside the object's coordinates, so the first vertex replaces both.
    int32_t low_x = 1 << 30, high_x = -(1 << 30);
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        low_x = std::min(low_x, g_mesh.vertices[i].x);
        high_x = std::max(high_x, g_mesh.vertices[i].x);
    }
    // Centring has removed the offset of 1000, and the cube reaches its requested extent of 100 on
    // either side, a width of 200.
    EXPECT_EQ(low_x, -100);
    EXPECT_EQ(high_x, 100);
}

// The viewer's 32-bit facing value wraps for triangles too large for their
// distance, and their faces go missing at some view. The default extent is
// lowered until glint check finds none; a chosen extent past the safe one
// is kept and warned about, and the extent the warning names is clean.
TEST(ShapeCommand, KeepsTheFacingTestFromWrappingAndWarnsOfAChosenExtentPastIt) {
    const std::filesystem::path folder = scratch_folder("safe_extent");
    const std::string wraps = "facing value can wrap";
    struct Case {
        const char* kind;
        bool wraps_at_largest;  // at --extent 5461, the largest allowed
    };
    for (const auto& [kind, wraps_at_largest] : {Case{"cube", true}, Case{"uv-sphere", true}, Case{"torus", true},
                                                 Case{"vase", true}, Case{"torus-knot", false}}) {
        SCOPED_TRACE(kind);
        const auto plain = run_glint(folder, {"shape", kind, "-o", "plain.plg"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.err, "");
        const auto plain_check = run_glint(folder, {"check", "plain.plg"});
        EXPECT_EQ(plain_check.out.find(wraps), std::string::npos) << plain_check.out;

        const auto large = run_glint(folder, {"shape", kind, "--extent", "5461", "-o", "large.plg"});
        ASSERT_EQ(large.status, 0) << large.err;
        ASSERT_EQ(read_like_the_viewer(folder / "large.plg"), 0);
        EXPECT_EQ(reach_from_centre(), 5461);
        const auto large_check = run_glint(folder, {"check", "large.plg"});
        EXPECT_EQ(large_check.out.find(wraps) != std::string::npos, wraps_at_largest) << large_check.out;
        if (!wraps_at_largest) {
            EXPECT_EQ(large.err, "");
            continue;
        }
        const size_t named = large.err.find("--extent ");
        ASSERT_NE(named, std::string::npos) << large.err;
        const std::string safe = std::to_string(std::atoi(large.err.c_str() + named + 9));
        const auto at_safe = run_glint(folder, {"shape", kind, "--extent", safe, "-o", "safe.plg"});
        EXPECT_EQ(at_safe.err, "") << "--extent " << safe;
        const auto safe_check = run_glint(folder, {"check", "safe.plg"});
        EXPECT_EQ(safe_check.out.find(wraps), std::string::npos) << safe_check.out;
    }
    // The cube's six squares are the largest triangles of all: at 850 they
    // wrap, so the default cube is smaller, and says so.
    const auto cube = run_glint(folder, {"shape", "cube", "-o", "cube.plg"});
    EXPECT_NE(cube.out.find("(the largest up to 850 at which"), std::string::npos) << cube.out;
    ASSERT_EQ(read_like_the_viewer(folder / "cube.plg"), 0);
    EXPECT_LT(reach_from_centre(), 850);
    EXPECT_GT(reach_from_centre(), 500);
}

}  // namespace
