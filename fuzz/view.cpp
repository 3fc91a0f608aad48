// The whole view path on small arbitrary meshes: preparation (centring,
// normals, centroids), then for an arbitrary view (angles anywhere in the
// tables' range -720..719, any distance) the solid frame and the wireframe
// frame through render_frame, as the frame driver runs them.
//
// Checks beyond the sanitizers: nothing outside pixels changed; the solid
// frame holds only texel values and the wireframe frame only colour 255;
// the texture coordinates stay in 0..254 and -1..254; the draw list names
// only triangles of the mesh.
#include <cstdint>

#include "fuzz/harness.h"
#include "model/mesh.h"
#include "model/mesh_preparation.h"
#include "render/frame_driver.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "render/wireframe_frame.h"
#include "shell/view_state.h"

namespace {

constexpr int32_t MAX_FUZZ_VERTICES = 48;
constexpr int32_t MAX_FUZZ_TRIANGLES = 64;

int32_t angle(fuzz::InputReader& in) {
    const uint32_t raw = static_cast<uint16_t>(in.byte() | (in.byte() << 8));
    return static_cast<int32_t>(raw % 1440) - 720;
}

void read_mesh(fuzz::InputReader& in) {
    const int32_t vertex_count = 1 + in.byte() % MAX_FUZZ_VERTICES;
    const int32_t triangle_count = in.byte() % (MAX_FUZZ_TRIANGLES + 1);
    // One byte picks how far the coordinates reach: the object sizes the
    // arithmetic is made for, or anything that fits 32 bits.
    const uint8_t reach = in.byte();
    for (int32_t i = 0; i < vertex_count; ++i) {
        Vertex& vertex = g_mesh.vertices[i];
        if (reach & 1) {
            vertex.x = in.coordinate(-300, 300);
            vertex.y = in.coordinate(-300, 300);
            vertex.z = in.coordinate(-300, 300);
        } else {
            vertex.x = static_cast<int8_t>(in.byte()) * 8;
            vertex.y = static_cast<int8_t>(in.byte()) * 8;
            vertex.z = static_cast<int8_t>(in.byte()) * 8;
        }
    }
    for (int32_t t = 0; t < triangle_count; ++t) {
        Triangle& triangle = g_mesh.triangles[t];
        triangle.first = in.byte() % vertex_count;
        triangle.second = in.byte() % vertex_count;
        triangle.third = in.byte() % vertex_count;
    }
    g_mesh.vertex_count = vertex_count;
    g_mesh.triangle_count = triangle_count;
    g_mesh.drawn_triangle_count = triangle_count;
}

int32_t distance(fuzz::InputReader& in) {
    const uint8_t selector = in.byte();
    const int32_t raw = in.int32();
    if (selector & 1) return static_cast<int32_t>(static_cast<uint32_t>(raw) % 4000) - 500;
    return raw;
}

void check_frame(bool wireframe) {
    fuzz::check_surroundings();
    if (wireframe)
        fuzz::check(fuzz::rows_hold_only(0, FRAME_HEIGHT, fuzz::BACKGROUND, WIREFRAME_COLOUR),
                    "wireframe pixel not colour 255");
    else
        fuzz::check(fuzz::frame_holds_only_texels(0, FRAME_HEIGHT, fuzz::BACKGROUND),
                    "solid pixel value not from the texture");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    build_trig_tables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader in{data, size};
    g_view.yaw = angle(in);
    g_view.pitch = angle(in);
    g_view.distance = distance(in);
    g_view.object_loaded = 1;
    read_mesh(in);

    centre_mesh();
    compute_normals();
    compute_centroids();

    g_view.wireframe = 0;
    fuzz::prepare_frame();
    render_frame();
    check_frame(false);
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        fuzz::check(g_env_coords.env_u[i] >= 0 && g_env_coords.env_u[i] <= 254, "env_u outside 0..254");
        fuzz::check(g_env_coords.env_v[i] >= -1 && g_env_coords.env_v[i] <= 254, "env_v outside -1..254");
    }
    fuzz::check(g_draw_list.count >= 0 && g_draw_list.count <= g_mesh.drawn_triangle_count,
                "draw list longer than the mesh");
    for (int32_t k = 0; k < g_draw_list.count; ++k) {
        const int32_t t = g_draw_list.entries[k].triangle_index;
        fuzz::check(t >= 0 && t < g_mesh.drawn_triangle_count, "draw list names a triangle outside the mesh");
    }

    g_view.wireframe = 1;
    fuzz::prepare_frame();
    render_frame();
    check_frame(true);
    return 0;
}
