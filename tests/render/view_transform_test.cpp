// The trigonometric tables, the view transform, the projection with its
// depth keys and the environment coordinates, pinned by hand-worked values.
#include <gtest/gtest.h>

#include "render/view_transform.h"
#include "render_support.h"

namespace {

// Pins the integer arithmetic that turns view angles and a distance into screen positions and
// texture coordinates. Each test starts from reset global state with freshly built trigonometric
// tables. Tests that need a view go through set_view, which fills g_view and derives
// g_view_transform from it. project_vertices and compute_env_coords then combine that transform
// with g_mesh and leave their results in g_vertex_projection and g_env_coords, so the transform
// has to be computed before either of them is called. Expected values are exact, because
// truncation and the rounding of right shifts are part of what is tested.
class ViewTransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_core_state();
        build_trig_tables();
    }

    // Setting g_view alone changes nothing downstream: the results follow g_view_transform, so the
    // recomputation belongs to every change of view.
    static void set_view(int32_t yaw, int32_t pitch, int32_t distance) {
        g_view.yaw = yaw;
        g_view.pitch = pitch;
        g_view.distance = distance;
        compute_view_transform();
    }
};

// The index is the raw table position, without TRIG_ANGLE_OFFSET added.
struct TableEntry {
    bool sine;
    int32_t index;
    int32_t value;
};

// Entries 0 and 720 of the cosine stand for the same angle yet hold 256 and 255: the shortened pi
// leaves 720 degrees just short of two full turns, and truncation drops the fraction.
TEST_F(ViewTransformTest, TellingTableEntries) {
    // The shortened pi and the truncation make these differ from the
    // rounded values.
    const TableEntry entries[] = {
        {true, 30, 127}, {true, 90, 255}, {false, 0, 256}, {false, 60, 128}, {false, 180, -255}, {false, 720, 255},
    };
    for (const TableEntry& e : entries) {
        const int32_t* table = e.sine ? g_trig_tables.sin_table : g_trig_tables.cos_table;
        EXPECT_EQ(table[e.index], e.value) << (e.sine ? "sin" : "cos") << "[" << e.index << "]";
    }
}

TEST_F(ViewTransformTest, OnlyCosineOfEntryZeroReaches256) {
    for (int32_t i = 0; i < TRIG_TABLE_SIZE; ++i) {
        EXPECT_LT(std::abs(g_trig_tables.sin_table[i]), 256) << "sin " << i;
        if (i != 0) {
            EXPECT_LT(std::abs(g_trig_tables.cos_table[i]), 256) << "cos " << i;
        }
    }
    EXPECT_EQ(g_trig_tables.cos_table[0], 256);
}

TEST_F(ViewTransformTest, ValuesTheViewAnglesRead) {
    // The offset moves negative angles to valid indices, so angle 0 does not read entry 0. That is
    // why cosine(0) is 255 here and not 256.
    auto sine = [](int32_t a) { return g_trig_tables.sin_table[a + TRIG_ANGLE_OFFSET]; };
    auto cosine = [](int32_t a) { return g_trig_tables.cos_table[a + TRIG_ANGLE_OFFSET]; };
    EXPECT_EQ(cosine(0), 255);
    EXPECT_EQ(sine(0), 0);
    EXPECT_EQ(sine(30), 127);
    // Not the mirror of sine(30): the slightly short angle falls just below 128 in size at 30 but
    // just above it at -30, and truncation towards zero then gives 127 and -128.
    EXPECT_EQ(sine(-30), -128);
    EXPECT_EQ(cosine(60), 128);
    EXPECT_EQ(cosine(-60), 127);
    EXPECT_EQ(sine(90), 255);
}

TEST_F(ViewTransformTest, RebuildingTheTablesGivesTheSameValues) {
    const TrigTables first = g_trig_tables;
    build_trig_tables();
    EXPECT_EQ(std::memcmp(&first, &g_trig_tables, sizeof first), 0);
}

// The tables give sine 0 and cosine 255 for the yaw, sine 221 and cosine 128 for the pitch. The
// rows carry a scale of 512, hence 2 * 255 = 510 and -2 * 221 = -442.
TEST_F(ViewTransformTest, InitialViewRowsDepthOffsetAndViewer) {
    set_view(0, 60, 150);
    const ViewTransform& t = g_view_transform;
    EXPECT_EQ(t.rot[0][0], 0);
    EXPECT_EQ(t.rot[0][1], 510);
    EXPECT_EQ(t.rot[0][2], 0);
    EXPECT_EQ(t.rot[1][0], 255);
    EXPECT_EQ(t.rot[1][1], 0);
    EXPECT_EQ(t.rot[1][2], -442);
    // sp * cy = 56355: negated before the shift gives -441, not -440.
    EXPECT_EQ(t.rot[2][0], -441);
    EXPECT_EQ(t.rot[2][1], 0);
    EXPECT_EQ(t.rot[2][2], -256);
    // 150 * 512, the distance in the same scale as the rows.
    EXPECT_EQ(t.depth_offset, 76800);
    // 150 * 56355 >> 16 is 128, with the fraction dropped; the height is 150 * 128 >> 8 = 75.
    EXPECT_EQ(t.viewer_x, 128);
    EXPECT_EQ(t.viewer_y, 0);
    EXPECT_EQ(t.viewer_z, 75);
}

