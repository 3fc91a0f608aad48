// The Windows viewer's entry: the shell's entry routine with the module
// instance; the command line is not the viewer's to read.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "shell/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    return glintvale_entry(reinterpret_cast<InstanceHandle>(instance), nullptr, "", show_command);
}
