// platform.h's calls that take strings, settled once for every backend
// before its own part runs (backend_calls.h).
#include "platform/common/backend_calls.h"
#include "platform/common/pending_open.h"

namespace {

const char* text_or_empty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

WindowHandle platform_create_window(const char* class_name, const char* title, int32_t client_width,
                                    int32_t client_height) {
    return backend_create_window(class_name, text_or_empty(title), client_width, client_height);
}

void platform_message_box(WindowHandle owner, const char* text, const char* caption, MessageBoxKind kind) {
    backend_message_box(owner, text_or_empty(text), text_or_empty(caption), kind);
}

void platform_set_item_text(WindowHandle dialog, int32_t control_id, const char* text) {
    backend_set_item_text(dialog, control_id, text_or_empty(text));
}

bool platform_choose_open_file(WindowHandle owner, const char* filter_name, const char* pattern,
                               const char* initial_folder, char* path, size_t capacity) {
    if (path == nullptr || capacity == 0) {
        // Nothing can take a pending open now; it must not answer some
        // later chooser instead.
        clear_pending_open();
        return false;
    }
    // A file named on the command line or dropped is the answer; the
    // dialog is not shown. A name too long for the buffer is answered with
    // the empty name, which no open finds: the user named a file, so the
    // open command goes on to the box of a file it cannot open, as for any
    // other name that does not open, rather than doing nothing at all. (A
    // shortened name might open another file.)
    switch (take_pending_open(path, capacity)) {
        case PendingOpen::taken: return true;
        case PendingOpen::too_long: path[0] = '\0'; return true;
        case PendingOpen::none: break;
    }
    return backend_choose_open_file(owner, text_or_empty(filter_name), pattern != nullptr ? pattern : "*",
                                    text_or_empty(initial_folder), path, capacity);
}

void platform_set_window_title(WindowHandle window, const char* title) {
    backend_set_window_title(window, text_or_empty(title));
}

ConversionResult platform_convert_file(WindowHandle owner, ConversionKind kind, const char* input, char* output,
                                       size_t output_capacity, char* message, size_t message_capacity) {
    if (output == nullptr || output_capacity == 0 || message == nullptr || message_capacity == 0)
        return CONVERSION_CANCELLED;
    output[0] = '\0';
    message[0] = '\0';
    return backend_convert_file(owner, kind, text_or_empty(input), output, output_capacity, message, message_capacity);
}
