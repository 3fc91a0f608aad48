// The steps of glint convert called in-process: folded slivers and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/convert/convert_fixtures.h"
#include "tools/glint/convert/convert_model.h"
#include "tools/glint/convert/convert_shells.h"

namespace {

// A closed tetrahedron over points 0..3, in the viewer's winding.
std::vector<ConvertedTriangle> tetrahedron() { return {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}; }

// Six triangles over five points go in: the four faces of the tetrahedron and two more lying back
// to back. The pair can go because nothing else uses point 4, so removing it leaves the
// tetrahedron closed. The return value counts triangles, not pairs, hence 2.
TEST(DropFoldedPairs, ASliverFoldedBackOverALoneCornerGoes) {
    std::vector<ConvertedTriangle> triangles = tetrahedron();
    // Point 4 belongs only to the two triangles over 0, 1, 4.
    triangles.push_back({0, 1, 4});
    // Read from corner 0 this is 0, 4, 1, the reverse of 0, 1, 4, so the two triangles cover the
    // same area and face opposite ways.
    triangles.push_back({1, 0, 4});
    EXPECT_EQ(drop_folded_pairs(&triangles, 5), 2);
    ASSERT_EQ(triangles.size(), 4u);
    // Comparing corner by corner pins more than the set of faces: the survivors stay in their
    // order, and each still starts at the same corner.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(triangles[i].a, tetrahedron()[i].a);
        EXPECT_EQ(triangles[i].b, tetrahedron()[i].b);
        EXPECT_EQ(triangles[i].c, tetrahedron()[i].c);
    }
}

// Each corner of a tetrahedron lies in three faces, so this pair has no corner to itself. Opposite
// winding alone is not enough for removal: dropping both triangles here would tear a face out of
// the surface.
TEST(DropFoldedPairs, ABackToBackPairWhoseCornersAllBelongToTheSurfaceStays) {
    std::vector<ConvertedTriangle> triangles = tetrahedron();
    triangles.push_back({0, 1, 2});  // the first face turned round: every corner is shared
    EXPECT_EQ(drop_folded_pairs(&triangles, 4), 0);
    EXPECT_EQ(triangles.size(), 5u);
}

// 1, 2, 0 is 0, 1, 2 started one corner later, so both triangles face the same way. No other
// triangle uses these corners, which leaves the equal winding as the reason they stay.
TEST(DropFoldedPairs, TheSameWindingTwiceIsNoFold) {
    std::vector<ConvertedTriangle> triangles = {{0, 1, 2}, {1, 2, 0}};
    EXPECT_EQ(drop_folded_pairs(&triangles, 3), 0);
    EXPECT_EQ(triangles.size(), 2u);
}

struct NameCase {
    std::string given;
    std::string expected;
};

class SanitiseObjectName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SanitiseObjectName, GivesOneHeaderTokenOfAtMost99Bytes) {
    const std::string name = sanitise_object_name(GetParam().given);
    EXPECT_EQ(name, GetParam().expected);
    // The limit is in bytes, as size() counts them, so a name of two-byte letters reaches it after
    // half as many letters.
    EXPECT_LE(name.size(), MAX_OBJECT_NAME);
}

std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(Names, SanitiseObjectName,
                         ::testing::Values(NameCase{"teapot", "teapot"}, NameCase{"", "object"},
                                           NameCase{"my teapot", "my_teapot"}, NameCase{"a\tb\nc\rd", "a_b_c_d"},
                                           NameCase{std::string("ctrl\x1aZ"), "ctrl_Z"}, NameCase{"del\x7f", "del_"},
                                           NameCase{repeated("x", 150), repeated("x", 99)},
                                           // 60 two-byte letters: cut after 49 of them (98 bytes), not inside the 50th.
                                           NameCase{repeated("\xc3\xa9", 60), repeated("\xc3\xa9", 49)}));

