// A backend without a window system. Windows are images; message boxes are
// written to stderr; dialogs and the file chooser are cancelled at once.
#include "platform/offscreen/offscreen.h"

#include "platform/common/backend_calls.h"
#include "platform/common/no_converter.h"
#include "platform/common/window_head.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Behind the common head (platform/common/window_head.h).
struct OffscreenWindow : PlatformWindow {
    // The image frames are drawn into; offscreen_target and platform_acquire_drawing_target both
    // hand out its address.
    DrawingTarget target;
};

namespace {

uint32_t g_offscreen_pixels[FRAME_PIXELS];
// The one window there is. The empty braces leave the head at its defaults, so it has no
// procedure, and deliver answers 0, until backend_create_window sets one.
OffscreenWindow g_the_window = {{}, {g_offscreen_pixels, FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH}};
// Zeroed at the start, so a null class_name means that no class is registered yet. Registering
// copies the pointers only: the caller's strings must last as long as windows are created from
// them.
WindowClass g_class;
bool g_quit_posted = false;
int g_quit_code = 0;

}  // namespace

WindowHandle offscreen_window() { return &g_the_window; }

// The handle must be one this backend made, since the cast relies on an OffscreenWindow behind it;
// nullptr is not accepted here.
const DrawingTarget* offscreen_target(WindowHandle window) { return &static_cast<OffscreenWindow*>(window)->target; }

uint16_t platform_register_class(const WindowClass* window_class) {
    if (window_class == nullptr || window_class->procedure == nullptr) return 0;
    g_class = *window_class;
    return 1;
}

WindowHandle backend_create_window(const char* class_name, const char*, int32_t, int32_t) {
    if (g_class.class_name == nullptr || class_name == nullptr || std::strcmp(class_name, g_class.class_name) != 0)
        return nullptr;
    g_the_window.procedure = g_class.procedure;
    // MSG_CREATE runs inside this call, so the procedure has to be in the record before it; an
    // answer of -1 turns the creation into a failure.
    if (deliver(&g_the_window, MSG_CREATE, 0, 0) == -1) return nullptr;
    return &g_the_window;
}

void platform_show_window(WindowHandle window) { deliver(window, MSG_PAINT, 0, 0); }

// There is no message queue to wait on, so this returns at once, with the code posted before it or
// 0.
int platform_run_message_loop() { return g_quit_posted ? g_quit_code : 0; }

void platform_post_quit(int exit_code) {
    g_quit_posted = true;
    g_quit_code = exit_code;
}

void platform_post_close(WindowHandle window) { deliver(window, MSG_CLOSE, 0, 0); }

intptr_t platform_default_procedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message == MSG_CLOSE) deliver(window, MSG_DESTROY, 0, 0);
    return 0;
}

WindowHandle platform_focus_window() { return &g_the_window; }

void backend_message_box(WindowHandle, const char* text, const char* caption, MessageBoxKind) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

// The procedure is not called at all, not even with MSG_INIT_DIALOG; the caller just gets 0.
intptr_t platform_dialog_box(InstanceHandle, const char*, WindowHandle, DialogProcedure, intptr_t) { return 0; }
void backend_set_item_text(WindowHandle, int32_t, const char*) {}
int32_t platform_get_item_text(WindowHandle, int32_t, char* buffer, int32_t max_count) {
    // Leaves an empty string where there is room for its NUL, so a caller may read the buffer
    // without looking at the count.
    if (buffer != nullptr && max_count > 0) buffer[0] = '\0';
    return 0;
}

// The path buffer stays untouched, as after a cancelled chooser.
bool backend_choose_open_file(WindowHandle, const char*, const char*, const char*, char*, size_t) { return false; }

void backend_set_window_title(WindowHandle, const char*) {}

// glint runs no window commands; it has the helpers as commands of its own.
ConversionResult backend_convert_file(WindowHandle, ConversionKind kind, const char* input, char*, size_t,
                                      char* message, size_t message_capacity) {
    // The output buffer is not written and the answer is CONVERSION_UNAVAILABLE, so no converted
    // file comes from here and platform_discard_converted_file has nothing to remove.
    return write_no_converter_message(kind, input, message, message_capacity);
}
void platform_discard_converted_file(const char*) {}
void platform_begin_paint(WindowHandle) {}
void platform_end_paint(WindowHandle) {}
void platform_paint_now(WindowHandle window) { deliver(window, MSG_PAINT, 0, 0); }

int32_t platform_display_palette_size() { return 0; }

DrawingTarget* platform_acquire_drawing_target(WindowHandle window) {
    // nullptr gets the same image as the one window, so a caller can draw without creating a
    // window first.
    return window != nullptr ? &static_cast<OffscreenWindow*>(window)->target : &g_the_window.target;
}
void platform_release_drawing_target(WindowHandle, DrawingTarget*) {}

void platform_exit_process(int status) { std::exit(status); }
