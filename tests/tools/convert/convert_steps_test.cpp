// The steps of glint convert called in-process: folded slivers and names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/glint/convert_model.h"

namespace {

// A closed tetrahedron over points 0..3, in the viewer's winding.
std::vector<ConvertedTriangle> tetrahedron() { return {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}}; }

TEST(DropFoldedPairs, ASliverFoldedBackOverALoneCornerGoes) {
    std::vector<ConvertedTriangle> triangles = tetrahedron();
    // Point 4 belongs only to the two triangles over 0, 1, 4.
    triangles.push_back({0, 1, 4});
    triangles.push_back({1, 0, 4});
    EXPECT_EQ(drop_folded_pairs(&triangles, 5), 2);
    ASSERT_EQ(triangles.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(triangles[i].a, tetrahedron()[i].a);
        EXPECT_EQ(triangles[i].b, tetrahedron()[i].b);
        EXPECT_EQ(triangles[i].c, tetrahedron()[i].c);
    }
}

TEST(DropFoldedPairs, ABackToBackPairWhoseCornersAllBelongToTheSurfaceStays) {
    std::vector<ConvertedTriangle> triangles = tetrahedron();
    triangles.push_back({0, 1, 2});  // the first face turned round: every corner is shared
    EXPECT_EQ(drop_folded_pairs(&triangles, 4), 0);
    EXPECT_EQ(triangles.size(), 5u);
}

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
    EXPECT_EQ(objects[0].name, repeated("n", 97) + "_1");
    EXPECT_EQ(objects[11].name, repeated("n", 96) + "_12");
}

TEST(NameObjects, UnnamedMeshesTakeTheFileName) {
    std::vector<ConvertedObject> objects(2);
    objects[1].name = "wheel";
    name_objects(&objects, "", "car");
    EXPECT_EQ(objects[0].name, "car");
    EXPECT_EQ(objects[1].name, "wheel");
}

}  // namespace
