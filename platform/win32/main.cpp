// The Windows viewer's entry: the command line read as UTF-8 and checked
// (refused, or its one file kept for the open after start-up), the start
// folder, then the shell's entry routine with the module instance. The Qt
// viewer's main.cpp reads alike.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "display/environment_map.h"
#include "platform/common/start_folder.h"
#include "platform/common/viewer_arguments.h"
#include "platform/common/window_head.h"
#include "platform/win32/win32_entry.h"
#include "shell/main_window.h"

namespace {

// The Windows edition keeps env.map and objects/ beside glintvale.exe; a
// double click starts it in its own folder, a shortcut or a command prompt
// perhaps elsewhere. The folder of the executable (a drive's root keeps its
// separator: "C:" alone is the drive's current folder); empty when it cannot
// be had.
const char* executable_folder() {
    static char path[32768];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path) return "";
    DWORD end = length;
    while (end > 0 && path[end - 1] != '\\' && path[end - 1] != '/') --end;
    if (end == 0) return "";
    const bool root = end >= 2 && path[end - 2] == ':';
    path[root ? end : end - 1] = '\0';
    return path;
}

// A Windows program started by a double click has no standard error: an
// env.map it cannot read would end it without a word. The lines (the fault,
// then the file and the folder it was looked for in) go to standard error
// as ever, and to a box captioned like the other refusal made before the
// window appears.
void show_fatal_message(const char* message) {
    static char lines[512];
    std::snprintf(lines, sizeof lines, "%s", message);
    size_t end = std::strlen(lines);
    while (end > 0 && (lines[end - 1] == '\n' || lines[end - 1] == '\r')) lines[--end] = '\0';
    win32_show_error_box(lines, "Fatal Error");
}

// The command line as UTF-8, the program's name first. Only the first
// ARGUMENTS_KEPT words are converted, enough to tell one file from many;
// the count is of them all.
constexpr int ARGUMENTS_KEPT = 4;
constexpr int ARGUMENT_CAPACITY = 32768 * 3;

// Zero-initialised, so the buffers take no room in the executable (a
// nonzero member would put all of them in its initialised data).
struct CommandLine {
    int count = 0;
    char kept[ARGUMENTS_KEPT][ARGUMENT_CAPACITY] = {};
    const char* words[ARGUMENTS_KEPT] = {};
};

CommandLine g_command_line;

// Windows hands the program one string; CommandLineToArgvW splits it by
// the rules the C runtime uses, in UTF-16, so a name in any script survives.
// A relative name is made whole against the folder the program was started
// in, before it may move to its own folder; that is also the form the file
// dialog gives, so the title reads as after a choice.
void read_command_line(CommandLine* line) {
    line->words[0] = line->kept[0];
    line->count = 1;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return;
    line->count = count > 1 ? count : 1;
    for (int i = 1; i < count && i < ARGUMENTS_KEPT; ++i) {
        const wchar_t* word = words[i];
        static wchar_t whole[32768];
        // An empty word or an option is refused as written.
        if (word[0] != L'-' && word[0] != L'\0') {
            const DWORD length = GetFullPathNameW(word, 32768, whole, nullptr);
            if (length > 0 && length < 32768) word = whole;
        }
        char* out = line->kept[i];
        if (WideCharToMultiByte(CP_UTF8, 0, word, -1, out, ARGUMENT_CAPACITY, nullptr, nullptr) == 0) out[0] = '\0';
        line->words[i] = out;
    }
    LocalFree(words);
}

// Returned by take_command_line when the viewer goes on to start.
constexpr int START_THE_VIEWER = -1;

// The command line as platform/common's check reads it: a refusal is one
// line and a box before any window, --help and --version their answer,
// each with the status the viewer ends with; the one file waits to open once
// the main window is up, through the File / Open command.
int take_command_line(const CommandLine& line) {
    const ViewerArguments checked = check_viewer_arguments(line.count, line.words);
    if (checked.start == ViewerStart::refused) {
        // Standard error for a console that started it; the box, captioned
        // like the other refusal before the window, for everyone else.
        std::fprintf(stderr, "%s\n", checked.message);
        std::fflush(stderr);
        win32_show_error_box(checked.message, "Fatal Error");
        return VIEWER_USAGE_STATUS;
    }
    if (checked.start == ViewerStart::answered) {
        // Standard output for a console that started it (which a windowed
        // program does not share), and a box for everyone else.
        std::fputs(checked.message, stdout);
        std::fflush(stdout);
        // Captioned with the command line it answers.
        char caption[64];
        std::snprintf(caption, sizeof caption, "glintvale %s", line.words[1]);
        win32_show_information_box(checked.message, caption);
        return 0;
    }
    if (checked.start == ViewerStart::open_file) open_after_start(checked.path);
    return START_THE_VIEWER;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_command) {
    read_command_line(&g_command_line);
    const int status = take_command_line(g_command_line);
    if (status != START_THE_VIEWER) return status;
    move_to_data_folder_without_env_map(executable_folder());
    set_fatal_message_notice(show_fatal_message);
    return glintvale_entry(reinterpret_cast<InstanceHandle>(instance), nullptr, "", show_command);
}
