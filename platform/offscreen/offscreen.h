// The offscreen backend: a window that is only a 600 x 400 image, for tools
// that draw frames without a window system (glint render, bench, turntable).
#pragma once

#include "platform/platform.h"

// A window with no procedure whose drawing target is an in-memory image of
// 600 x 400 0xFFRRGGBB pixels; always the same one.
WindowHandle offscreen_window();

// The image that frames presented to the window were written into.
const DrawingTarget* offscreen_target(WindowHandle window);
