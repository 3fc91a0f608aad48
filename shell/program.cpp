/*
 * Holds the shared instance handle and ends the process after a fatal message.
 */
#include "shell/program.h"

InstanceHandle instance_handle = nullptr;

void fatal_error(const char* text) {
    platform_message_box(platform_focus_window(), text, "Fatal Error!", MESSAGE_BOX_OK);
    platform_exit_process(0);
}
