// The browser backend: platform.h on a web page, compiled to WebAssembly.
//
// The page (glintvale_ui.js and its parts, which run inside the module) owns
// the DOM: the menu bar, the canvas, dialogs and message boxes. It turns
// what the user does into events in one queue; this file waits for them and
// delivers them to the procedures as the desktop backends do. The shell's calls that block
// on the desktop (the message loop, message boxes, dialogs, the chooser)
// block here too: waiting for the next event suspends the whole WebAssembly
// stack through Asyncify and resumes it when the page posts one, so the
// shell is the same code as on the desktop.
//
// Modal calls run a nested loop of their own: it serves paint requests for
// the main window, answers its own dialog's or box's events and drops the
// rest (the page keeps the windows underneath inert meanwhile).
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/web/web_platform.h"

#include "display/display_surface.h"
#include "platform/common/backend_calls.h"
#include "platform/common/file_commands.h"
#include "platform/common/no_converter.h"
#include "platform/common/pending_open.h"
#include "platform/common/window_class.h"
#include "platform/common/window_head.h"
#include "platform/platform.h"
#include "platform/web/web_events.h"
#include "resources/file_kinds.h"
#include "resources/resources.h"

struct PlatformInstance {
    int unused;
};

// Behind the common head (platform/common/window_head.h).
struct WebWindow : PlatformWindow {
    bool created = false;
    int32_t token = 0;  // dialogs: the page's number for the <dialog>
};

namespace {

PlatformInstance g_instance = {0};
WebWindow g_main_window;

KeptWindowClass g_class = {};

bool g_quit_posted = false;
int g_quit_code = 0;

// The window's drawing target. This build's palette words are already in
// the canvas's R, G, B, A byte order, so the page copies the image as
// present_frame wrote it.
uint32_t g_target_pixels[FRAME_PIXELS];
DrawingTarget g_target = {g_target_pixels, FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};

}  // namespace

// The page's side, in glintvale_ui.js (GV); the strings are UTF-8 in memory.
EM_ASYNC_JS(void, web_wait_event, (WebEvent * event), { await GV.nextEvent(event); });
EM_JS(void, web_post_event, (int32_t kind, int32_t target, int32_t wparam, int32_t lparam),
      { GV.post(kind, target, wparam, lparam); });
EM_JS(void, web_add_menu_popup, (const char* text), { GV.addMenuPopup(UTF8ToString(text)); });
EM_JS(void, web_add_menu_item, (int32_t id, const char* text),
      { GV.addMenuItem(id, text ? UTF8ToString(text) : null); });
EM_JS(void, web_set_title, (const char* title), { GV.setTitle(UTF8ToString(title)); });
EM_JS(void, web_present, (const uint32_t* pixels), { GV.present(pixels); });
EM_JS(int32_t, web_show_box, (const char* text, const char* caption, int32_t stop),
      { return GV.showBox(UTF8ToString(text), UTF8ToString(caption), stop != 0); });
EM_JS(int32_t, web_begin_dialog,
      (const char* caption, const char* font_name, int32_t points, int32_t x, int32_t y, int32_t width, int32_t height,
       int32_t owner_is_main),
      {
          return GV.beginDialog(UTF8ToString(caption), UTF8ToString(font_name), points, x, y, width, height,
                                owner_is_main != 0);
      });
EM_JS(void, web_add_control,
      (int32_t token, int32_t id, int32_t kind, const char* text, uint32_t style, int32_t x, int32_t y, int32_t width,
       int32_t height),
      { GV.addControl(token, id, kind, UTF8ToString(text), style, x, y, width, height); });
EM_JS(void, web_show_dialog, (int32_t token, int32_t focus_first), { GV.showDialog(token, focus_first != 0); });
EM_JS(void, web_close_modal, (int32_t token), { GV.closeModal(token); });
EM_JS(void, web_set_item_text, (int32_t token, int32_t id, const char* text),
      { GV.setItemText(token, id, UTF8ToString(text)); });
EM_JS(int32_t, web_get_item_text, (int32_t token, int32_t id, char* buffer, int32_t max_count),
      { return stringToUTF8(GV.getItemText(token, id), buffer, max_count); });
EM_JS(int32_t, web_open_chooser, (const char* pattern, int32_t several),
      { return GV.openChooser(UTF8ToString(pattern), several != 0); });
