// Before the first open every record is zero. Kept in its own binary so no
// other case can have written the records first.
#include <gtest/gtest.h>

#include "model/mesh.h"
#include "tests/support/zero_view.h"
#include "view/view_state.h"

TEST(StartState, MeshCountsAreZeroBeforeTheFirstOpen) {
    EXPECT_EQ(g_mesh.vertex_count, 0);
    EXPECT_EQ(g_mesh.triangle_count, 0);
    EXPECT_EQ(g_mesh.drawn_triangle_count, 0);
    EXPECT_EQ(g_mesh.extent, 0);
    EXPECT_EQ(g_mesh.scale, 0);
}

TEST(StartState, EveryViewStateFieldIsZeroBeforeTheFirstOpen) { test_support::expect_view_all_zero(g_view); }
