// The scripted backend. Everything here is test machinery, so it uses the
// standard containers freely; the core it drives still allocates nothing.
#include "platform/scripted/scripted.h"

#include "platform/common/backend_calls.h"
#include "platform/common/pending_open.h"
#include "platform/common/window_head.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <stdexcept>

// Behind the common head (platform/common/window_head.h).
struct ScriptedWindow : PlatformWindow {
    // The name platform_dialog_box was called with; owner_of reports it for a message box raised
    // over this dialog.
    std::string template_name;  // dialogs
    // Keyed by control id. An entry appears on the first write, so a control that was never
    // written is absent and reads back as empty text.
    std::map<int32_t, std::string> item_texts;
};

// Only the address counts: scripted_instance hands it out as the handle, and platform_dialog_box
// ignores the one it receives.
struct PlatformInstance {
    int unused;
};

namespace {

// Test messages and the closes of platform_post_close share one queue of these, so they are
// delivered in the order they were posted.
struct PostedMessage {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

// One step in a dialog. is_typing selects the fields that count: control_id and text when it is
// true, button when it is false.
struct DialogAction {
    bool is_typing;
    int32_t control_id;
    std::string text;
    DialogButton button;
};

struct ChooserAnswer {
    bool cancel;
    std::string path;
};

// result also decides which of the caller's buffers receives text; with CONVERSION_CANCELLED the
// text is not used.
struct ConversionAnswer {
    ConversionResult result;
    std::string text;  // the file made, or the message
};

// All that a test can change lives in this one value, apart from the target's pixels and the
// pending open, so scripted_reset can restore the defaults by assigning a fresh State.
struct State {
    int32_t palette_size = 256;
    bool paint_in_message_boxes = false;
    bool class_registered = false;
    WindowClass window_class{};
    // An owned copy, as window_class keeps just the caller's pointer. backend_create_window
    // compares against this one.
    std::string class_name;
    std::string menu_name;
    // Held by value, so the handle is the same address for every window created. main_exists, not
    // the address, tells whether the handle is valid.
    ScriptedWindow main_window{};
    bool main_exists = false;
    bool shown = false;
    bool destroyed = false;
    std::string title;
    int32_t client_width = 0;
    int32_t client_height = 0;
    std::deque<ChooserAnswer> chooser_answers;
    std::deque<DialogAction> dialog_actions;
    std::deque<PostedMessage> posted;
    // Innermost dialog last. The pointers refer to locals of platform_dialog_box and stay valid
    // because OpenDialogGuard removes each one before its call returns or unwinds.
    std::vector<ScriptedWindow*> open_dialogs;
    std::vector<ScriptedMessageBox> message_boxes;
    std::vector<ScriptedDialog> dialogs;
    std::vector<ScriptedChooserCall> chooser_calls;
    std::deque<ConversionAnswer> conversion_answers;
    std::vector<ScriptedConversionCall> conversion_calls;
    std::vector<std::string> discarded_files;
    std::vector<std::pair<uint32_t, uintptr_t>> default_handled;
    int present_count = 0;
    int paint_count = 0;
    // Sized from the start, because platform_acquire_drawing_target copies FRAME_PIXELS bytes into
    // it without resizing.
    std::vector<uint8_t> last_frame = std::vector<uint8_t>(FRAME_PIXELS, 0);
    bool quit_posted = false;
    int quit_code = 0;
    int close_posts = 0;
};

State g_state;
PlatformInstance g_instance;
uint32_t g_target_pixels[FRAME_PIXELS];
DrawingTarget g_target = {g_target_pixels, FRAME_WIDTH, FRAME_HEIGHT, FRAME_WIDTH};

// Once the window is closed even the right address is refused, so a stale handle has no effect on
// the calls that check here.
bool is_main(WindowHandle window) { return g_state.main_exists && window == &g_state.main_window; }

// Writes *template_name only when the owner is an open dialog, and leaves it alone otherwise. A
// handle that is neither the live main window nor on the stack of open dialogs gives
// ScriptedOwner::other.
ScriptedOwner owner_of(WindowHandle window, std::string* template_name) {
    if (window == nullptr) return ScriptedOwner::none;
    if (is_main(window)) return ScriptedOwner::main_window;
    for (ScriptedWindow* dialog : g_state.open_dialogs) {
        if (dialog == window) {
            if (template_name != nullptr) *template_name = dialog->template_name;
            return ScriptedOwner::dialog;
        }
    }
    return ScriptedOwner::other;
}

// Without a main window the message is dropped and 0 returned, so messages still queued after a
// close drain harmlessly.
intptr_t deliver_to_main(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (!g_state.main_exists) return 0;
    return deliver(&g_state.main_window, message, wparam, lparam);
}

uintptr_t command_id_of(DialogButton button) {
    switch (button) {
        case DialogButton::ok:
        case DialogButton::enter: return ID_OK;
        case DialogButton::cancel:
        case DialogButton::escape:
        case DialogButton::close_box: return ID_CANCEL;
    }
    return ID_CANCEL;
}

// Keeps the stack of open dialogs right when a procedure throws (a scripted
// exit from inside a dialog).
struct OpenDialogGuard {
    explicit OpenDialogGuard(ScriptedWindow* dialog) { g_state.open_dialogs.push_back(dialog); }
    // Pops the last entry without checking which it is. That is right because dialogs nest exactly
    // as the calls of platform_dialog_box do.
    ~OpenDialogGuard() { g_state.open_dialogs.pop_back(); }
    OpenDialogGuard(const OpenDialogGuard&) = delete;
    OpenDialogGuard& operator=(const OpenDialogGuard&) = delete;
};

}  // namespace

// ---- test control ----

void scripted_reset() {
    // Call this with no dialog open: the stack of open dialogs is emptied too, while a live
    // OpenDialogGuard would still pop its entry.
    g_state = State{};
    clear_pending_open();
    std::memset(g_target_pixels, 0, sizeof g_target_pixels);
}

InstanceHandle scripted_instance() { return &g_instance; }

void scripted_set_display_palette_size(int32_t size) { g_state.palette_size = size; }
void scripted_set_paint_in_message_boxes(bool on) { g_state.paint_in_message_boxes = on; }

void scripted_queue_chosen_path(const std::string& path) { g_state.chooser_answers.push_back({false, path}); }
void scripted_queue_chooser_cancel() { g_state.chooser_answers.push_back({true, {}}); }

void scripted_queue_dialog_typing(int32_t control_id, const std::string& text) {
    // The button here is filler; platform_dialog_box does not look at it for a typing action.
    g_state.dialog_actions.push_back({true, control_id, text, DialogButton::ok});
}
void scripted_queue_dialog_button(DialogButton button) { g_state.dialog_actions.push_back({false, 0, {}, button}); }
void scripted_queue_input(const std::string& text, DialogButton button) {
    // Typing must be queued first, since the button's command may end the dialog and leave later
    // actions to the next one.
    scripted_queue_dialog_typing(1000, text);
    scripted_queue_dialog_button(button);
}
size_t scripted_pending_dialog_actions() { return g_state.dialog_actions.size(); }

void scripted_post_message(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    g_state.posted.push_back({message, wparam, lparam});
}

// Messages posted by the procedure during delivery join the same queue and are handled in this
// same run. If the first of three messages posts the quit, the other two stay queued and
// scripted_pending_posted gives 2.
void scripted_dispatch_posted() {
    while (!g_state.quit_posted && !g_state.posted.empty()) {
        // Copied before the pop, which would leave a reference to the front dangling.
        const PostedMessage posted = g_state.posted.front();
        g_state.posted.pop_front();
        deliver_to_main(posted.message, posted.wparam, posted.lparam);
    }
}
size_t scripted_pending_posted() { return g_state.posted.size(); }

WindowHandle scripted_main_window() { return g_state.main_exists ? &g_state.main_window : nullptr; }
bool scripted_window_shown() { return g_state.shown; }
bool scripted_window_destroyed() { return g_state.destroyed; }
const WindowClass& scripted_registered_class() { return g_state.window_class; }
std::string scripted_registered_class_name() { return g_state.class_name; }
std::string scripted_registered_menu_name() { return g_state.menu_name; }
int32_t scripted_client_width() { return g_state.client_width; }
int32_t scripted_client_height() { return g_state.client_height; }
std::string scripted_window_title() { return g_state.title; }
int scripted_present_count() { return g_state.present_count; }
const std::vector<uint8_t>& scripted_last_frame_indices() { return g_state.last_frame; }
const DrawingTarget& scripted_target() { return g_target; }
int scripted_paint_count() { return g_state.paint_count; }
const std::vector<ScriptedMessageBox>& scripted_message_boxes() { return g_state.message_boxes; }
const std::vector<ScriptedDialog>& scripted_dialogs() { return g_state.dialogs; }
const std::vector<ScriptedChooserCall>& scripted_chooser_calls() { return g_state.chooser_calls; }
const std::vector<std::pair<uint32_t, uintptr_t>>& scripted_default_handled() { return g_state.default_handled; }
bool scripted_quit_posted() { return g_state.quit_posted; }
int scripted_quit_code() { return g_state.quit_code; }
int scripted_close_posts() { return g_state.close_posts; }

// ---- the platform interface ----

uint16_t platform_register_class(const WindowClass* window_class) {
    // A class needs a procedure and a name; the menu name is optional. There is room for one
    // class, so a second registration replaces the first.
    if (window_class == nullptr || window_class->procedure == nullptr || window_class->class_name == nullptr) return 0;
    g_state.window_class = *window_class;
    g_state.class_name = window_class->class_name;
    g_state.menu_name = window_class->menu_name != nullptr ? window_class->menu_name : "";
    g_state.class_registered = true;
    return 1;
}

WindowHandle backend_create_window(const char* class_name, const char* title, int32_t client_width,
                                   int32_t client_height) {
    // The names are compared as text, so the caller may pass a different pointer than it
    // registered.
    if (!g_state.class_registered || class_name == nullptr || g_state.class_name != class_name) return nullptr;
    g_state.main_window = ScriptedWindow{};
    g_state.main_window.procedure = g_state.window_class.procedure;
    // Must be set before MSG_CREATE goes out, or deliver_to_main would drop it. The title and
    // sizes are also stored first, so a title the procedure sets while handling MSG_CREATE is
    // kept.
    g_state.main_exists = true;
    g_state.destroyed = false;
    g_state.shown = false;
    g_state.title = title;
    g_state.client_width = client_width;
    g_state.client_height = client_height;
    // A procedure refuses creation by returning -1. The window then stops existing, but
    // scripted_window_destroyed stays false, since it was never closed.
    if (deliver_to_main(MSG_CREATE, 0, 0) == -1) {
        g_state.main_exists = false;
        return nullptr;
    }
    return &g_state.main_window;
}

void platform_show_window(WindowHandle window) {
    if (!is_main(window)) return;
    g_state.shown = true;
    deliver_to_main(MSG_PAINT, 0, 0);
}

// Never waits: it drains the queue once, and a queue that empties without a quit is an error in
// the test's script, where a real loop would block.
int platform_run_message_loop() {
    scripted_dispatch_posted();
    if (!g_state.quit_posted)
        throw std::logic_error("scripted message loop ran out of messages before the quit message");
    return g_state.quit_code;
}

void platform_post_quit(int exit_code) {
    g_state.quit_posted = true;
    g_state.quit_code = exit_code;
}

// The close is queued, not delivered here, so the procedure sees MSG_CLOSE only when the loop
// reaches it. Two calls count as two and queue two messages.
void platform_post_close(WindowHandle window) {
    if (!is_main(window)) return;
    ++g_state.close_posts;
    g_state.posted.push_back({MSG_CLOSE, 0, 0});
}

intptr_t platform_default_procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t) {
    g_state.default_handled.emplace_back(message, wparam);
    if (message == MSG_CLOSE && is_main(window)) {
        // Runs while main_exists is still true, so calls made with this handle during destruction
        // still pass is_main.
        deliver_destroy(window);
        g_state.main_exists = false;
        g_state.destroyed = true;
        g_state.shown = false;
    }
    return 0;
}

