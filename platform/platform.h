// The small window-system interface the shell and the frame driver call.
//
// It offers, in our own names, only what the viewer asks of a window system:
// one main window built from a class description, a message loop, message
// boxes, modal dialogs built from the templates in resources/, a file-open
// chooser, the window title, synchronous paints, the display's palette size
// and the window's drawing target. Backends are chosen at link time:
// platform/qt (the Linux viewer, on Qt 6 Widgets), platform/win32 (the
// Windows viewer, on the Win32 API), platform/web (the browser edition, on
// an HTML page), platform/scripted (headless, for the shell tests) and
// platform/offscreen (glint: a window that is only an image). What they
// share before their own part lives in platform/common: the calls below
// that take strings are settled there once (backend_calls.h), and the head
// of the record behind every WindowHandle with what is done with it alike
// (window_head.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/display_surface.h"

struct PlatformWindow;  // a main window or a dialog
using WindowHandle = PlatformWindow*;
struct PlatformInstance;  // the program instance
using InstanceHandle = PlatformInstance*;

// Messages delivered to window and dialog procedures.
enum Message : uint32_t {
    MSG_CREATE = 1,   // window being created; procedure result -1 aborts
    MSG_DESTROY,      // window being destroyed
    MSG_PAINT,        // the client area needs drawing
    MSG_CLOSE,        // close asked (system menu, Alt+F4, post_close)
    MSG_KEY_DOWN,     // wparam: key code (KEY_* below, others pass through)
    MSG_COMMAND,      // wparam: menu item or control id
    MSG_MOUSE_MOVE,   // lparam: x in bits 0..15, y in bits 16..31
    MSG_BUTTON_DOWN,  // left button pressed; lparam as above
    MSG_BUTTON_UP,    // left button released; lparam as above
    MSG_INIT_DIALOG,  // dialog procedures: before the dialog is shown
    // The mouse wheel turned over the client area. wparam: the turn as a
    // signed 32-bit number (static_cast<int32_t>(wparam)) in 120ths of a
    // notch, positive when the wheel turned away from the user; a
    // high-resolution wheel or a touchpad sends parts of a notch. lparam: 0.
    // Backends pass the window system's delta unchanged; the shell decides
    // what a notch does.
    MSG_MOUSE_WHEEL,
};

// The longest path, with its NUL, that the viewer opens: the open command's
// buffer, and so the most a chooser, an argument or a drop can hand it.
constexpr size_t OPEN_PATH_CAPACITY = 4096;

// One notch of the mouse wheel in MSG_MOUSE_WHEEL's unit.
constexpr int32_t WHEEL_NOTCH = 120;

// Key codes as the key-down message carries them.
enum : uint32_t {
    KEY_SPACE = 32,
    KEY_HOME = 36,
    KEY_LEFT = 37,
    KEY_UP = 38,
    KEY_RIGHT = 39,
    KEY_DOWN = 40,
    KEY_V = 86,
    KEY_W = 87,
    KEY_F1 = 112,
};

// Control ids every dialog understands: OK / Enter and Cancel / Esc / close box.
enum : int32_t { ID_OK = 1, ID_CANCEL = 2 };

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Returns nonzero when it handled the message.
using DialogProcedure = intptr_t (*)(WindowHandle dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

struct WindowClass {
    const char* class_name;
    WindowProcedure procedure;
    const char* menu_name;  // a menu template of resources/, or nullptr
    InstanceHandle instance;
};

enum MessageBoxKind : uint32_t {
    MESSAGE_BOX_OK = 0,       // OK button, no icon
    MESSAGE_BOX_STOP = 0x10,  // OK button with the stop icon
};

// Packs a client position the way the mouse messages carry it.
inline intptr_t pack_point(uint16_t x, uint16_t y) {
    return static_cast<intptr_t>(static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16));
}

// Registers a window class; returns a nonzero atom, 0 on failure.
uint16_t platform_register_class(const WindowClass* window_class);

// Creates the main window of a registered class with a fixed client area of
// client_width x client_height pixels, no sizing and no maximising, and
// delivers MSG_CREATE before it returns. nullptr on failure.
WindowHandle platform_create_window(const char* class_name, const char* title, int32_t client_width,
                                    int32_t client_height);