TEST(NameObjects, SeveralObjectsWithAChosenNameAreNumberedWithinTheLimit) {
    std::vector<ConvertedObject> objects(12);
    name_objects(&objects, repeated("n", 120), "stem");
    // The name is cut to make room for its own suffix: 97 + 2 bytes for "_1" and 96 + 3 for "_12"
    // both give 99. Cutting after adding the number would lose the digits and leave the twelve
    // names equal.
    EXPECT_EQ(objects[0].name, repeated("n", 97) + "_1");
    EXPECT_EQ(objects[11].name, repeated("n", 96) + "_12");
}

// With no chosen name, a mesh that has its own name keeps it, and the stem fills in for the empty
// one, without a number here.
TEST(NameObjects, UnnamedMeshesTakeTheFileName) {
    std::vector<ConvertedObject> objects(2);
    objects[1].name = "wheel";
    name_objects(&objects, "", "car");
    EXPECT_EQ(objects[0].name, "car");
    EXPECT_EQ(objects[1].name, "wheel");
}

}  // namespace

namespace shells {

// A tetrahedron's four corners and its faces in the viewer's winding
// (clockwise seen from outside), placed at `x`.
void add_tetrahedron(SourceMesh* mesh, float x, bool inward, int faces = 4) {
    // Positions hold three floats a point, so this is the index of the first new corner. Adding it
    // to each face index lets several tetrahedra share one mesh without sharing points.
    const uint32_t base = static_cast<uint32_t>(mesh->positions.size() / 3);
    for (float p : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) mesh->positions.push_back(p);
    for (int i = 0; i < 4; ++i) mesh->positions[(base + static_cast<uint32_t>(i)) * 3] += x;
    const uint32_t outward[4][3] = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
    for (int f = 0; f < faces; ++f) {
        const uint32_t* t = outward[f];
        // Swapping the second and third corners reverses the winding and keeps the first: 0, 3, 1
        // becomes 0, 1, 3.
        for (uint32_t k : {t[0], inward ? t[2] : t[1], inward ? t[1] : t[2]}) mesh->indices.push_back(base + k);
    }
}

struct ShellCase {
    const char* label;
    std::vector<bool> inward;  // per tetrahedron
    int faces;                 // per tetrahedron: 4 closes it
    int64_t turned;
};

class TurnShellsOutward : public ::testing::TestWithParam<ShellCase> {};

// Each closed shell is turned on its own; an open one is left as it is.
TEST_P(TurnShellsOutward, TurnsOnlyClosedShellsThatFaceInward) {
    const ShellCase& c = GetParam();
    SourceModel model, outward;
    model.meshes.emplace_back();
    outward.meshes.emplace_back();
    for (size_t i = 0; i < c.inward.size(); ++i) {
        add_tetrahedron(&model.meshes[0], 3.f * static_cast<float>(i), c.inward[i], c.faces);
        // The expected mesh is built facing outward, except that an open tetrahedron keeps the
        // direction it was given. Steps of 3 along x keep the unit-sized tetrahedra apart, so each
        // is a shell of its own.
        add_tetrahedron(&outward.meshes[0], 3.f * static_cast<float>(i), c.faces < 4 && c.inward[i], c.faces);
    }
    EXPECT_EQ(turn_shells_outward(&model), c.turned);
    // Turned round within the triangle, its first corner kept.
    EXPECT_EQ(model.meshes[0].indices, outward.meshes[0].indices);
}

INSTANTIATE_TEST_SUITE_P(Shells, TurnShellsOutward,
                         ::testing::Values(ShellCase{"OutwardIsKept", {false}, 4, 0},
                                           ShellCase{"InwardIsTurned", {true}, 4, 1},
                                           ShellCase{"EachShellOnItsOwn", {true, false, true}, 4, 2},
                                           ShellCase{"AnOpenSurfaceIsLeftAsItIs", {true}, 3, 0}),
                         [](const ::testing::TestParamInfo<ShellCase>& info) { return std::string(info.param.label); });

// The two triangles use each edge once in either direction, as a closed shell does, but their
// volumes cancel to zero. With no inside there is no outward direction to turn them to.
TEST(TurnShellsOutward, ABackToBackPairEnclosesNothingAndIsLeft) {
    SourceModel model;
    model.meshes.push_back({"pair", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 1}});
    EXPECT_EQ(turn_shells_outward(&model), 0);
    EXPECT_EQ(model.meshes[0].indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 1}));
}

