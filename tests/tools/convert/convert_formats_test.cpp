// glint convert run on the same model written in each format it reads, and
// with each up axis: the object it writes is the same surface, turned the
// same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "tests/tools/convert/convert_fixtures.h"

namespace convert_test {
namespace {

TEST(ConvertCommand, ObjStlPlyAndOffGiveTheSameObject) {
    ScratchFolder scratch;
    const SourceShape tet = tetrahedron_shape("tet", {0, 0, 0}, 1);
    write_obj(scratch.file("tet.obj"), {tet});
    write_binary_stl(scratch.file("tet.stl"), tet);
    std::string off = "OFF\n4 4 0\n";
    std::string ply =
        "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
        "element face 4\nproperty list uchar int vertex_indices\nend_header\n";
    for (const Point& p : tet.points) {
        const std::string line = std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
        off += line;
        ply += line;
    }
    for (const Face& f : tet.faces) {
        const std::string line =
            "3 " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n";
        off += line;
        ply += line;
    }
    write_text(scratch.file("tet.off"), off);
    write_text(scratch.file("tet.ply"), ply);

    std::set<std::array<FilePoint, 3>> expected;
    for (const char* format : {"obj", "stl", "ply", "off"}) {
        SCOPED_TRACE(format);
        const std::string model = scratch.file(std::string("tet.") + format);
        const std::string plg = scratch.file(std::string("tet-") + format + ".plg");
        const RunResult run = run_glint(scratch, {"convert", model, "-o", plg});
        ASSERT_EQ(run.status, 0) << run.err;
        const PlgText text = converted(plg);
        ASSERT_EQ(text.objects.size(), 1u);
        EXPECT_EQ(text.objects[0].name, "tet");
        EXPECT_EQ(text.objects[0].points.size(), 4u);
        const auto triangles = surface_of(text.objects[0]);
        EXPECT_EQ(triangles.size(), 4u);
        if (expected.empty()) {
            expected = triangles;
        } else {
            EXPECT_EQ(triangles, expected);
        }
    }
}

// A corner with legs of 3, 2 and 1 along source x, y and z. Which file axis
// each leg lands on, and at which end of it the corner lies, shows the
// turn. File y is model z, up on the screen; file x is model x, towards
// the first frame's eye; minus file z is model y, to its right.
struct UpCase {
    const char* up;
    int leg_on_file_axis[3];  // source leg length lying along file x, y, z
    int corner_sign[3];       // -1: the corner is at the low end of that file axis
};

class ConvertUpAxis : public ::testing::TestWithParam<UpCase> {};

TEST_P(ConvertUpAxis, PutsTheUpAxisOnFileYAndTheFrontTowardsTheViewer) {
    const UpCase& c = GetParam();
    ScratchFolder scratch;
    SourceShape corner{
        "corner", {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}};
    write_obj(scratch.file("corner.obj"), {corner});
    const RunResult run = run_glint(scratch, {"convert", scratch.file("corner.obj"), "-o", scratch.file("corner.plg"),
                                              "--up", c.up, "--extent", "1000"});
    ASSERT_EQ(run.status, 0) << run.err;
    const PlgText plg = converted(scratch.file("corner.plg"));
    ASSERT_EQ(plg.objects.size(), 1u);
    const auto& points = plg.objects[0].points;
    ASSERT_EQ(points.size(), 4u);

    // The legs scale by 1000 / 1.5 and are centred: 3 -> 2000, 2 -> 1334, 1 -> 666.
    const std::map<int, int> span_of_leg = {{3, 2000}, {2, 1334}, {1, 666}};
    for (int axis = 0; axis < 3; ++axis) {
        int low = 1 << 30, high = -(1 << 30);
        for (const FilePoint& p : points) {
            low = std::min(low, p[axis]);
            high = std::max(high, p[axis]);
        }
        EXPECT_EQ(high - low, span_of_leg.at(c.leg_on_file_axis[axis])) << "file axis " << axis;
    }
    // The right-angle corner is the point every other point differs from
    // in exactly one coordinate.
    for (const FilePoint& candidate : points) {
        int single_differences = 0;
        for (const FilePoint& p : points) {
            int differing = 0;
            for (int k = 0; k < 3; ++k) differing += p[k] != candidate[k];
            single_differences += differing == 1;
        }
        if (single_differences != 3) continue;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(candidate[k] > 0 ? 1 : -1, c.corner_sign[k]) << "file axis " << k;
        return;
    }
    ADD_FAILURE() << "no right-angle corner in the output";
}

// +y up: file (z, y, -x). +z up (front -y): file (-y, z, -x). +x up (front
// +z): file (z, x, y). The negative axes turn the model over.
INSTANTIATE_TEST_SUITE_P(Axes, ConvertUpAxis,
                         ::testing::Values(UpCase{"y", {1, 2, 3}, {-1, -1, 1}}, UpCase{"+y", {1, 2, 3}, {-1, -1, 1}},
                                           UpCase{"z", {2, 1, 3}, {1, -1, 1}}, UpCase{"x", {1, 3, 2}, {-1, -1, -1}},
                                           UpCase{"-y", {1, 2, 3}, {1, 1, 1}}, UpCase{"-z", {2, 1, 3}, {-1, 1, 1}},
                                           UpCase{"-x", {1, 3, 2}, {-1, 1, 1}}));

}  // namespace
}  // namespace convert_test