struct ProjectedVertex {
    Vertex model;
    int32_t screen_x, screen_y, depth_key;
};

// A depth key is the squared distance from the viewer at (128, 0, 75): the origin gives 128 * 128
// + 75 * 75 = 22009. Screen positions are offsets from the centre (300, 200): for (0, 100, 0), X =
// 510 * 100 = 51000 and 51000 * 256 / 76800 = 170, so the column is 470.
TEST_F(ViewTransformTest, ThreeVerticesProjectWithTheirDepthKeys) {
    const ProjectedVertex cases[] = {
        {{0, 0, 0}, 300, 200, 22009},
        {{0, 100, 0}, 470, 200, 32009},
        {{10, 0, 20}, 300, 177, 16949},  // Y / Z = -23.9 truncates to -23
    };
    g_mesh.vertex_count = 3;
    for (int i = 0; i < 3; ++i) g_mesh.vertices[i] = cases[i].model;
    set_view(0, 60, 150);
    project_vertices(true);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_vertex_projection.in_front[i], 1);
        EXPECT_EQ(g_vertex_projection.screen_x[i], cases[i].screen_x);
        EXPECT_EQ(g_vertex_projection.screen_y[i], cases[i].screen_y);
        EXPECT_EQ(g_vertex_projection.depth_key[i], cases[i].depth_key);
    }
}

TEST_F(ViewTransformTest, VertexWithDepthExactlyZeroIsNotInFront) {
    // Z = -441 x - 256 z + 76800 is 0 at (0, 0, 300) and 256 at (0, 0, 299).
    g_mesh.vertex_count = 3;
    g_mesh.vertices[0] = {0, 0, 300};
    g_mesh.vertices[1] = {0, 0, 299};
    // Well behind the viewer: Z = 76800 - 256000 is negative.
    g_mesh.vertices[2] = {0, 0, 1000};
    set_view(0, 60, 150);
    project_vertices(true);
    EXPECT_EQ(g_vertex_projection.in_front[0], 0);
    EXPECT_EQ(g_vertex_projection.in_front[1], 1);
    EXPECT_EQ(g_vertex_projection.in_front[2], 0);
}

TEST_F(ViewTransformTest, ProjectionWithoutKeysLeavesEveryKey) {
    g_mesh.vertex_count = 2;
    g_mesh.vertices[0] = {5, 6, 7};
    g_mesh.vertices[1] = {-5, 6, -7};
    // Marker values that no squared distance of these vertices would reproduce together, since a
    // key of -99 cannot be a sum of squares.
    g_vertex_projection.depth_key[0] = 1234;
    g_vertex_projection.depth_key[1] = -99;
    set_view(10, 20, 300);
    project_vertices(false);
    EXPECT_EQ(g_vertex_projection.depth_key[0], 1234);
    EXPECT_EQ(g_vertex_projection.depth_key[1], -99);
    // Shows that the projection did run and only the keys were left out.
    EXPECT_EQ(g_vertex_projection.in_front[0], 1);
}

TEST_F(ViewTransformTest, ProjectionTouchesNoVertexAboveTheCount) {
    g_mesh.vertex_count = 1;
    // Slot 1 holds a usable vertex, so a loop running one too far would overwrite the markers
    // below.
    g_mesh.vertices[1] = {1, 2, 3};
    g_vertex_projection.screen_x[1] = 77;
    g_vertex_projection.depth_key[1] = 88;
    set_view(0, 60, 150);
    project_vertices(true);
    EXPECT_EQ(g_vertex_projection.screen_x[1], 77);
    EXPECT_EQ(g_vertex_projection.depth_key[1], 88);
}

struct EnvCase {
    int32_t yaw, pitch;
    Vector3 normal;
    int32_t u, v;
};

