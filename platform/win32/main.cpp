// The Windows viewer's entry: the shell's entry routine with the module
// instance; the command line is not the viewer's to read.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

#include "shell/main_window.h"

namespace {

bool has_environment_map(const char* folder_prefix) {
    static char path[32768 + 8];
    const int written = std::snprintf(path, sizeof path, "%senv.map", folder_prefix);
    if (written <= 0 || static_cast<size_t>(written) >= sizeof path) return false;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The viewer reads env.map from its working folder, and a double click
// starts it in its own. Started from elsewhere (a shortcut's other folder, a
// command prompt), it would end at once for want of env.map, with the
// message on a standard error nobody sees; it moves to the folder of the
// executable when that one holds an env.map. A working folder with an
// env.map of its own keeps it.
void move_to_program_folder_without_env_map() {
    if (has_environment_map("")) return;
    static char folder[32768];
    const DWORD length = GetModuleFileNameA(nullptr, folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return;
    DWORD end = length;
    while (end > 0 && folder[end - 1] != '\\' && folder[end - 1] != '/') --end;
    if (end == 0) return;
    folder[end] = '\0';
    if (has_environment_map(folder)) SetCurrentDirectoryA(folder);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    move_to_program_folder_without_env_map();
    return glintvale_entry(reinterpret_cast<InstanceHandle>(instance), nullptr, "", show_command);
}
