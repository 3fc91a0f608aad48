// What the user touches once the window is up: keys, the left-button drag,
// the menu commands, the step dialog, the Keys box and the About box.
#include "shell/controls.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/arith.h"
#include "base/atoi_digits.h"
#include "render/frame_driver.h"
#include "render/framing.h"
#include "resources/resources.h"
#include "shell/converted_opens.h"
#include "shell/open_command.h"
#include "shell/program.h"
#include "view/view_state.h"

namespace {

constexpr const char* REENTER_MESSAGE = "Please re-enter ...";
constexpr const char* REENTER_CAPTION = "Error in input";

// What the wheel has turned beyond its last whole notch, in 120ths, with
// the sign of the turn; always within one notch either way.
int32_t g_wheel_remainder = 0;

// The step dialog's work: its prompt and the field it edits.
char g_input_prompt[80];
int32_t* g_input_field = nullptr;

// atoi's reading of a number (white space, an optional sign, the digits up
// to the first other character), except that a number outside the signed
// 32-bit range is refused instead of being undefined. Returns false for 0,
// for text without leading digits and for out-of-range numbers: all of them
// make the user type again.
bool parse_step(const char* text, int32_t* value) {
    const int64_t read = read_atoi_digits(text);
    if (read == 0 || read > INT32_MAX || read < INT32_MIN) return false;
    *value = static_cast<int32_t>(read);
    return true;
}

// The Keys box's text, a line for each row of the table, made once into
// static storage (the table is fixed, so every later call finds it made).
const char* key_help_text() {
    static char text[2048];
    if (text[0] != '\0') return text;
    size_t used = 0;
    for (int32_t i = 0; i < KEY_HELP_ROW_COUNT && used < sizeof text; ++i) {
        const int written = std::snprintf(text + used, sizeof text - used, "%s%s: %s", i == 0 ? "" : "\n",
                                          KEY_HELP_ROWS[i].control, KEY_HELP_ROWS[i].action);
        if (written < 0) break;
        used += static_cast<size_t>(written);
    }
    return text;
}

// One notch of the wheel moves a tenth of the way to the centre, or out by a
// ninth of the distance, so that a notch out undoes a notch in; never by
// less than the zoom step. Towards the screen is SPACE's way and away V's,
// so a negative step reverses the wheel as it reverses the keys. Unlike a
// key, a notch stops at the ends of the 32-bit range instead of wrapping:
// a long spin must not throw the eye from far behind to far in front.
int32_t distance_after_notch(int32_t distance, int32_t step, bool towards_screen) {
    const int64_t d = distance, s = step;
    const bool nearer = towards_screen == (s >= 0);
    const int64_t share = (d < 0 ? -d : d) / (nearer ? 10 : 9);
    const int64_t move = std::max(share, s < 0 ? -s : s);
    return static_cast<int32_t>(std::clamp<int64_t>(nearer ? d - move : d + move, INT32_MIN, INT32_MAX));
}

}  // namespace

void show_key_help(WindowHandle window) {
    platform_message_box(window, key_help_text(), KEY_HELP_CAPTION, MESSAGE_BOX_OK);
}

void apply_key(uint32_t key) {
    switch (key) {
        case KEY_SPACE: g_view.distance = subtract_low_32(g_view.distance, g_view.step_zoom); break;
        case KEY_LEFT: g_view.yaw = subtract_low_32(g_view.yaw, g_view.step_left_right); break;
        case KEY_UP: g_view.pitch = subtract_low_32(g_view.pitch, g_view.step_up_down); break;
        case KEY_RIGHT: g_view.yaw = add_low_32(g_view.yaw, g_view.step_left_right); break;
        case KEY_DOWN: g_view.pitch = add_low_32(g_view.pitch, g_view.step_up_down); break;
        case KEY_V: g_view.distance = add_low_32(g_view.distance, g_view.step_zoom); break;
        case KEY_W: g_view.wireframe = g_view.wireframe == 0 ? 1 : 0; break;
        // The steps stay: Home only chooses the distance.
        case KEY_HOME: g_view.distance = framing_distance(); break;
        default: break;
    }
    // Every key, even one without a function, ends with the angles put back
    // in range and one frame.
    g_view.yaw = keep_angle_in_range(g_view.yaw);
    g_view.pitch = keep_angle_in_range(g_view.pitch);
}

// F1 changes no view: its frame comes first, as every key's does, and the
// box then stands over it.
intptr_t handle_key_down(WindowHandle window, uint32_t key) {
    apply_key(key);
    draw_frame(window);
    if (key == KEY_F1) show_key_help(window);
    return 0;
}

intptr_t handle_command(WindowHandle window, uintptr_t wparam, intptr_t lparam) {
    switch (wparam) {
        case CMD_OPEN: open_plg_file(window); return 0;
        case CMD_OPEN_MODEL: open_model_file(window); return 0;
        case CMD_OPEN_ENVIRONMENT: open_environment_file(window); return 0;
        case CMD_EXIT: platform_post_close(window); return 0;
        case CMD_STEP_LEFT_RIGHT: ask_integer(window, "New Left/Right Step value :", &g_view.step_left_right); return 0;
        case CMD_STEP_UP_DOWN: ask_integer(window, "New Up/Down Step value :", &g_view.step_up_down); return 0;
        case CMD_STEP_ZOOM: ask_integer(window, "New Zoom In/Out Step value :", &g_view.step_zoom); return 0;
        case CMD_KEYS: show_key_help(window); return 0;
        case CMD_ABOUT: platform_dialog_box(instance_handle, "AboutBox", window, about_box_procedure, 0); return 0;
        default: return platform_default_procedure(window, MSG_COMMAND, wparam, lparam);
    }
}