// The innermost open dialog comes before the main window, which has to be shown to count.
WindowHandle platform_focus_window() {
    if (!g_state.open_dialogs.empty()) return g_state.open_dialogs.back();
    if (g_state.main_exists && g_state.shown) return &g_state.main_window;
    return nullptr;
}

void backend_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind) {
    ScriptedMessageBox record{};
    record.owner = owner_of(owner, &record.owner_template);
    record.text = text;
    record.caption = caption;
    record.kind = kind;
    // Recorded before the nested paint, so a box raised by that paint comes after this one in the
    // list.
    g_state.message_boxes.push_back(record);
    if (g_state.paint_in_message_boxes && g_state.shown) deliver_to_main(MSG_PAINT, 0, 0);
}

// Runs the dialog to its end inside this call, feeding it queued actions. A dialog opened by the
// procedure takes its actions from the same queue, and its record comes before the outer one's
// because records are added on leaving.
intptr_t platform_dialog_box(InstanceHandle, const char* template_name, WindowHandle owner, DialogProcedure procedure,
                             intptr_t init_param) {
    if (procedure == nullptr || template_name == nullptr) return -1;
    ScriptedWindow dialog{};
    dialog.is_dialog = true;
    dialog.procedure = procedure;
    dialog.template_name = template_name;
    ScriptedDialog record{};
    record.template_name = template_name;
    record.owner = owner_of(owner, nullptr);

    // Pushed after the owner was looked up and before MSG_INIT_DIALOG, so the procedure already
    // finds this dialog as the focus window and as a valid owner.
    OpenDialogGuard guard(&dialog);
    deliver(&dialog, MSG_INIT_DIALOG, 0, init_param);
    record.texts_after_init = dialog.item_texts;
    // A procedure that ends the dialog while handling MSG_INIT_DIALOG uses up no actions, and
    // commands stays 0.
    while (!dialog.ended) {
        if (g_state.dialog_actions.empty())
            throw std::logic_error("scripted dialog \"" + dialog.template_name + "\" ran out of actions");
        const DialogAction action = g_state.dialog_actions.front();
        g_state.dialog_actions.pop_front();
        if (action.is_typing) {
            // Typing changes the stored text without telling the procedure, which sees it when it
            // next reads the item.
            dialog.item_texts[action.control_id] = action.text;
            continue;
        }
        ++record.commands;
        deliver(&dialog, MSG_COMMAND, command_id_of(action.button), 0);
    }
    record.texts_at_end = dialog.item_texts;
    record.result = dialog.result;
    g_state.dialogs.push_back(record);
    return dialog.result;
}

