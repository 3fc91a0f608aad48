#include "loading/object_loading.h"

#include <cerrno>
#include <cstdint>

#include "base/regular_file.h"
#include "model/mesh.h"
#include "model/mesh_preparation.h"
#include "model/plg_reader.h"
#include "render/view_transform.h"
#include "view/view_state.h"

FILE* open_object_file(const char* path) {
    int error = 0;
    FILE* stream = open_regular_file(path, &error);
    // A FIFO, a device or a socket has no errno of its own; it cannot be
    // opened as an object as a missing file cannot.
    if (stream == nullptr) errno = error == NOT_A_REGULAR_FILE ? ENXIO : error;
    return stream;
}

// The product keeps its low 32 bits like the rest of the view arithmetic.
void set_initial_view() {
    g_view.yaw = INITIAL_YAW;
    g_view.pitch = INITIAL_PITCH;
    g_view.distance =
        static_cast<int32_t>(static_cast<uint32_t>(g_mesh.extent) * static_cast<uint32_t>(INITIAL_DISTANCE_TIMES)) /
        INITIAL_DISTANCE_PER;
    g_view.step_zoom = g_mesh.extent / 100 + 1;
}

int read_and_prepare_object(FILE* stream) {
    g_view.step_left_right = INITIAL_ARROW_STEP;
    g_view.step_up_down = INITIAL_ARROW_STEP;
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