// Shows the window and has it painted once.
void platform_show_window(WindowHandle window);

// Runs the message loop until platform_post_quit; returns the quit code.
int platform_run_message_loop();
void platform_post_quit(int exit_code);

// Asks for the window to be closed later, as from its system menu.
void platform_post_close(WindowHandle window);

// The default handling: MSG_CLOSE destroys the window (MSG_DESTROY follows);
// everything else is ignored. Returns 0.
intptr_t platform_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// The window with the keyboard focus, or nullptr.
WindowHandle platform_focus_window();

// A modal message box; returns when the user has dismissed it. A nested
// loop keeps serving paint requests meanwhile.
void platform_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind);

// A modal dialog built from the named template of resources/, run with the
// given procedure (MSG_INIT_DIALOG first, then MSG_COMMAND with control ids).
// Returns the value given to platform_end_dialog.
intptr_t platform_dialog_box(InstanceHandle instance, const char* template_name, WindowHandle owner,
                             DialogProcedure procedure, intptr_t init_param);
void platform_set_item_text(WindowHandle dialog, int32_t control_id, const char* text);
// Copies at most max_count - 1 characters and a terminating NUL; returns the
// number of characters copied.
int32_t platform_get_item_text(WindowHandle dialog, int32_t control_id, char* buffer, int32_t max_count);
// Closes the dialog once its procedure has returned.
void platform_end_dialog(WindowHandle dialog, intptr_t result);

// The file-open chooser with one filter (filter_name, pattern: "*.plg", or
// several such separated by ';', "*.map;*.png"), starting in
// initial_folder with path's current contents as the file name. Returns
// true with the chosen path in path (at most capacity - 1 characters), or
// false on cancel or failure, leaving path alone. When a backend has set a
// pending open (platform/common/pending_open.h: a file named on the command
// line or dropped), that path is the answer and no dialog is shown.
bool platform_choose_open_file(WindowHandle owner, const char* filter_name, const char* pattern,
                               const char* initial_folder, char* path, size_t capacity);

// What the viewer cannot read itself and has a helper program make into
// what it reads: a model of another format into a PLG object (glint
// convert), a picture into an env.map (glint envmap pack).
enum ConversionKind : uint32_t {
    CONVERT_MODEL,
    CONVERT_PICTURE,
};

enum ConversionResult : int32_t {
    CONVERSION_MADE,         // output names the file made, for platform_discard_converted_file
    CONVERSION_CANCELLED,    // the user stopped it: nothing to show
    CONVERSION_REFUSED,      // message holds the helper's own words on why
    CONVERSION_UNAVAILABLE,  // the edition has no helper; message says what to do instead
};

// Makes input into a file the viewer reads, in a program of its own (never
// in the viewer's process), with a cancellable progress box over owner
// while it runs; the window keeps painting meanwhile. The file made is
// private to the viewer. output and message are buffers of their
// capacities, always NUL-terminated on return; message is empty after
// CONVERSION_MADE and CONVERSION_CANCELLED.
ConversionResult platform_convert_file(WindowHandle owner, ConversionKind kind, const char* input, char* output,
                                       size_t output_capacity, char* message, size_t message_capacity);

// Removes a file platform_convert_file made (and whatever it made for it).
// A stream opened on it before stays readable where the system allows.
void platform_discard_converted_file(const char* output);

void platform_set_window_title(WindowHandle window, const char* title);

// Validation of the update region around a paint handler's drawing.
void platform_begin_paint(WindowHandle window);
void platform_end_paint(WindowHandle window);

// Invalidates the whole client area and delivers MSG_PAINT at once, inside
// this call.
void platform_paint_now(WindowHandle window);

// Entries of the display's palette: 16 for a 4-bit screen, 256 for an 8-bit
// one, 0 for a screen without a palette.
int32_t platform_display_palette_size();

// The window's drawing target for present_frame, and its return; the
// release shows what was presented.
DrawingTarget* platform_acquire_drawing_target(WindowHandle window);
void platform_release_drawing_target(WindowHandle window, DrawingTarget* target);

// Ends the process with the status, after the standard exit processing.
[[noreturn]] void platform_exit_process(int status);