void backend_set_item_text(WindowHandle dialog, int32_t control_id, const char* text) {
    if (dialog == nullptr) return;
    static_cast<ScriptedWindow*>(dialog)->item_texts[control_id] = text;
}

// Returns the characters copied, without the terminator. With max_count 4 and the text "12345",
// room is 3, so the buffer holds "123" and the result is 3.
int32_t platform_get_item_text(WindowHandle dialog, int32_t control_id, char* buffer, int32_t max_count) {
    if (buffer == nullptr || max_count <= 0) return 0;
    // Emptied first, so the early returns below leave a valid empty string.
    buffer[0] = '\0';
    if (dialog == nullptr) return 0;
    const std::map<int32_t, std::string>& texts = static_cast<ScriptedWindow*>(dialog)->item_texts;
    const auto found = texts.find(control_id);
    if (found == texts.end()) return 0;
    const size_t room = static_cast<size_t>(max_count) - 1;
    const size_t count = found->second.size() < room ? found->second.size() : room;
    std::memcpy(buffer, found->second.data(), count);
    buffer[count] = '\0';
    return static_cast<int32_t>(count);
}

bool backend_choose_open_file(WindowHandle owner, const char* filter_name, const char* pattern,
                              const char* initial_folder, char* path, size_t capacity) {
    ScriptedChooserCall call{};
    call.owner = owner_of(owner, nullptr);
    call.filter_name = filter_name;
    call.pattern = pattern;
    call.initial_folder = initial_folder;
    // strnlen stops at capacity, so a buffer without a terminator is not read past its end.
    call.initial_path = std::string(path, strnlen(path, capacity));
    g_state.chooser_calls.push_back(call);
    if (g_state.chooser_answers.empty()) throw std::logic_error("scripted file chooser has no answer queued");
    const ChooserAnswer answer = g_state.chooser_answers.front();
    g_state.chooser_answers.pop_front();
    // A path that does not fit with its terminator acts like a cancel and leaves the buffer as it
    // was. With capacity 8, seven characters fit and eight do not. The answer is used up either
    // way.
    if (answer.cancel || answer.path.size() + 1 > capacity) return false;
    std::memcpy(path, answer.path.c_str(), answer.path.size() + 1);
    return true;
}