// Each coordinate is a row of the transform times the normal, shifted right by 9, plus 127. For
// the first case u is (510 * 127 >> 9) + 127 = 126 + 127 = 253. The shift rounds down, so the
// opposite normal gives 0 and not 1.
TEST_F(ViewTransformTest, EnvironmentCoordinates) {
    const EnvCase cases[] = {
        {0, 60, {0, 127, 0}, 253, 127},
        {0, 60, {0, -127, 0}, 0, 127},  // -64770 >> 9 is -127
        {0, 60, {0, 0, 0}, 127, 127},
        // Row 1 is (-326, -159, 362): the sum -65056 gives -128, so row -1.
        {-154, -45, {79, 40, -91}, 125, -1},
    };
    for (const EnvCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " (" << c.normal.x << ", " << c.normal.y << ", "
                                        << c.normal.z << ")");
        g_mesh.vertex_count = 1;
        g_mesh.normal_x[0] = c.normal.x;
        g_mesh.normal_y[0] = c.normal.y;
        g_mesh.normal_z[0] = c.normal.z;
        set_view(c.yaw, c.pitch, 150);
        compute_env_coords();
        EXPECT_EQ(g_env_coords.env_u[0], c.u);
        EXPECT_EQ(g_env_coords.env_v[0], c.v);
    }
}

// Checks the row behind the -1 case separately, so a wrong row can be told from a wrong shift.
// With the normal (79, 40, -91) it sums to -25754 - 6360 - 32942 = -65056.
TEST_F(ViewTransformTest, RowOneOfTheEnvMinusOneView) {
    set_view(-154, -45, 150);
    EXPECT_EQ(g_view_transform.rot[1][0], -326);
    EXPECT_EQ(g_view_transform.rot[1][1], -159);
    EXPECT_EQ(g_view_transform.rot[1][2], 362);
}

TEST_F(ViewTransformTest, EveryTableAngleGivesEnvCoordsInRange) {
    // Full-length normals in many directions, over all angles the tables
    // hold: u stays in 0..254, v in -1..254.
    g_mesh.vertex_count = 6;
    const Vector3 normals[] = {{127, 0, 0}, {-127, 0, 0}, {0, 127, 0}, {0, -127, 0}, {73, 73, 73}, {-73, -73, -73}};
    for (int i = 0; i < 6; ++i) {
        g_mesh.normal_x[i] = normals[i].x;
        g_mesh.normal_y[i] = normals[i].y;
        g_mesh.normal_z[i] = normals[i].z;
    }
    // The upper limit comes from a cosine of 256: a row element of 512 times 127, shifted by 9, is
    // 127, and adding 127 gives 254.
    for (int32_t yaw = -720; yaw < 720; yaw += 7) {
        for (int32_t pitch = -720; pitch < 720; pitch += 11) {
            set_view(yaw, pitch, 100);
            compute_env_coords();
            for (int i = 0; i < 6; ++i) {
                ASSERT_GE(g_env_coords.env_u[i], 0);
                ASSERT_LE(g_env_coords.env_u[i], 254);
                ASSERT_GE(g_env_coords.env_v[i], -1);
                ASSERT_LE(g_env_coords.env_v[i], 254);
            }
        }
    }
}

// The remainder keeps the sign of the angle, as % does in C++: 900 becomes 180 and -1000 becomes
// -280.
TEST_F(ViewTransformTest, AnglesBeyondTheTablesAreReducedModulo360) {
    // The controls never hand over such angles; if something did, the
    // lookup stays inside the tables instead of reading past them.
    set_view(180, -280, 150);
    const ViewTransform within = g_view_transform;
    set_view(900, -1000, 150);
    EXPECT_EQ(std::memcmp(&within, &g_view_transform, sizeof within), 0);
    set_view(INT32_MIN, INT32_MAX, 150);  // reduced to -128 and 127
    const ViewTransform extreme = g_view_transform;
    set_view(-128, 127, 150);
    EXPECT_EQ(std::memcmp(&extreme, &g_view_transform, sizeof extreme), 0);
}

TEST_F(ViewTransformTest, NegativeDistanceStillFollowsTheFormulas) {
    set_view(0, 60, -150);
    EXPECT_EQ(g_view_transform.depth_offset, -76800);
    // The shift rounds down, so this is -129, not the mirror of the 128 found at distance 150.
    EXPECT_EQ(g_view_transform.viewer_x, (-150 * (255 * 221)) >> 16);
    EXPECT_EQ(g_view_transform.viewer_z, (-150 * 128) >> 8);
    g_mesh.vertex_count = 1;
    g_mesh.vertices[0] = {0, 0, 0};
    project_vertices(true);
    // At the origin the depth is the offset alone, here -76800, so the vertex counts as behind the
    // viewer.
    EXPECT_EQ(g_vertex_projection.in_front[0], 0);
}

}  // namespace
