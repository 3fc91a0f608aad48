// The main window's widgets: the fixed-size top-level widget, the menu bar
// built from a menu template, and the client area that shows the frame and
// turns input into the procedure's messages.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct MenuTemplate;
struct QtWindow;

namespace qt_backend {

// Builds the widgets of window: a fixed-size top-level widget titled title
// (never nullptr), the menu bar of menu (none when it is nullptr) over a
// client area of client_width x client_height logical pixels showing
// window->image. Sets
// window->widget, window->menu_bar and window->client.
void build_main_window_widgets(QtWindow* window, const char* title, int32_t client_width, int32_t client_height,
                               const MenuTemplate* menu);

// What platform_release_drawing_target does: the client area shows what was
// just presented into the window's image.
void show_presented_image(QtWindow* window);

}  // namespace qt_backend
