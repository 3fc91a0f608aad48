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

void set_initial_view() {
    g_view.yaw = 0;
    g_view.pitch = 60;
    g_view.distance = (g_mesh.extent * 3) / 2;
    g_view.step_zoom = g_mesh.extent / 100 + 1;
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
    g_view.object_loaded = 1;
    FILE* stream = std::fopen(object_path, "rt");
    if (stream == nullptr) fatal_error(OPEN_FAILED_MESSAGE);
    const int result = read_and_prepare_object(stream);
    if (result != 0) fatal_error(plg_result_message(result));
    static char title[OBJECT_PATH_CAPACITY + 40];
    std::snprintf(title, sizeof title, "3D Environment map of object: (%s)", object_path);
    platform_set_window_title(window, title);
    platform_paint_now(window);
}
