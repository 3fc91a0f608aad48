/*
 * Keeps at most one path in static storage until a chooser asks for it. Setting replaces what
 * waited, and taking answers once and clears. In g_state, taken means that a path is waiting in
 * g_path; too_long means one was refused and not stored.
 */
#include "platform/common/pending_open.h"

#include <cstring>

namespace {

char g_path[PENDING_OPEN_CAPACITY];
size_t g_length = 0;
PendingOpen g_state = PendingOpen::none;

}  // namespace

void set_pending_open(const char* path) {
    clear_pending_open();
    if (path == nullptr || path[0] == '\0') return;
    const size_t length = strnlen(path, PENDING_OPEN_CAPACITY);
    // Never a shortened path: it might name another file.
    if (length >= PENDING_OPEN_CAPACITY) {
        g_state = PendingOpen::too_long;
        return;
    }
    std::memcpy(g_path, path, length + 1);
    g_length = length;
    g_state = PendingOpen::taken;
}

void clear_pending_open() {
    g_state = PendingOpen::none;
    g_length = 0;
    g_path[0] = '\0';
}

bool has_pending_open() { return g_state != PendingOpen::none; }

PendingOpen take_pending_open(char* buffer, size_t capacity) {
    // State and length are copied first because clear_pending_open resets both before the answer
    // is worked out.
    const PendingOpen state = g_state;
    const size_t length = g_length;
    if (state == PendingOpen::taken && buffer != nullptr && length < capacity) std::memcpy(buffer, g_path, length + 1);
    clear_pending_open();
    if (state == PendingOpen::taken && (buffer == nullptr || length >= capacity)) return PendingOpen::too_long;
    return state;
}
