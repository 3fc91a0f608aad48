// The Windows viewer's entry: the command line read as UTF-8, refused or
// kept for the open after start-up, then the shell's entry routine with the
// module instance.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "display/environment_map.h"
#include "platform/win32/win32_entry.h"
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
// command prompt), it would end at once for want of env.map; it moves to the
// folder of the executable when that one holds an env.map. A working folder
// with an env.map of its own keeps it.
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

// A Windows program started by a double click has no standard error: an
// env.map it cannot read would end it without a word. The line goes to
// standard error as ever, and to a box captioned like the other refusal
// made before the window appears.
void show_fatal_message(const char* message) {
    static char line[512];
    std::snprintf(line, sizeof line, "%s", message);
    for (char* end = line; *end != '\0'; ++end) {
        if (*end == '\n' || *end == '\r') {
            *end = '\0';
            break;
        }
    }
    win32_show_error_box(line, "Fatal Error");
}

// The arguments as UTF-8, the program's name left out; at most
// ARGUMENTS_KEPT of them are kept, which is enough to tell one from many.
constexpr int ARGUMENTS_KEPT = 4;
constexpr int ARGUMENT_CAPACITY = 32768 * 3;

struct CommandLine {
    int count = 0;  // every argument, kept or not
    char kept[ARGUMENTS_KEPT][ARGUMENT_CAPACITY] = {};
};

CommandLine g_command_line;

// Windows hands the program one string; CommandLineToArgvW splits it by
// the rules the C runtime uses, in UTF-16, so a name in any script survives.
// A relative name is made whole against the folder the program was started
// in, before it may move to its own folder.
void read_command_line(CommandLine* line) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return;
    line->count = count > 1 ? count - 1 : 0;
    for (int i = 1; i < count && i - 1 < ARGUMENTS_KEPT; ++i) {
        const wchar_t* word = words[i];
        static wchar_t whole[32768];
        // A leading dash is an option, to be refused as written.
        if (word[0] != L'-' && word[0] != L'\0') {
            const DWORD length = GetFullPathNameW(word, 32768, whole, nullptr);
            if (length > 0 && length < 32768) word = whole;
        }
        char* out = line->kept[i - 1];
        if (WideCharToMultiByte(CP_UTF8, 0, word, -1, out, ARGUMENT_CAPACITY, nullptr, nullptr) == 0) out[0] = '\0';
    }
    LocalFree(words);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    read_command_line(&g_command_line);
    const char* arguments[ARGUMENTS_KEPT];
    const int kept = g_command_line.count < ARGUMENTS_KEPT ? g_command_line.count : ARGUMENTS_KEPT;
    for (int i = 0; i < kept; ++i) arguments[i] = g_command_line.kept[i];
    win32_take_arguments(g_command_line.count, arguments);
    move_to_program_folder_without_env_map();
    set_fatal_message_notice(show_fatal_message);
    return glintvale_entry(reinterpret_cast<InstanceHandle>(instance), nullptr, "", show_command);
}
