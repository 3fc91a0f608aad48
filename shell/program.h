// What every part of the shell shares about the running program: the
// instance it was started with and the one way a fatal fault ends it. Kept
// apart from the main window so the controls and the open command reach
// these without including the window that dispatches to them.
#pragma once

#include "platform/platform.h"

// The instance given to the entry routine, kept when the window is created;
// the dialogs are built from templates of this instance.
extern InstanceHandle instance_handle;

// The status of a fatal error: the viewer could not do what it was asked.
constexpr int FATAL_ERROR_STATUS = 1;

// Shows text in a box captioned "Fatal Error!"; once it is dismissed, writes
// `line` (one line naming the file and why, without its line feed) on
// standard error and ends the process with FATAL_ERROR_STATUS, so a script
// or a file manager's "open with" can tell a file the viewer could not show
// from one it showed.
[[noreturn]] void fatal_error(const char* text, const char* line);
