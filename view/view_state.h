// The current view and the controls' own state: one instance, all zero at
// program start. A layer of its own below the others: the shell and glint
// write it, the renderer reads it and the display clears its wireframe flag,
// so it includes nothing of theirs.
#pragma once

#include <cstdint>

struct ViewState {
    int32_t yaw;              // whole degrees, turn about model z
    int32_t pitch;            // whole degrees, from model +z
    int32_t distance;         // model units from the origin
    int32_t step_left_right;  // degrees per left/right arrow
    int32_t step_up_down;     // degrees per up/down arrow
    int32_t step_zoom;        // model units per SPACE / V
    uint8_t wireframe;        // 1: wireframe frame, 0: solid
    int32_t object_loaded;    // nonzero once a path was chosen; never cleared
    int32_t dragging;         // between a button press and the next release
    int32_t anchor_x, anchor_y;
    int32_t anchor_yaw, anchor_pitch;
};

extern ViewState g_view;

// If a < -360 add 360; then if the result is > 360 subtract 360.
// One correction each: wrap_angle(900) is 540.
int32_t wrap_angle(int32_t a);

// wrap_angle followed by a reduction modulo 360 (keeping the sign) of what is
// still beyond -360..360, so no angle outside the trigonometric tables'
// range ever reaches the renderer whatever the step sizes.
int32_t keep_angle_in_range(int32_t a);