intptr_t handle_button_down(WindowHandle, int32_t x, int32_t y) {
    g_view.dragging = 1;
    g_view.anchor_x = x;
    g_view.anchor_y = y;
    g_view.anchor_yaw = g_view.yaw;
    g_view.anchor_pitch = g_view.pitch;
    return 0;
}

intptr_t handle_mouse_move(WindowHandle window, int32_t x, int32_t y) {
    if (g_view.dragging == 0) return 0;
    apply_drag(x, y);
    draw_frame(window);
    return 0;
}

// A release applies the last press's anchor even when no drag was under
// way: the pointer is not captured, so a press may have happened elsewhere.
intptr_t handle_button_up(WindowHandle window, int32_t x, int32_t y) {
    g_view.dragging = 0;
    apply_drag(x, y);
    draw_frame(window);
    return 0;
}

// A slow scroll on a fine wheel comes in parts of a notch; kept, they add
// up to a notch as a coarse wheel's one turn does. A turn back first takes
// back what the other way had gathered. The frame follows once, after all
// the notches of this turn, since nobody could see the ones between.
intptr_t handle_mouse_wheel(WindowHandle window, int32_t delta) {
    const int64_t turned = int64_t{g_wheel_remainder} + delta;
    const int64_t notches = turned / WHEEL_NOTCH;
    g_wheel_remainder = static_cast<int32_t>(turned % WHEEL_NOTCH);
    if (notches == 0) return 0;
    // Each notch moves from where the last one left the eye. The distance
    // only runs one way until it stops at an end of the range, so a window
    // system's odd delta of millions of notches is done in a few hundred.
    const int64_t count = notches < 0 ? -notches : notches;
    for (int64_t n = 0; n < count; ++n) {
        const int32_t next = distance_after_notch(g_view.distance, g_view.step_zoom, notches > 0);
        if (next == g_view.distance) break;
        g_view.distance = next;
    }
    apply_key(0);  // the angles kept in range, as after every key
    draw_frame(window);
    return 0;
}

void forget_wheel_turn() { g_wheel_remainder = 0; }

// Recomputed from the anchor on every move, never accumulated, so the
// object follows the pointer: 3 pixels left add one degree of yaw, 3 pixels
// up one degree of pitch.
void apply_drag(int32_t x, int32_t y) {
    g_view.yaw = keep_angle_in_range(add_low_32(g_view.anchor_yaw, subtract_low_32(g_view.anchor_x, x) / 3));
    g_view.pitch = keep_angle_in_range(add_low_32(g_view.anchor_pitch, subtract_low_32(g_view.anchor_y, y) / 3));
}

int ask_integer(WindowHandle window, const char* prompt, int32_t* field) {
    std::snprintf(g_input_prompt, sizeof g_input_prompt, "%s", prompt != nullptr ? prompt : "");
    g_input_field = field;
    const intptr_t result = platform_dialog_box(instance_handle, "IntInput", window, int_input_procedure, 0);
    return result == 1 ? 1 : 0;
}

intptr_t int_input_procedure(WindowHandle dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    if (message == MSG_INIT_DIALOG) {
        char current[16];
        std::snprintf(current, sizeof current, "%d", g_input_field != nullptr ? *g_input_field : 0);
        platform_set_item_text(dialog, ID_PROMPT, g_input_prompt);
        platform_set_item_text(dialog, ID_NUMBER_EDIT, current);
        return 1;
    }
    if (message != MSG_COMMAND) return 0;
    if (wparam == static_cast<uintptr_t>(ID_OK)) {
        // An 80-byte buffer read with a limit of 79: at most 78 characters.
        char text[80];
        platform_get_item_text(dialog, ID_NUMBER_EDIT, text, 79);
        int32_t value = 0;
        if (!parse_step(text, &value)) {
            platform_message_box(dialog, REENTER_MESSAGE, REENTER_CAPTION, MESSAGE_BOX_OK);
            return 1;
        }
        if (g_input_field != nullptr) *g_input_field = value;
        platform_end_dialog(dialog, 1);
        return 1;
    }
    if (wparam == static_cast<uintptr_t>(ID_CANCEL)) {
        platform_end_dialog(dialog, 0);
        return 1;
    }
    return 0;
}

intptr_t about_box_procedure(WindowHandle dialog, uint32_t message, uintptr_t wparam, intptr_t) {
    if (message == MSG_INIT_DIALOG) return 1;
    if (message == MSG_COMMAND &&
        (wparam == static_cast<uintptr_t>(ID_OK) || wparam == static_cast<uintptr_t>(ID_CANCEL))) {
        platform_end_dialog(dialog, 1);
        return 1;
    }
    return 0;
}
