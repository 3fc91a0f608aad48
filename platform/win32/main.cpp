// The Windows viewer's entry: the shell's entry routine with the module
// instance; the command line is not the viewer's to read.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>

#include "platform/common/start_folder.h"
#include "shell/main_window.h"

namespace {

// The Windows edition keeps env.map and objects/ beside glintvale.exe; a
// double click starts it in its own folder, a shortcut or a command prompt
// perhaps elsewhere. The folder of the executable (a drive's root keeps its
// separator: "C:" alone is the drive's current folder); empty when it cannot
// be had.
std::string executable_folder() {
    static char path[32768];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return std::string();
    DWORD end = length;
    while (end > 0 && path[end - 1] != '\\' && path[end - 1] != '/') --end;
    if (end == 0) return std::string();
    const bool root = end >= 2 && path[end - 2] == ':';
    return std::string(path, root ? end : end - 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    move_to_data_folder_without_env_map(executable_folder());
    return glintvale_entry(reinterpret_cast<InstanceHandle>(instance), nullptr, "", show_command);
}
