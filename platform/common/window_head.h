// The window record as every backend has it, and what every backend does
// with it the same way: deliver a message to the window's procedure, end a
// dialog, and open a file through the shell's own menu command (the file
// named on the command line, a dropped one, the page's). A backend
// adds its own data behind this head, in a record of its own derived from
// it (QtWindow, Win32Window, ...), and casts a handle it made back to that
// record; the shell sees only the opaque handle of platform.h.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct PlatformWindow {
    WindowProcedure procedure = nullptr;  // window or dialog procedure
    bool is_dialog = false;
    bool destroyed = false;  // MSG_DESTROY delivered; nothing more reaches the procedure
    // Dialogs: platform_end_dialog was called, and with what.
    bool ended = false;
    intptr_t result = 0;
};

// The procedure's answer to a message; 0, and nothing delivered, for no
// window, a destroyed one or one without a procedure.
intptr_t deliver(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// MSG_DESTROY, once: false when the window was already destroyed (or is
// nullptr) and nothing was delivered. Nothing reaches the procedure after.
bool deliver_destroy(WindowHandle window);

// Opens path in window as the menu command (CMD_OPEN, or the command of
// its kind: file_commands.h) with that file chosen would: the path waits as
// the pending open (pending_open.h), the command is delivered, and whatever
// the command did, nothing is left waiting for a later chooser. So a named,
// dropped or fetched file gets the same title, reset, messages and statuses
// as a chosen one.
void open_through_command(WindowHandle window, const char* path, int32_t command);

// The file named on the command line, kept to open once the main window is
// up. The caller's string must outlive the start (the command line's own
// storage does); nullptr or "" keeps none.
void open_after_start(const char* path);

// The kept file, now forgotten (the start opens it once), or nullptr.
const char* take_file_to_open_after_start();
