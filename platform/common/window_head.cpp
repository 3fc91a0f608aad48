#include "platform/common/window_head.h"

#include <cstring>

#include "platform/common/pending_open.h"
#include "resources/resources.h"

namespace {

const char* g_file_after_start = nullptr;

bool is_letter(char c, char lower) { return c == lower || c == lower - ('a' - 'A'); }

}  // namespace

intptr_t deliver(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (window == nullptr || window->destroyed || window->procedure == nullptr) return 0;
    return window->procedure(window, message, wparam, lparam);
}

bool deliver_destroy(WindowHandle window) {
    if (window == nullptr || window->destroyed) return false;
    deliver(window, MSG_DESTROY, 0, 0);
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

void open_through_open_command(WindowHandle window, const char* path) {
    set_pending_open(path);
    deliver(window, MSG_COMMAND, static_cast<uintptr_t>(CMD_OPEN), 0);
    clear_pending_open();
}

bool opens_when_dropped(const char* name) {
    if (name == nullptr) return false;
    const size_t length = std::strlen(name);
    if (length < 4) return false;
    const char* suffix = name + length - 4;
    return suffix[0] == '.' && is_letter(suffix[1], 'p') && is_letter(suffix[2], 'l') && is_letter(suffix[3], 'g');
}

void open_after_start(const char* path) { g_file_after_start = path != nullptr && path[0] != '\0' ? path : nullptr; }

const char* take_file_to_open_after_start() {
    const char* path = g_file_after_start;
    g_file_after_start = nullptr;
    return path;
}