// Closed means each edge is run by exactly two triangles, once each way:
// a face wound against its neighbours, or an edge four triangles share,
// leaves no inside to judge by, however the volume comes out.
TEST(TurnShellsOutward, ClosedOnlyWhenEachEdgeRunsOnceEachWay) {
    // The unit tetrahedron at 0-3; 4-5 with 0-1 make the same one turned
    // half round the x axis, sharing the edge 0-1; 6-9 one further off.
    const std::vector<float> positions = {0, 0, 0,  1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0,
                                          0, 0, -1, 5, 0, 0, 6, 0, 0, 5, 1, 0, 5, 0,  1};
    const std::vector<uint32_t> inward = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    auto with = [&](std::vector<uint32_t> more) {
        more.insert(more.begin(), inward.begin(), inward.end());
        return more;
    };
    std::vector<uint32_t> one_face_against = inward;
    std::swap(one_face_against[1], one_face_against[2]);  // 0 1 2: the edge 0-1 runs 0 to 1 twice
    struct Case {
        const char* label;
        std::vector<uint32_t> indices;
        int64_t turned;
    };
    const Case cases[] = {
        {"closed and inward", inward, 1},
        {"one face wound against the others", one_face_against, 0},
        {"a face given twice", with({1, 2, 3}), 0},
        {"two shells sharing an edge", with({0, 4, 1, 0, 1, 5, 0, 5, 4, 1, 4, 5}), 0},
        {"two shells apart", with({6, 8, 7, 6, 7, 9, 6, 9, 8, 7, 8, 9}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SourceModel model;
        model.meshes.push_back({"m", positions, c.indices});
        EXPECT_EQ(turn_shells_outward(&model), c.turned);
    }
}

}  // namespace shells

// glint check names the closed shells that face inward (the viewer would
// show their far side), in text and JSON, and nothing else.
TEST(CheckInwardShells, AClosedShellFacingInwardIsWarnedOf) {
    convert_test::ScratchFolder scratch;
    const char* header = "tet 4 4\n0 0 0\n100 0 0\n0 100 0\n0 0 100\n";
    struct Case {
        const char* label;
        std::string faces;
        bool warned;
    };
    // The inward faces are the outward ones with their last two corners swapped. The open case
    // repeats face 0 3 2 in place of 1 2 3, so the count of four in the header still holds while
    // one side is missing.
    const std::vector<Case> cases = {
        {"outward", "1 3 0 1 2\n1 3 0 3 1\n1 3 0 2 3\n1 3 1 3 2\n", false},
        {"inward", "1 3 0 2 1\n1 3 0 1 3\n1 3 0 3 2\n1 3 1 2 3\n", true},
        {"inward but open", "1 3 0 2 1\n1 3 0 1 3\n1 3 0 3 2\n1 3 0 3 2\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        convert_test::write_text(scratch.file("tet.plg"), header + c.faces);
        const convert_test::RunResult text = convert_test::run_glint(scratch, {"check", scratch.file("tet.plg")});
        const convert_test::RunResult json =
            convert_test::run_glint(scratch, {"check", "--json", scratch.file("tet.plg")});
        // The status is 0 in the warned case too: an inward shell is reported without failing the
        // check.
        EXPECT_EQ(text.status, 0) << text.err;
        // Comparing the search result with the flag tests both directions: the warning must appear
        // when expected and be absent otherwise.
        EXPECT_EQ(text.out.find("1 closed shell faces inward") != std::string::npos, c.warned) << text.out;
        EXPECT_EQ(json.out.find("{\"kind\":\"inward_shells\",\"count\":1,") != std::string::npos, c.warned) << json.out;
    }
}