ConversionResult backend_convert_file(WindowHandle owner, ConversionKind kind, const char* input, char* output,
                                      size_t output_capacity, char* message, size_t message_capacity) {
    g_state.conversion_calls.push_back({owner_of(owner, nullptr), kind, input});
    if (g_state.conversion_answers.empty()) throw std::logic_error("scripted conversion has no answer queued");
    const ConversionAnswer answer = g_state.conversion_answers.front();
    g_state.conversion_answers.pop_front();
    const bool made = answer.result == CONVERSION_MADE;
    char* into = made ? output : message;
    const size_t capacity = made ? output_capacity : message_capacity;
    // A cancelled conversion writes to neither buffer. Otherwise text that is too long is cut to
    // leave room for the terminator: "abcd" with capacity 4 becomes "abc".
    if (answer.result != CONVERSION_CANCELLED) {
        const size_t count = answer.text.size() < capacity ? answer.text.size() : capacity - 1;
        std::memcpy(into, answer.text.data(), count);
        into[count] = '\0';
    }
    return answer.result;
}

void platform_discard_converted_file(const char* output) {
    // A null output is still recorded, as an empty string, so the number of calls stays right.
    g_state.discarded_files.emplace_back(output != nullptr ? output : "");
    if (output != nullptr) std::remove(output);
}

