// The program's entry, the main window and its procedure.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// The entry routine: registers the class (when previous is null), opens the
// main window and runs the message loop; returns the exit code. The command
// line is ignored.
int glintvale_entry(InstanceHandle instance, InstanceHandle previous, const char* command_line, int show_command);

uint16_t register_main_class(InstanceHandle instance);
int open_main_window(InstanceHandle instance, int show_command);
intptr_t main_window_procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
