/*
 * Holds the shared instance handle and ends a failed run: box, standard error line, then exit.
 */
#include "shell/program.h"

#include <cstdio>

InstanceHandle instance_handle = nullptr;

void fatal_error(const char* text, const char* line) {
    platform_message_box(platform_focus_window(), text, "Fatal Error!", MESSAGE_BOX_OK);
    std::fprintf(stderr, "%s\n", line);
    platform_exit_process(FATAL_ERROR_STATUS);
}