// The chosen file's name in the working directory: its length in bytes,
// written (with a NUL) only when it fits in capacity.
EM_JS(int32_t, web_chosen_name, (char* buffer, int32_t capacity), {
    const name = GV.chosenName();
    const length = lengthBytesUTF8(name);
    if (length + 1 <= capacity) stringToUTF8(name, buffer, capacity);
    return length;
});
EM_JS(void, web_focus_viewer, (), { GV.focusViewer(); });
// The page converts a model of the working folder in its importer; the
// answer is an EVENT_CONVERSION_DONE for the token returned.
EM_JS(int32_t, web_convert_model, (const char* path), { return GV.convertModel(UTF8ToString(path)); });
// What the last conversion made (the PLG file's path) or, refused, why; cut
// (at a character) to capacity.
EM_JS(void, web_conversion_text, (char* buffer, int32_t capacity),
      { stringToUTF8(GV.conversionText(), buffer, capacity); });
EM_JS(void, web_discard_file, (const char* path), { GV.discardFile(UTF8ToString(path)); });

namespace {

WindowHandle live_main_window() { return g_main_window.created && !g_main_window.destroyed ? &g_main_window : nullptr; }

void deliver_mouse(WindowHandle window, int32_t action, intptr_t point) {
    switch (action) {
        case MOUSE_MOVE: deliver(window, MSG_MOUSE_MOVE, 0, point); break;
        case MOUSE_PRESS: deliver(window, MSG_BUTTON_DOWN, 0, point); break;
        case MOUSE_RELEASE: deliver(window, MSG_BUTTON_UP, 0, point); break;
        default: break;
    }
}

// The name the page stored its file under, into path; false when there is
// none or it does not fit, never a shortened name that might be another file.
bool copy_chosen_name(char* path, size_t capacity) {
    char name[PENDING_OPEN_CAPACITY];
    const int32_t length = web_chosen_name(name, static_cast<int32_t>(sizeof name));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof name || static_cast<size_t>(length) >= capacity)
        return false;
    std::memcpy(path, name, static_cast<size_t>(length) + 1);
    return true;
}

// A dropped file, or one named in the page's address, is in the file system:
// it opens through the open command, whose chooser takes it as the pending
// open instead of showing the browser's own.
// A model goes to Open Model, which converts it; a dropped env.map or
// picture to Open Environment; anything else to the open command, which
// reads it as PLG (and says so when it is none): the address names objects
// only.
void open_waiting_file(WindowHandle window, bool dropped) {
    char name[PENDING_OPEN_CAPACITY];
    if (!copy_chosen_name(name, sizeof name)) return;
    const int32_t command = dropped ? command_for_dropped_file(name) : 0;
    if (command != 0) {
        open_through_command(window, name, command);
    } else {
        open_through_command(window, name, file_kind_of_name(name) == FileKind::model ? CMD_OPEN_MODEL : CMD_OPEN);
    }
}

// One event of the main loop, for the main window.
void dispatch_to_main_window(const WebEvent& event) {
    WindowHandle window = live_main_window();
    if (window == nullptr) return;
    switch (event.kind) {
        case EVENT_KEY: deliver(window, MSG_KEY_DOWN, static_cast<uint32_t>(event.wparam), 0); break;
        case EVENT_MOUSE:
            deliver_mouse(window, event.wparam, static_cast<intptr_t>(static_cast<uint32_t>(event.lparam)));
            break;
        case EVENT_COMMAND: deliver(window, MSG_COMMAND, static_cast<uint32_t>(event.wparam), 0); break;
        case EVENT_CLOSE: deliver(window, MSG_CLOSE, 0, 0); break;
        case EVENT_PAINT: deliver(window, MSG_PAINT, 0, 0); break;
        case EVENT_WHEEL: deliver(window, MSG_MOUSE_WHEEL, static_cast<uint32_t>(event.wparam), 0); break;
        case EVENT_OPEN_FILE: open_waiting_file(window, event.wparam == 1); break;
        default: break;
    }
}

// Waits for the event of kind `kind` addressed to `token`, serving paint
// requests meanwhile; false when a quit ended the wait instead.
bool wait_for_modal_event(int32_t kind, int32_t token, WebEvent* answer) {
    while (!g_quit_posted) {
        WebEvent event = {};
        web_wait_event(&event);
        if (event.kind == EVENT_PAINT) {
            deliver(live_main_window(), MSG_PAINT, 0, 0);
        } else if (event.kind == kind && event.target == token) {
            *answer = event;
            return true;
        }
    }
    return false;
}

// After a modal box or dialog the keyboard goes back to the viewer, and the
// part of the owner it covered is a paint request, served by whichever loop
// runs next, as on the desktop.
void reactivate(WindowHandle owner) {
    if (owner == nullptr || owner->is_dialog || owner->destroyed) return;
    web_focus_viewer();
    web_post_event(EVENT_PAINT, 0, 0, 0);
}

