/*
 * Sends messages to a window's procedure and carries named files into the open command. Messages
 * go through deliver, which stops them once the record is marked destroyed. The file kept for
 * after the start is a single pointer, handed out once.
 */
#include "platform/common/window_head.h"

#include "platform/common/pending_open.h"

namespace {

const char* g_file_after_start = nullptr;

}  // namespace

intptr_t deliver(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window == nullptr || window->destroyed || window->procedure == nullptr) return 0;
    return window->procedure(window, message, wparam, lparam);
}

bool deliver_destroy(WindowHandle window) {
    if (window == nullptr || window->destroyed) return false;
    deliver(window, MSG_DESTROY, 0, 0);
    // Set only after the delivery: deliver drops what is sent to a destroyed window, so
    // MSG_DESTROY itself would be lost.
    window->destroyed = true;
    return true;
}

// The procedure ends its own dialog while it handles one of its messages;
// the backend closes it once the procedure has returned.
void platform_end_dialog(WindowHandle dialog, intptr_t result) {
    if (dialog == nullptr || !dialog->is_dialog) return;
    dialog->ended = true;
    dialog->result = result;
}

void open_through_command(WindowHandle window, const char* path, int32_t command) {
    set_pending_open(path);
    // The inner cast keeps a negative command from spreading its sign into the upper half of a
    // 64-bit wparam.
    deliver(window, MSG_COMMAND, static_cast<uintptr_t>(static_cast<uint32_t>(command)), 0);
    clear_pending_open();
}

void open_after_start(const char* path) { g_file_after_start = path != nullptr && path[0] != '\0' ? path : nullptr; }

const char* take_file_to_open_after_start() {
    const char* path = g_file_after_start;
    g_file_after_start = nullptr;
    return path;
}
