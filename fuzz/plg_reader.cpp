// read_plg and the preparation of what it read, on arbitrary bytes.
//
// Checks beyond the sanitizers: the result is one of the reader's codes and
// has a message; the counts stay within the store; after a successful read
// every triangle names vertices of the file, the extent is a magnitude, and
// the preparation leaves normals of length 127 at most.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/harness.h"
#include "loading/object_loading.h"
#include "model/mesh.h"
#include "model/plg_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The progress line of every object would drown the fuzzer's output.
    g_plg_progress_stream = std::fopen("/dev/null", "w");
    return 0;
}

namespace {

bool is_known_code(int code) {
    return code == PLG_OK || code == PLG_BAD_HEADER || (code <= PLG_MISSING_VERTICES && code >= PLG_TOKEN_TOO_LONG);
}

void check_mesh_after_success() {
    using fuzz::check;
    check(g_mesh.drawn_triangle_count == g_mesh.triangle_count, "drawn_triangle_count differs after a read");
    check(g_mesh.extent >= 0, "extent is negative");
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        const Triangle& triangle = g_mesh.triangles[t];
        for (int32_t index : {triangle.first, triangle.second, triangle.third})
            check(index >= 0 && index < g_mesh.vertex_count, "triangle index outside the vertices read");
    }
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        const int64_t x = g_mesh.normal_x[i], y = g_mesh.normal_y[i], z = g_mesh.normal_z[i];
        // 127 after rounding the length to single precision; allow the last unit.
        check(x * x + y * y + z * z <= 128 * 128, "vertex normal longer than 127");
        check(g_mesh.zero_normal[i] <= 1, "zero_normal flag not 0 or 1");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::InputStream input(data, size);
    FILE* stream = input.stream;
    if (stream == nullptr) return 0;

    const int code = read_and_prepare_object(stream);
    fuzz::check(is_known_code(code), "result code not one of the reader's");
    fuzz::check(g_mesh.vertex_count >= 0 && g_mesh.vertex_count <= MAX_VERTICES, "vertex_count outside the store");
    fuzz::check(g_mesh.triangle_count >= 0 && g_mesh.triangle_count <= MAX_TRIANGLES,
                "triangle_count outside the store");
    if (code == PLG_OK) {
        check_mesh_after_success();
    } else {
        const char* message = plg_result_message(code);
        fuzz::check(message != nullptr && message[0] != '\0', "no message for a failure code");
        std::fclose(stream);
    }
    return 0;
}
