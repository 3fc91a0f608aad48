// glint convert run as a program on models written here: the objects it
// writes, the way it turns and winds them, its counts, names and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "tests/tools/convert/convert_fixtures.h"

namespace convert_test {
namespace {

// A PLG file that glint made is read back by convert as the viewer reads
// it: converted again it is the same surface; made small, moved far off and
// wound inside out, it is rescaled, re-framed and turned outward into that
// surface again.
TEST(ConvertCommand, APlgFileIsRescaledReframedAndTurnedOutward) {
    ScratchFolder scratch;
    write_obj(scratch.file("cube.obj"), {cube_shape()});
    // Extent and name are fixed for all three conversions, so their outputs can differ only by
    // what happens to the geometry.
    const auto convert = [&](const std::string& from, const std::string& to) {
        return run_glint(scratch,
                         {"convert", scratch.file(from), "-o", scratch.file(to), "--extent", "1000", "--name", "cube"});
    };
    ASSERT_EQ(convert("cube.obj", "first.plg").status, 0);
    const PlgText first = converted(scratch.file("first.plg"));
    ASSERT_EQ(first.objects.size(), 1u);

    // Converting a finished file again must be a fixed point: same scale, same order, same bytes.
    const RunResult again = convert("first.plg", "again.plg");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("first.plg: 1 mesh, 8 vertices, 12 triangles"), std::string::npos) << again.out;
    EXPECT_EQ(read_text(scratch.file("again.plg")), read_text(scratch.file("first.plg")));

    // A tenth of the size, far off centre, every triangle wound the other way.
    std::string moved = "small " + std::to_string(first.objects[0].points.size()) + " " +
                        std::to_string(first.objects[0].triangles.size()) + "\n";
    // With corners at -1000 and 1000 the division by ten is exact: x = 1000 becomes 100 + 5000 =
    // 5100 and x = -1000 becomes 4900. The small cube stays a true cube, so no rounding can blur
    // the comparison at the end.
    for (const FilePoint& p : first.objects[0].points)
        moved += std::to_string(p[0] / 10 + 5000) + " " + std::to_string(p[1] / 10 - 300) + " " +
                 std::to_string(p[2] / 10 + 70) + "\n";
    // Swapping the last two corners reverses a triangle's winding; done to all of them, it turns
    // the closed shell inside out.
    for (const auto& t : first.objects[0].triangles)
        moved += "1 3 " + std::to_string(t[0]) + " " + std::to_string(t[2]) + " " + std::to_string(t[1]) + "\n";
    write_text(scratch.file("moved.plg"), moved);
    const RunResult back = convert("moved.plg", "back.plg");
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("turned 1 closed shell outward"), std::string::npos) << back.out;
    // The small cube reaches 100 from its centre, so a factor of 10 brings it back to extent 1000.
    EXPECT_NE(back.out.find("1 object, 8 vertices, 12 triangles, extent 1000"), std::string::npos) << back.out;
    const PlgText returned = converted(scratch.file("back.plg"));
    ASSERT_EQ(returned.objects.size(), 1u);
    // Here the surfaces are compared and not the files' text, as was done for the unmoved copy,
    // because the triangles went in with their corners in another order.
    EXPECT_EQ(surface_of(returned.objects[0]), surface_of(first.objects[0]));
}

