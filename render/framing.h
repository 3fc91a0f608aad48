// The framing rule: the nearest distance from which the whole object is in
// the frame with a margin, seen from the current yaw and pitch. Home in the
// viewer, glint's thumbnails and the placement of the objects glint writes
// all frame an object by this one rule.
#pragma once

#include <cstdint>

#include "display/display_surface.h"

// The border a framed object keeps clear on every side of the frame, in
// frame pixels: a twentieth of its height, so a thumbnail's blended outline
// stays clear of its edges at every size.
constexpr int32_t FRAMING_MARGIN = FRAME_HEIGHT / 20;

// True when every vertex in use, seen from `distance` at the current yaw
// and pitch, is in front of the eye and at least FRAMING_MARGIN pixels
// inside the frame. Works through the frame's own transform and projection
// (it overwrites both, as a frame does) and leaves g_view as it found it.
bool object_inside_frame(int32_t distance);

// The nearest distance at the current yaw and pitch at which
// object_inside_frame holds, searched up to the farthest distance at which
// the frame's 32-bit arithmetic stays exact for this object (that one when
// none nearer shows it whole). The current distance when there is nothing
// to frame: no vertices, or coordinates so large that no distance gives an
// exact frame. Needs the trigonometric tables; changes no view field.
int32_t framing_distance();
