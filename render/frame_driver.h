// One frame from the current view: transform, draw, present, clear.
#pragma once

#include "platform/platform.h"

// Returns at once while no object is loaded. Otherwise draws the solid or
// wireframe frame into g_frame_buffer, presents it into the window's drawing
// target (acquired and released through the platform layer) and leaves the
// frame buffer cleared.
void draw_frame(WindowHandle window);

// The drawing half of draw_frame, without presenting: leaves the finished
// frame in g_frame_buffer. draw_frame is render_frame followed by the
// presentation; tools that need the indices (glint render) use this and then
// present_frame themselves, so both run the same code.
void render_frame();