// The viewer's reader says what is wrong with a PLG file, and where.
TEST(ConvertCommand, APlgFileTheViewerRefusesIsRefusedWithItsLine) {
    ScratchFolder scratch;
    write_text(scratch.file("bad.plg"), "bad 3 1\n0 0 0\n1 1\n");
    // The extension is in capitals and must still lead to the PLG reader. The file itself is well
    // formed but holds nothing to convert.
    write_text(scratch.file("empty.PLG"), "empty 0 0\n");
    const RunResult bad = run_glint(scratch, {"convert", scratch.file("bad.plg"), "-o", scratch.file("out.plg")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.plg:3: There was a vertex line without three numbers."), std::string::npos) << bad.err;
    const RunResult empty = run_glint(scratch, {"convert", scratch.file("empty.PLG"), "-o", scratch.file("out.plg")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("empty.PLG: the object file has no triangles"), std::string::npos) << empty.err;
    // Both runs were given this output name, so one check covers both failures.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("out.plg")));
}

TEST(ConvertCommand, CubeObjBecomesOneObjectWithItsOutsideTowardsTheViewer) {
    ScratchFolder scratch;
    write_obj(scratch.file("cube.obj"), {cube_shape()});
    // At the extent chosen here; without one convert picks a smaller one
    // (see ConvertFacing).
    const RunResult run =
        run_glint(scratch, {"convert", scratch.file("cube.obj"), "-o", scratch.file("cube.plg"), "--extent", "1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 mesh, 8 vertices, 12 triangles"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 object, 8 vertices, 12 triangles, extent 1000"), std::string::npos) << run.out;

    const PlgText plg = converted(scratch.file("cube.plg"));
    ASSERT_EQ(plg.objects.size(), 1u);
    const PlgText::Object& cube = plg.objects[0];
    EXPECT_EQ(cube.name, "cube");
    ASSERT_EQ(cube.points.size(), 8u);
    // As a set, the eight points must be the eight corners with no repeats; the loops below look
    // up each combination of signs.
    std::set<FilePoint> corners(cube.points.begin(), cube.points.end());
    for (int x : {-1000, 1000}) {
        for (int y : {-1000, 1000}) {
            for (int z : {-1000, 1000}) EXPECT_EQ(corners.count({x, y, z}), 1u) << x << " " << y << " " << z;
        }
    }

    // Two triangles per side of the cube, covering its four corners, each
    // wound so that the viewer draws it from outside: the viewer's normal
    // points into the cube, away from an eye outside it.
    ASSERT_EQ(cube.triangles.size(), 12u);
    // A side is keyed by its axis and by the sign of the coordinate its corners share, so (0, 1)
    // and (0, -1) are opposite sides.
    std::map<std::pair<int, int>, std::set<int>> corners_of_side;  // (axis, sign) -> point indices
    std::map<std::pair<int, int>, int> triangles_of_side;
    for (const auto& t : cube.triangles) {
        const Point n = viewer_normal(cube, t);
        int side_axis = -1, side_sign = 0;
        // A triangle lies in a side when all three corners have the same coordinate on one axis.
        // Exact comparison is right here, since corners of one side hold the same whole number.
        // For a triangle cutting through the cube no axis qualifies and side_axis stays -1.
        for (int axis = 0; axis < 3; ++axis) {
            const double c = model_point(cube.points[t[0]])[axis];
            if (c == model_point(cube.points[t[1]])[axis] && c == model_point(cube.points[t[2]])[axis]) {
                side_axis = axis;
                side_sign = c > 0 ? 1 : -1;
            }
        }
        ASSERT_GE(side_axis, 0) << "a triangle across the cube";
        // On the side at +1000 the sign is 1 and the normal must be negative on that axis; on the
        // side at -1000 it must be positive. In both cases the product is below zero.
        EXPECT_LT(n[side_axis] * side_sign, 0) << "side " << side_axis << " " << side_sign << " drawn from inside";
        triangles_of_side[{side_axis, side_sign}]++;
        corners_of_side[{side_axis, side_sign}].insert(t.begin(), t.end());
    }
    EXPECT_EQ(triangles_of_side.size(), 6u);
    for (const auto& [side, count] : triangles_of_side) EXPECT_EQ(count, 2);
    // Two triangles name six corners; four different ones among them mean that the pair shares
    // two, as the halves of a square do.
    for (const auto& [side, points] : corners_of_side) EXPECT_EQ(points.size(), 4u);

    // 12 triangles of 2000 x 2000 at extent 1000 can make the viewer's
    // 32-bit facing value wrap; with the extent chosen, the warning says so
    // and names a safe extent.
    EXPECT_NE(run.err.find("warning: 12 triangles are so large"), std::string::npos) << run.err;
}

// --progress, as the viewer runs convert: each stage a line of its own
// from the start, the fenced reader's stages among them, "writing" last,
// and the same file as without it.
TEST(ConvertCommand, ProgressLinesNameEveryStageAndChangeNothing) {
    ScratchFolder scratch;
    write_obj(scratch.file("cube.obj"), {cube_shape()});
    // The run without --progress gives the file to compare with and shows that progress lines do
    // not appear unasked.
    const RunResult quiet = run_glint(scratch, {"convert", scratch.file("cube.obj"), "-o", scratch.file("quiet.plg")});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("progress: "), std::string::npos) << quiet.err;
    const RunResult loud =
        run_glint(scratch, {"convert", "--progress", scratch.file("cube.obj"), "-o", scratch.file("loud.plg")});
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_EQ(read_text(scratch.file("quiet.plg")), read_text(scratch.file("loud.plg")));
    std::vector<std::string> stages;
    size_t at = 0;
    // Walks standard error line by line. Warnings may stand between the stages and are passed
    // over; any other line must be a progress line, and text without a closing line feed is an
    // error, because a reader taking whole lines would miss it.
    while (at < loud.err.size()) {
        const size_t end = loud.err.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "an unfinished line: " << loud.err.substr(at);
        const std::string line = loud.err.substr(at, end - at);
        at = end + 1;
        if (line.rfind("glint convert: warning:", 0) == 0) continue;
        ASSERT_EQ(line.rfind("progress: ", 0), 0u) << line;
        // 10 is the length of "progress: ", blank included, so only the stage's own words are
        // kept.
        stages.push_back(line.substr(10));
    }
    ASSERT_GE(stages.size(), 2u) << loud.err;
    EXPECT_EQ(stages.back(), "writing");
    EXPECT_TRUE(std::any_of(stages.begin(), stages.end(), [](const std::string& stage) {
        return stage.find("read") != std::string::npos;
    })) << loud.err;
}

// A stage quotes the file's name: a line feed in it must not end the line
// (the viewer would show the rest as glint's message), an escape must not
// reach the terminal.
TEST(ConvertCommand, ProgressLinesQuoteANameWithControlsEscaped) {
    ScratchFolder scratch;
    // The text after the line feed looks like a progress line itself. Unescaped, it would pass the
    // prefix check in the loop below, so the last check asks for the whole name on one line.
    const std::string name = scratch.file("cube\nprogress: \x1b[2J.obj");
    write_obj(name, {cube_shape()});
    const RunResult run = run_glint(scratch, {"convert", "--progress", name, "-o", scratch.file("cube.plg")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    std::vector<std::string> reading;
    // end gets its value in the condition before anything uses it, and at then moves past the line
    // feed just found.
    for (size_t at = 0, end; (end = run.err.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = run.err.substr(at, end - at);
        if (line.rfind("glint convert: warning:", 0) == 0) continue;
        ASSERT_EQ(line.rfind("progress: ", 0), 0u) << line;
        if (line.find("reading ") != std::string::npos) reading.push_back(line);
    }
    ASSERT_FALSE(reading.empty()) << run.err;
    EXPECT_NE(reading.front().find("cube\\x0Aprogress: \\x1B[2J.obj"), std::string::npos) << reading.front();
}

TEST(ConvertCommand, TwoSolidStlBecomesTwoObjectsWithIndicesOfTheirOwn) {
    ScratchFolder scratch;
    // With centres at -2 and 2 and a size of 1, the two solids span -3..-1 and 1..3 and do not
    // touch.
    const SourceShape left = tetrahedron_shape("left", {-2, 0, 0}, 1);
    const SourceShape right = tetrahedron_shape("right", {2, 0, 0}, 1);
    write_ascii_stl(scratch.file("pair.stl"), {left, right});
    const RunResult run = run_glint(scratch, {"convert", scratch.file("pair.stl"), "-o", scratch.file("pair.plg")});
    ASSERT_EQ(run.status, 0) << run.err;
    // STL stores three corners for each triangle and shares none, so a tetrahedron comes in as 12
    // points. A total of 8 vertices for both solids shows that equal corners were merged.
    EXPECT_NE(run.out.find("2 meshes, 8 vertices, 8 triangles"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 objects, 8 vertices, 8 triangles"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");

    const PlgText plg = converted(scratch.file("pair.plg"));
    ASSERT_EQ(plg.objects.size(), 2u);
    // The scene spans x -3..3 (largest), so the factor is 1000 / 3; source
    // x goes to minus file z (model +y, to the right on the screen).
    const std::map<std::string, double> expected_file_z = {{"left", 2000 / 3.0}, {"right", -2000 / 3.0}};
    // The expected place is looked up by name, so the two objects may come in either order.
    for (const PlgText::Object& object : plg.objects) {
        SCOPED_TRACE(object.name);
        ASSERT_TRUE(expected_file_z.count(object.name));
        ASSERT_EQ(object.points.size(), 4u);
        ASSERT_EQ(object.triangles.size(), 4u);
        // The mean of a tetrahedron's four corners is its centre.
        Point centre{0, 0, 0};
        for (const FilePoint& p : object.points) {
            for (int k = 0; k < 3; ++k) centre[k] += p[k] / 4.0;
        }
        // The coordinates were rounded to whole numbers, each off by up to a half, so the centre
        // is compared with a tolerance of 1.
        EXPECT_NEAR(centre[0], 0, 1);
        EXPECT_NEAR(centre[1], 0, 1);
        EXPECT_NEAR(centre[2], expected_file_z.at(object.name), 1);
        std::set<int> used;
        for (const auto& t : object.triangles) {
            used.insert(t.begin(), t.end());
            // Outside means the viewer's normal points back towards the
            // tetrahedron's own centre.
            const Point g = centroid(object, t);
            const Point to_centre = minus(model_point({int32_t(centre[0]), int32_t(centre[1]), int32_t(centre[2])}), g);
            // A positive product means that the normal and the direction to the centre agree, so
            // the normal points inward, as it must for a face drawn from outside.
            EXPECT_GT(dot(viewer_normal(object, t), to_centre), 0);
        }
        // Indices start at 0 in each object. If they ran on through the file, the second object
        // would use 4 to 7.
        EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3}));
    }
}

TEST(ConvertCommand, TrianglesThatCollapseWhenRoundedAreDroppedAndCounted) {
    ScratchFolder scratch;
    // A triangle of 0.0001 inside one of 1: at extent 1000 (factor 2000)
    // the small one's corners round to one point.
    SourceShape shapes{"flat",
                       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2, 0.2, 0}, {0.2001, 0.2, 0}, {0.2, 0.2001, 0}},
                       {{0, 1, 2}, {3, 4, 5}}};
    write_obj(scratch.file("flat.obj"), {shapes});
    const RunResult run = run_glint(scratch, {"convert", scratch.file("flat.obj"), "-o", scratch.file("flat.plg")});
    ASSERT_EQ(run.status, 0) << run.err;
    // With a factor of 2000 the small triangle's sides are 0.0001 * 2000 = 0.2 units long, and its
    // corners fall on the same whole number.
    EXPECT_NE(run.out.find("dropped 1 triangle that collapsed when rounded to whole numbers"), std::string::npos)
        << run.out;
    const PlgText plg = converted(scratch.file("flat.plg"));
    ASSERT_EQ(plg.objects.size(), 1u);
    EXPECT_EQ(plg.objects[0].triangles.size(), 1u);
    EXPECT_EQ(plg.objects[0].points.size(), 3u) << "the dropped triangle's points stay out";
}

TEST(ConvertCommand, FacesThatCannotBeDrawnAreSkippedAndCounted) {
    ScratchFolder scratch;
    // A corner without a number (NaN) and a line: neither can become a
    // triangle; the NaN must not reach the bounding box either.
    write_text(scratch.file("mixed.obj"), "v nan 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 2 3 4\nl 1 2\n");
    const RunResult run =
        run_glint(scratch, {"convert", scratch.file("mixed.obj"), "-o", scratch.file("mixed.plg"), "--extent", "1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The two are the triangle that uses the NaN corner and the line; only the face 2 3 4 is left.
    EXPECT_NE(run.out.find("skipped 2 faces"), std::string::npos) << run.out;
    const PlgText plg = converted(scratch.file("mixed.plg"));
    ASSERT_EQ(plg.objects.size(), 1u);
    ASSERT_EQ(plg.objects[0].triangles.size(), 1u);
    std::set<FilePoint> points(plg.objects[0].points.begin(), plg.objects[0].points.end());
    // The used corners span 0 to 1 on each axis, so they land on -1000 and 1000 exactly; a NaN in
    // the box would have spoiled them all. Source x goes to minus file z, so the corner 1 0 0 is
    // the point with z = -1000.
    EXPECT_EQ(points, (std::set<FilePoint>{{-1000, -1000, -1000}, {1000, -1000, 1000}, {-1000, 1000, 1000}}));
}

TEST(ConvertCommand, AChosenNameIsSanitisedAndNumberedForSeveralObjects) {
    ScratchFolder scratch;
    write_obj(scratch.file("pair.obj"), {tetrahedron_shape("a", {-2, 0, 0}, 1), tetrahedron_shape("b", {2, 0, 0}, 1)});
    RunResult run =
        run_glint(scratch, {"convert", scratch.file("pair.obj"), "-o", scratch.file("pair.plg"), "--name", "my model"});
    ASSERT_EQ(run.status, 0) << run.err;
    PlgText plg = converted(scratch.file("pair.plg"));
    ASSERT_EQ(plg.objects.size(), 2u);
    // Blanks separate the fields of a PLG header, so one inside the name would push a word into
    // the place of the vertex count. It becomes an underscore, and the number keeps the two
    // objects apart.
    EXPECT_EQ(plg.objects[0].name, "my_model_1");
    EXPECT_EQ(plg.objects[1].name, "my_model_2");

    write_obj(scratch.file("one.obj"), {tetrahedron_shape("a", {0, 0, 0}, 1)});
    run = run_glint(scratch,
                    {"convert", scratch.file("one.obj"), "-o", scratch.file("one.plg"), "--name", "tab\there\x1a"});
    ASSERT_EQ(run.status, 0) << run.err;
    plg = converted(scratch.file("one.plg"));
    ASSERT_EQ(plg.objects.size(), 1u);
    // The tab and the control byte 0x1A each become one underscore. A single object gets no
    // number.
    EXPECT_EQ(plg.objects[0].name, "tab_here_");
}

TEST(ConvertCommand, ASmallerTriangleBudgetIsKept) {
    ScratchFolder scratch;
    write_obj(scratch.file("torus.obj"), {torus_shape(40, 20)});
    const RunResult run = run_glint(
        scratch, {"convert", scratch.file("torus.obj"), "-o", scratch.file("torus.plg"), "--max-triangles", "300"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A torus of 40 by 20 steps has 40 * 20 = 800 vertices and two triangles for each, 1600 in
    // all.
    EXPECT_NE(run.out.find("800 vertices, 1600 triangles"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("simplified to fit 15000 vertices and 300 triangles"), std::string::npos) << run.out;
    const PlgText plg = converted(scratch.file("torus.plg"));
    ASSERT_EQ(plg.objects.size(), 1u);
    EXPECT_LE(plg.objects[0].triangles.size(), 300u);
    // The lower bound catches a simplifier that overshoots: a result far below the budget would
    // meet the limit but waste detail.
    EXPECT_GE(plg.objects[0].triangles.size(), 250u);
}

// One model that must fail. extra is either empty or exactly one option with its value, since the
// test reads its first two entries.
struct BadModel {
    const char* file;
    const char* content;  // nullptr: the file is not created
    const char* reason;
    std::vector<std::string> extra;
};

class ConvertBadModel : public ::testing::TestWithParam<BadModel> {};

// Runs once for each row of the table below. The message has to start with the command and the
// model's full path, so that a user can see which file is meant, and no output may be left behind.
TEST_P(ConvertBadModel, FailsNamingTheFileAndTheReason) {
    const BadModel& c = GetParam();
    ScratchFolder scratch;
    const std::string model = scratch.file(c.file);
    // The row without content leaves its file missing on purpose. The ribbon's row writes an empty
    // file here, which the generated model replaces further down.
    if (c.content != nullptr) write_text(model, c.content);
    std::string ribbon;
    if (std::string(c.file) == "ribbon.obj") {
        // 16000 triangles 2 long and 0.001 wide: over the budget, and at
        // extent 1 nothing of them survives rounding.
        for (int i = 0; i <= 8000; ++i) {
            ribbon +=
                "v " + std::to_string(-1 + i / 4000.0) + " 0 0\nv " + std::to_string(-1 + i / 4000.0) + " 0.001 0\n";
        }
        for (int i = 0; i < 8000; ++i) {
            // OBJ counts points from 1. Column i has its lower point at 2i + 1 and its upper one
            // at 2i + 2, so a to a + 3 are the corners of one cell; for the last, i = 7999, a + 3
            // is 16002, the last of the 2 * 8001 points.
            const int a = 2 * i + 1;
            ribbon += "f " + std::to_string(a) + " " + std::to_string(a + 2) + " " + std::to_string(a + 1) + "\n";
            ribbon += "f " + std::to_string(a + 1) + " " + std::to_string(a + 2) + " " + std::to_string(a + 3) + "\n";
        }
        write_text(model, ribbon);
    }
    const std::string plg = scratch.file("out.plg");
    RunResult run;
    if (c.extra.empty()) {
        run = run_glint(scratch, {"convert", model, "-o", plg});
    } else {
        run = run_glint(scratch, {"convert", model, "-o", plg, c.extra[0], c.extra[1]});
    }
    // Status 1, not 2: the command line is sound and the fault lies in the model.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("glint convert: " + model + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(plg));
}

// The rows fail at different stages. Some files cannot be opened or read; others read but hold no
// mesh or no triangle. dot.obj has a face whose points all coincide, so there is no size to scale
// by. line.obj does have a size, but its three points lie on one line and leave a triangle without
// area.
INSTANTIATE_TEST_SUITE_P(
    Files, ConvertBadModel,
    ::testing::Values(
        BadModel{"missing.obj", nullptr, "cannot open: No such file or directory", {}},
        BadModel{"notes.xyz", "these are not vertices\n", "cannot read the model", {}},
        BadModel{"empty.obj", "", "cannot read the model", {}},
        BadModel{"nodes.gltf",
                 R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "x"}]})",
                 "holds no meshes",
                 {}},
        BadModel{"lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2 3\n", "has no triangles", {}},
        BadModel{"points.obj", "v 0 0 0\nv 1 0 0\n", "has no triangles", {}},
        BadModel{"dot.obj", "v 1 2 3\nv 1 2 3\nv 1 2 3\nf 1 2 3\n", "has no size", {}},
        BadModel{"line.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", "every triangle collapsed when rounded", {}},
        BadModel{"ribbon.obj", "", "nothing is left after simplifying", {"--extent", "1"}}));

TEST(ConvertCommand, AnUnwritableOutputIsAFault) {
    ScratchFolder scratch;
    write_obj(scratch.file("cube.obj"), {cube_shape()});
    const std::string plg = scratch.file("no-such-folder/cube.plg");
    const RunResult run = run_glint(scratch, {"convert", scratch.file("cube.obj"), "-o", plg});
    EXPECT_EQ(run.status, 1);
    // The message names the output and not the model, because the model was read without trouble.
    EXPECT_NE(run.err.find(plg + ": cannot write: No such file or directory"), std::string::npos) << run.err;
}

TEST(ConvertCommand, AFailedConversionLeavesAnEarlierOutputAlone) {
    ScratchFolder scratch;
    // The earlier output has known contents, so the test can tell a file left alone from one
    // emptied or replaced. The model holds only a line, which makes the conversion fail.
    write_text(scratch.file("kept.plg"), "kept 0 0\n");
    write_text(scratch.file("lines.obj"), "v 0 0 0\nv 1 0 0\nl 1 2\n");
    const RunResult run = run_glint(scratch, {"convert", scratch.file("lines.obj"), "-o", scratch.file("kept.plg")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_text(scratch.file("kept.plg")), "kept 0 0\n");
}

// Each parameter is the list of arguments after "convert". The word MODEL stands for a real cube
// file, whose path is known only once the test has made its scratch folder.
class ConvertUsage : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ConvertUsage, IsAUsageError) {
    ScratchFolder scratch;
    write_obj(scratch.file("cube.obj"), {cube_shape()});
    std::string command = shell_quoted(GLINT_EXE) + " convert";
    for (const std::string& argument : GetParam()) {
        // Each argument is quoted by itself, so it reaches the program as a single word whatever
        // characters it holds.
        command += " " + shell_quoted(argument == "MODEL" ? scratch.file("cube.obj") : argument);
    }
    command += " >/dev/null 2>" + shell_quoted(scratch.file("err"));
    const int raw = std::system(command.c_str());
    // The exit code has a meaning only after a normal exit, so this has to hold before the next
    // line reads it.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    EXPECT_NE(read_text(scratch.file("err")).find("Try 'glint convert --help'"), std::string::npos);
    // The rows pass out.plg as a relative name, so a file written by mistake would land in the
    // test's working folder and not in the scratch folder.
    EXPECT_FALSE(std::filesystem::exists("out.plg"));
}

// The rows cover missing parts (no model, no output, an option without its value), numbers out of
// range or with letters after them, an unknown axis, an unknown option and a second model. The
// model itself is sound, so only the arguments can be at fault.
INSTANTIATE_TEST_SUITE_P(Arguments, ConvertUsage,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"MODEL"},
                                           std::vector<std::string>{"MODEL", "-o"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--extent", "0"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--extent", "5462"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--extent", "12x"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--max-triangles", "0"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--max-triangles",
                                                                    "15001"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--up", "w"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--name"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--bogus"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--import-memory", "0"},
                                           std::vector<std::string>{"MODEL", "-o", "out.plg", "--import-seconds", "1s"},
                                           std::vector<std::string>{"MODEL", "MODEL", "-o", "out.plg"}));

TEST(ConvertCommand, HelpDescribesTheCommand) {
    ScratchFolder scratch;
    const RunResult run = run_glint(scratch, {"convert", "--help"});
    EXPECT_EQ(run.status, 0);
    // The usage line must open the output; nothing may be printed before it.
    EXPECT_EQ(run.out.rfind("Usage: glint convert MODEL -o OBJECT.plg", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--up AXIS"), std::string::npos);
}

}  // namespace
}  // namespace convert_test
