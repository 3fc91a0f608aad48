// Placeholder until the shell lands.
#include "shell/main_window.h"

InstanceHandle instance_handle = nullptr;

int glintvale_entry(InstanceHandle, InstanceHandle, const char*, int) { return 0; }
uint16_t register_main_class(InstanceHandle) { return 0; }
int open_main_window(InstanceHandle, int) { return 0; }
intptr_t main_window_procedure(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return platform_default_procedure(window, message, wparam, lparam);
}
void fatal_error(const char* text) {
    platform_message_box(platform_focus_window(), text, "Fatal Error!", MESSAGE_BOX_OK);
    platform_exit_process(0);
}
