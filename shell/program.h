// What every part of the shell shares about the running program: the
// instance it was started with and the one way a fatal fault ends it. Kept
// apart from the main window so the controls and the open command reach
// these without including the window that dispatches to them.
#pragma once

#include "platform/platform.h"

// The instance given to the entry routine, kept when the window is created;
// the dialogs are built from templates of this instance.
extern InstanceHandle instance_handle;

// Shows text in a box captioned "Fatal Error!" and ends the process with
// status 0 once it is dismissed.
[[noreturn]] void fatal_error(const char* text);
