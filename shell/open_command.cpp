// File / Open: from the chooser to the first frame of the new object.
#include "shell/open_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "loading/object_loading.h"
#include "model/plg_reader.h"
#include "shell/controls.h"
#include "shell/program.h"
#include "view/view_state.h"

char object_path[OBJECT_PATH_CAPACITY];

const char* const OPEN_FAILED_MESSAGE = "I can't open the file - Share locking maybe?.";

namespace {

// Every reader code has its message; the fallback only guards against a
// code added to the reader without one.
const char* read_failure_message(int result) {
    const char* message = plg_result_message(result);
    return message != nullptr ? message : "I couldn't read the object file.";
}

// The system's reason for a failed open. A FIFO, a device or a socket is
// refused before anything is read (open_object_file gives ENXIO), so its
// reason is ours.
const char* open_failure_reason(int error) { return error == ENXIO ? "not a regular file" : std::strerror(error); }

// The line on standard error after the box names the file as the user
// chose it.
char g_failure_line[OBJECT_PATH_CAPACITY + 200];

[[noreturn]] void end_on_unopenable_file(const char* path, int error) {
    // The chooser answers a named file too long for its buffer with the
    // empty name (platform/common): the line says what there is to say.
    if (path[0] == '\0')
        std::snprintf(g_failure_line, sizeof g_failure_line,
                      "glintvale: cannot open a file whose name is longer than %zu bytes", OBJECT_PATH_CAPACITY - 1);
    else
        std::snprintf(g_failure_line, sizeof g_failure_line, "glintvale: cannot open %s: %s", path,
                      open_failure_reason(error));
    fatal_error(OPEN_FAILED_MESSAGE, g_failure_line);
}

[[noreturn]] void end_on_unreadable_file(const char* path, int result) {
    const char* message = read_failure_message(result);
    std::snprintf(g_failure_line, sizeof g_failure_line, "glintvale: %s:%lld: %s", path,
                  static_cast<long long>(g_plg_report.line), message);
    fatal_error(message, g_failure_line);
}

}  // namespace

// The chooser starts in objects/ when the working directory has one, so the
// bundled samples are one keystroke away; otherwise in the working directory.
const char* chooser_start_folder() {
    struct stat info;
    if (stat("objects", &info) == 0 && S_ISDIR(info.st_mode)) return "objects";
    return ".";
}

void open_plg_file(WindowHandle window) {
    if (!platform_choose_open_file(window, "PLG Objects", "*.plg", chooser_start_folder(), object_path,
                                   sizeof object_path)) {
        return;
    }
    open_object_file_as(window, object_path, object_path, false);
}

void open_object_file_as(WindowHandle window, const char* read_path, const char* shown_path, bool discard) {
    // Set before the file is even opened, so paints while a fatal-error box
    // is up draw whatever the store holds.
    g_view.object_loaded = 1;
    FILE* stream = open_object_file(read_path);
    // Kept before anything else may set errno again (the discard, the box's
    // nested loop).
    const int open_error = errno;
    if (discard) platform_discard_converted_file(read_path);
    if (stream == nullptr) end_on_unopenable_file(shown_path, open_error);
    const int result = read_and_prepare_object(stream);
    if (result != 0) {
        // The reader leaves a failed stream open; the process ends next.
        std::fclose(stream);
        end_on_unreadable_file(shown_path, result);
    }
    // A part of a notch turned at the last object would move the new one
    // at the first touch of the wheel.
    forget_wheel_turn();
    static char title[OBJECT_PATH_CAPACITY + 40];
    std::snprintf(title, sizeof title, "3D Environment map of object: (%s)", shown_path);
    platform_set_window_title(window, title);
    platform_paint_now(window);
}