void build_menu(const MenuTemplate* menu) {
    for (int32_t p = 0; p < menu->popup_count; ++p) {
        const MenuPopup& popup = menu->popups[p];
        web_add_menu_popup(popup.text);
        for (int32_t i = 0; i < popup.item_count; ++i) web_add_menu_item(popup.items[i].id, popup.items[i].text);
    }
}

// "*.plg" becomes ".plg" and "*.map;*.png" ".map,.png", the form the
// browser's chooser takes; "*" (any file) becomes "".
const char* accept_of(const char* pattern) {
    if (std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0) return "";
    static char accept[1024];
    size_t used = 0;
    for (const char* p = pattern; *p != '\0' && used + 1 < sizeof accept; ++p) {
        if (*p == '*' && (p == pattern || p[-1] == ';')) continue;
        accept[used++] = *p == ';' ? ',' : *p;
    }
    accept[used] = '\0';
    return accept;
}

}  // namespace

uint16_t platform_register_class(const WindowClass* window_class) {
    return register_kept_window_class(&g_class, window_class);
}

WindowHandle backend_create_window(const char* class_name, const char* title, int32_t client_width,
                                   int32_t client_height) {
    if (!is_kept_window_class(g_class, class_name)) return nullptr;
    // The page has one canvas of the frame's size; the viewer asks for no other.
    if (client_width != FRAME_WIDTH || client_height != FRAME_HEIGHT || g_main_window.created) return nullptr;
    g_main_window.procedure = g_class.procedure;
    g_main_window.created = true;
    web_set_title(title);
    if (const MenuTemplate* menu = find_menu_template(g_class.menu_name)) build_menu(menu);
    if (deliver(&g_main_window, MSG_CREATE, 0, 0) == -1) {
        g_main_window.destroyed = true;
        return nullptr;
    }
    return &g_main_window;
}

void platform_show_window(WindowHandle window) {
    if (window == nullptr || window->destroyed) return;
    web_focus_viewer();
    deliver(window, MSG_PAINT, 0, 0);
}

int platform_run_message_loop() {
    while (!g_quit_posted) {
        WebEvent event = {};
        web_wait_event(&event);
        dispatch_to_main_window(event);
    }
    return g_quit_code;
}

void platform_post_quit(int exit_code) {
    g_quit_posted = true;
    g_quit_code = exit_code;
}

void platform_post_close(WindowHandle window) {
    if (window == &g_main_window) web_post_event(EVENT_CLOSE, 0, 0, 0);
}

intptr_t platform_default_procedure(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message == MSG_CLOSE && window != nullptr && !window->is_dialog) deliver_destroy(window);
    return 0;
}

// The innermost modal dialog has the keyboard while it runs, else the main
// window.
namespace {
WindowHandle g_active_dialog = nullptr;
}

WindowHandle platform_focus_window() {
    if (g_active_dialog != nullptr && !g_active_dialog->destroyed) return g_active_dialog;
    return live_main_window();
}

void backend_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind) {
    const int32_t token = web_show_box(text, caption, kind == MESSAGE_BOX_STOP);
    WebEvent answer;
    wait_for_modal_event(EVENT_BOX_DONE, token, &answer);
    web_close_modal(token);
    reactivate(owner);
}

intptr_t platform_dialog_box(InstanceHandle, const char* template_name, WindowHandle owner, DialogProcedure procedure,
                             intptr_t init_param) {
    const DialogTemplate* dialog_template = find_dialog_template(template_name);
    if (dialog_template == nullptr || procedure == nullptr) return -1;

    WebWindow dialog;
    dialog.procedure = procedure;
    dialog.is_dialog = true;
    dialog.created = true;
    const bool owner_is_main = owner != nullptr && !owner->is_dialog;
    dialog.token = web_begin_dialog(dialog_template->caption, dialog_template->font_name, dialog_template->font_points,
                                    dialog_template->x, dialog_template->y, dialog_template->width,
                                    dialog_template->height, owner_is_main ? 1 : 0);
    for (int32_t i = 0; i < dialog_template->control_count; ++i) {
        const DialogControl& control = dialog_template->controls[i];
        web_add_control(dialog.token, control.id, control.kind, control.text != nullptr ? control.text : "",
                        control.style, control.x, control.y, control.width, control.height);
    }

    WindowHandle outer_dialog = g_active_dialog;
    g_active_dialog = &dialog;
    const bool focus_first = deliver(&dialog, MSG_INIT_DIALOG, 0, init_param) != 0;
    if (!dialog.ended) web_show_dialog(dialog.token, focus_first ? 1 : 0);
    while (!dialog.ended) {
        WebEvent answer;
        if (!wait_for_modal_event(EVENT_CONTROL, dialog.token, &answer)) break;
        deliver(&dialog, MSG_COMMAND, static_cast<uint32_t>(answer.wparam), 0);
    }
    dialog.destroyed = true;
    g_active_dialog = outer_dialog;
    web_close_modal(dialog.token);
    reactivate(owner);
    return dialog.result;
}

