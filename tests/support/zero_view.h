// The view before anything has moved it: every field zero. Both the core's
// start state and the viewer's start-up must leave it so; one list of the
// fields keeps the two checks from drifting apart when a field is added.
#pragma once

#include <gtest/gtest.h>

#include "view/view_state.h"

namespace test_support {

inline void expect_view_all_zero(const ViewState& view) {
    EXPECT_EQ(view.yaw, 0);
    EXPECT_EQ(view.pitch, 0);
    EXPECT_EQ(view.distance, 0);
    EXPECT_EQ(view.step_left_right, 0);
    EXPECT_EQ(view.step_up_down, 0);
    EXPECT_EQ(view.step_zoom, 0);
    EXPECT_EQ(view.wireframe, 0);
    EXPECT_EQ(view.object_loaded, 0);
    EXPECT_EQ(view.dragging, 0);
    EXPECT_EQ(view.anchor_x, 0);
    EXPECT_EQ(view.anchor_y, 0);
    EXPECT_EQ(view.anchor_yaw, 0);
    EXPECT_EQ(view.anchor_pitch, 0);
}

}  // namespace test_support
