// Before the first open every record is zero. Kept in its own binary so no
// other case can have written the records first.
#include <gtest/gtest.h>

#include "model/mesh.h"
#include "view/view_state.h"

TEST(StartState, MeshCountsAreZeroBeforeTheFirstOpen) {
    EXPECT_EQ(g_mesh.vertex_count, 0);
    EXPECT_EQ(g_mesh.triangle_count, 0);
    EXPECT_EQ(g_mesh.drawn_triangle_count, 0);
    EXPECT_EQ(g_mesh.extent, 0);
    EXPECT_EQ(g_mesh.scale, 0);
}

TEST(StartState, EveryViewStateFieldIsZeroBeforeTheFirstOpen) {
    EXPECT_EQ(g_view.yaw, 0);
    EXPECT_EQ(g_view.pitch, 0);
    EXPECT_EQ(g_view.distance, 0);
    EXPECT_EQ(g_view.step_left_right, 0);
    EXPECT_EQ(g_view.step_up_down, 0);
    EXPECT_EQ(g_view.step_zoom, 0);
    EXPECT_EQ(g_view.wireframe, 0);
    EXPECT_EQ(g_view.object_loaded, 0);
    EXPECT_EQ(g_view.dragging, 0);
    EXPECT_EQ(g_view.anchor_x, 0);
    EXPECT_EQ(g_view.anchor_y, 0);
    EXPECT_EQ(g_view.anchor_yaw, 0);
    EXPECT_EQ(g_view.anchor_pitch, 0);
}