void scripted_queue_conversion(ConversionResult result, const std::string& output_or_message) {
    g_state.conversion_answers.push_back({result, output_or_message});
}

const std::vector<ScriptedConversionCall>& scripted_conversion_calls() { return g_state.conversion_calls; }
const std::vector<std::string>& scripted_discarded_files() { return g_state.discarded_files; }

void backend_set_window_title(WindowHandle window, const char* title) {
    if (is_main(window)) g_state.title = title;
}

void platform_begin_paint(WindowHandle) { ++g_state.paint_count; }
void platform_end_paint(WindowHandle) {}

// Delivered at once, ahead of anything in the posted queue.
void platform_paint_now(WindowHandle window) {
    if (is_main(window)) deliver_to_main(MSG_PAINT, 0, 0);
}

int32_t platform_display_palette_size() { return g_state.palette_size; }

// The frame is copied here because present_frame clears the frame buffer
// as soon as it has written the target.
DrawingTarget* platform_acquire_drawing_target(WindowHandle) {
    std::memcpy(g_state.last_frame.data(), g_frame_buffer.pixels, FRAME_PIXELS);
    return &g_target;
}

// A frame counts as presented on release, after the caller has finished with the target.
void platform_release_drawing_target(WindowHandle, DrawingTarget*) { ++g_state.present_count; }

// Unwinding runs OpenDialogGuard for each open dialog; those dialogs leave no record, as theirs is
// added only on a normal end.
void platform_exit_process(int status) { throw ScriptedExit{status}; }
