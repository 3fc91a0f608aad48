// The file a backend has been asked to open without the chooser: the
// viewer's command-line argument, or a file dropped on its window. The
// backend sets it and delivers the File / Open menu command to the main
// window; the open command's chooser then takes it instead of showing the
// dialog. So opening a named file is the open command itself: the same
// title, reset, messages and statuses, and the chooser's next start folder
// follows from the path as after a choice.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// The longest path a pending open keeps: the open command's own buffer.
constexpr size_t PENDING_OPEN_CAPACITY = OPEN_PATH_CAPACITY;

// Sets the path the next chooser answers with; nullptr or "" clears it. A
// path of PENDING_OPEN_CAPACITY bytes or more is kept as too long, so the
// next chooser answers a name no open finds (never a shortened one).
void set_pending_open(const char* path);

// Forgets the pending open, if any.
void clear_pending_open();

bool has_pending_open();

enum class PendingOpen {
    none,      // nothing waits: the chooser shows its dialog
    taken,     // the path was copied into the buffer
    too_long,  // a path waited that the buffer cannot hold
};

// Takes the pending open (it waits no longer, whatever the answer) and
// copies its path, with its NUL, into buffer when it fits in capacity.
PendingOpen take_pending_open(char* buffer, size_t capacity);
