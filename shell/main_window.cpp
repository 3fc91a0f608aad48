// The program's spine: the class, the one main window, the message loop and
// the dispatch of the window's messages to the display, the frame driver and
// the controls.
#include "shell/main_window.h"

#include "display/display_surface.h"
#include "render/frame_driver.h"
#include "shell/controls.h"
#include "shell/program.h"
#include "view/view_state.h"

namespace {

constexpr const char* MAIN_CLASS_NAME = "PlgWndClass";
constexpr const char* MAIN_MENU_NAME = "PlgMenu";
constexpr const char* MAIN_WINDOW_TITLE = "Glintvale";

constexpr const char* PALETTE_REFUSAL =
    "Since this program uses the WinG library, it will only run correctly in modes with 256 or more colors.";

// A 16-colour screen cannot show the 236 colours of the map; every other
// size passes, 0 (a screen without a palette) included.
void refuse_sixteen_colour_display() {
    if (platform_display_palette_size() != 16) return;
    platform_message_box(platform_focus_window(), PALETTE_REFUSAL, "Fatal Error", MESSAGE_BOX_STOP);
    platform_exit_process(0);
}

// The mouse messages carry x in the low and y in the high 16 bits, each an
// unsigned number.
int32_t point_x(intptr_t lparam) { return static_cast<int32_t>(static_cast<uint32_t>(lparam) & 0xFFFFu); }
int32_t point_y(intptr_t lparam) { return static_cast<int32_t>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFFu); }

}  // namespace

int glintvale_entry(InstanceHandle instance, InstanceHandle previous, const char*, int show_command) {
    if (previous == nullptr && register_main_class(instance) == 0) return 0;
    if (open_main_window(instance, show_command) == 0) return 0;
    return platform_run_message_loop();
}

uint16_t register_main_class(InstanceHandle instance) {
    const WindowClass window_class = {MAIN_CLASS_NAME, main_window_procedure, MAIN_MENU_NAME, instance};
    return platform_register_class(&window_class);
}

int open_main_window(InstanceHandle instance, int) {
    instance_handle = instance;
    WindowHandle window = platform_create_window(MAIN_CLASS_NAME, MAIN_WINDOW_TITLE, FRAME_WIDTH, FRAME_HEIGHT);
    if (window == nullptr) return 0;
    platform_show_window(window);
    return 1;
}

intptr_t main_window_procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    switch (message) {
        case MSG_CREATE:
            forget_wheel_turn();
            refuse_sixteen_colour_display();
            start_display();
            return 0;
        case MSG_DESTROY:
            destroy_display();
            platform_post_quit(0);
            return 0;
        case MSG_PAINT:
            // The frame buffer is cleared after every presentation, so each
            // paint draws the whole frame again from the current view.
            platform_begin_paint(window);
            if (g_view.object_loaded != 0) draw_frame(window);
            platform_end_paint(window);
            return 0;
        case MSG_KEY_DOWN: return handle_key_down(window, static_cast<uint32_t>(wparam));
        case MSG_COMMAND: return handle_command(window, wparam, lparam);
        case MSG_MOUSE_MOVE: return handle_mouse_move(window, point_x(lparam), point_y(lparam));
        case MSG_BUTTON_DOWN: return handle_button_down(window, point_x(lparam), point_y(lparam));
        case MSG_BUTTON_UP: return handle_button_up(window, point_x(lparam), point_y(lparam));
        case MSG_MOUSE_WHEEL: return handle_mouse_wheel(window, static_cast<int32_t>(wparam));
        default: return platform_default_procedure(window, message, wparam, lparam);
    }
}
