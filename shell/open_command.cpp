// File / Open: from the chooser to the first frame of the new object.
#include "shell/open_command.h"

#include <cstdio>
#include <sys/stat.h>

#include "model/mesh.h"
#include "model/mesh_preparation.h"
#include "model/plg_reader.h"
#include "render/view_transform.h"
#include "shell/main_window.h"
#include "shell/view_state.h"

char object_path[OBJECT_PATH_CAPACITY];

const char* const OPEN_FAILED_MESSAGE = "I can't open the file - Share locking maybe?.";

namespace {

// The chooser starts in objects/ when the working directory has one, so the
// bundled samples are one keystroke away; otherwise in the working directory.
const char* initial_folder() {
    struct stat info;
    if (stat("objects", &info) == 0 && S_ISDIR(info.st_mode)) return "objects";
    return ".";
}

// From the extent the reader measured before centring. The product keeps
// its low 32 bits like the rest of the view arithmetic.
void set_initial_view() {
    g_view.yaw = 0;
    g_view.pitch = 60;
    g_view.distance = static_cast<int32_t>(static_cast<uint32_t>(g_mesh.extent) * 3u) / 2;
    g_view.step_zoom = g_mesh.extent / 100 + 1;
}

// Opens the chosen path for reading. A directory counts as a path that
// cannot be opened: the C library here opens one happily and then reads
// nothing, which would show an empty object instead of the failure.
FILE* open_object_file(const char* path) {
    FILE* stream = std::fopen(path, "rt");
    if (stream == nullptr) return nullptr;
    struct stat info;
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

// Every reader code has its message; the fallback only guards against a
// code added to the reader without one.
const char* read_failure_message(int result) {
    const char* message = plg_result_message(result);
    return message != nullptr ? message : "I couldn't read the object file.";
}

}  // namespace

int read_and_prepare_object(FILE* stream) {
    g_view.step_left_right = 2;
    g_view.step_up_down = 2;
    g_mesh.scale = 1;
    const int result = read_plg(stream);
    if (result != 0) return result;
    centre_mesh();
    build_trig_tables();
    compute_normals();
    compute_centroids();
    set_initial_view();
    return 0;
}

void open_plg_file(WindowHandle window) {
    if (!platform_choose_open_file(window, "PLG Objects", "*.plg", initial_folder(), object_path,
                                   sizeof object_path)) {
        return;
    }
    // Set before the file is even opened, so paints while a fatal-error box
    // is up draw whatever the store holds.
    g_view.object_loaded = 1;
    FILE* stream = open_object_file(object_path);
    if (stream == nullptr) fatal_error(OPEN_FAILED_MESSAGE);
    const int result = read_and_prepare_object(stream);
    if (result != 0) {
        // The reader leaves a failed stream open; the process ends next.
        std::fclose(stream);
        fatal_error(read_failure_message(result));
    }
    static char title[OBJECT_PATH_CAPACITY + 40];
    std::snprintf(title, sizeof title, "3D Environment map of object: (%s)", object_path);
    platform_set_window_title(window, title);
    platform_paint_now(window);
}