void backend_set_item_text(WindowHandle dialog, int32_t control_id, const char* text) {
    if (dialog == nullptr || !dialog->is_dialog || dialog->destroyed) return;
    web_set_item_text(static_cast<WebWindow*>(dialog)->token, control_id, text);
}

int32_t platform_get_item_text(WindowHandle dialog, int32_t control_id, char* buffer, int32_t max_count) {
    if (buffer == nullptr || max_count <= 0) return 0;
    buffer[0] = '\0';
    if (dialog == nullptr || !dialog->is_dialog || dialog->destroyed) return 0;
    // The page stops short of a character that would not fit whole.
    return web_get_item_text(static_cast<WebWindow*>(dialog)->token, control_id, buffer, max_count);
}

bool backend_choose_open_file(WindowHandle owner, const char*, const char* pattern, const char*, char* path,
                              size_t capacity) {
    // The page copies the chosen file into the working directory of the
    // in-memory file system before it answers.
    // A model may come with files it names (an OBJ's .mtl, a glTF's .bin),
    // chosen with it.
    const int32_t token = web_open_chooser(accept_of(pattern), std::strcmp(pattern, model_chooser_pattern()) == 0);
    WebEvent answer;
    const bool chosen = wait_for_modal_event(EVENT_CHOOSER_DONE, token, &answer) && answer.wparam == 1;
    reactivate(owner);
    return chosen && copy_chosen_name(path, capacity);
}

// A model is converted by the page's importer (glint convert's steps, built
// for the browser), with its progress and Cancel under the canvas; the
// window keeps painting meanwhile. For a picture the page says what to run
// instead.
ConversionResult backend_convert_file(WindowHandle owner, ConversionKind kind, const char* input, char* output,
                                      size_t output_capacity, char* message, size_t message_capacity) {
    if (kind != CONVERT_MODEL) return write_no_converter_message(kind, input, message, message_capacity);
    if (output_capacity > 0) output[0] = '\0';
    if (message_capacity > 0) message[0] = '\0';
    const int32_t token = web_convert_model(input);
    WebEvent answer;
    const bool answered = wait_for_modal_event(EVENT_CONVERSION_DONE, token, &answer);
    reactivate(owner);
    const ConversionResult result = answered ? static_cast<ConversionResult>(answer.wparam) : CONVERSION_CANCELLED;
    if (result == CONVERSION_MADE) {
        web_conversion_text(output, static_cast<int32_t>(output_capacity));
    } else if (result == CONVERSION_REFUSED) {
        web_conversion_text(message, static_cast<int32_t>(message_capacity));
    }
    return result;
}

void platform_discard_converted_file(const char* output) { web_discard_file(output); }

void backend_set_window_title(WindowHandle window, const char* title) {
    if (window == &g_main_window && !window->destroyed) web_set_title(title);
}

// The canvas keeps what was drawn; there is no update region to validate.
void platform_begin_paint(WindowHandle) {}
void platform_end_paint(WindowHandle) {}

void platform_paint_now(WindowHandle window) { deliver(window, MSG_PAINT, 0, 0); }

// A browser page is always true colour.
int32_t platform_display_palette_size() { return 0; }

DrawingTarget* platform_acquire_drawing_target(WindowHandle window) {
    if (window != &g_main_window || window->destroyed) return nullptr;
    return &g_target;
}

void platform_release_drawing_target(WindowHandle window, DrawingTarget* target) {
    if (window != &g_main_window || target != &g_target) return;
    web_present(g_target_pixels);
}

void platform_exit_process(int status) {
    std::fflush(nullptr);
    // The page sees the end through the runtime's exit and shows the status.
    std::exit(status);
}

InstanceHandle web_instance() { return &g_instance; }

// The page asks before it copies a dropped file in, so the rule of which
// files open when dropped is the Windows edition's (file_commands.h).
extern "C" EMSCRIPTEN_KEEPALIVE int32_t glintvale_opens_when_dropped(const char* name) {
    return opens_when_dropped(name) ? 1 : 0;
}
