// The whole view path on small arbitrary meshes: preparation (centring,
// normals, centroids), then for an arbitrary view (angles anywhere in the
// tables' range -720..719, any distance) the solid frame and the wireframe
// frame through render_frame, as the frame driver runs them.
//
// Checks beyond the sanitizers: nothing outside pixels changed; the solid
// frame holds only texel values and the wireframe frame only colour 255;
// the texture coordinates stay in 0..254 and -1..254; the draw list names
// only triangles of the mesh; and the tables, the view transform, the
// projection and the texture coordinates are exactly what the 32-bit
// formulas give, wraps included, restated here term by term.
#include <cmath>
#include <cstdint>

#include "base/arith.h"
#include "fuzz/harness.h"
#include "model/mesh.h"
#include "model/mesh_preparation.h"
#include "render/frame_driver.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "render/wireframe_frame.h"
#include "view/view_state.h"

namespace {

constexpr int32_t MAX_FUZZ_VERTICES = 48;
constexpr int32_t MAX_FUZZ_TRIANGLES = 64;

// The remainder 0..1439 is shifted down to -720..719, so adding 720 again, as check_view_transform
// does, gives a table index from 0 to 1439.
int32_t angle(fuzz::InputReader& in) {
    const uint32_t raw = static_cast<uint16_t>(in.byte() | (in.byte() << 8));
    return static_cast<int32_t>(raw % 1440) - 720;
}

// Fills g_mesh directly instead of through the PLG reader, so the counts the later steps loop over
// are set here. There is at least one vertex because triangle indices are taken modulo
// vertex_count; zero triangles are allowed.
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
            // A signed byte times 8 gives multiples of 8 from -1024 to 1016: byte 200 becomes -56,
            // then -448.
            vertex.x = static_cast<int8_t>(in.byte()) * 8;
            vertex.y = static_cast<int8_t>(in.byte()) * 8;
            vertex.z = static_cast<int8_t>(in.byte()) * 8;
        }
    }
    for (int32_t t = 0; t < triangle_count; ++t) {
        Triangle& triangle = g_mesh.triangles[t];
        // Corners may repeat. Such a triangle has a zero cross product, and a vertex with no other
        // face then takes the zero-length branch of compute_normals.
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
    // The remainder is taken unsigned so that it cannot be negative: raw -1 is 4294967295, leaves
    // 3295 and gives 2795, within -500..3499.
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

void check_tables() {
    const double degree = 3.1415926 / 180;
    // Entry i is for i degrees although readers index with angle + 720; the two agree because 720
    // is two full turns. The casts truncate, so the short value of pi matters: 256 * sin(30
    // degrees) comes to about 127.999998 and is stored as 127.
    for (int32_t i = 0; i < TRIG_TABLE_SIZE; ++i) {
        fuzz::check(g_trig_tables.sin_table[i] == static_cast<int32_t>(256 * std::sin(i * degree)), "sin_table entry");
        fuzz::check(g_trig_tables.cos_table[i] == static_cast<int32_t>(256 * std::cos(i * degree)), "cos_table entry");
    }
}

// Recomputes the transform of the last render_frame from g_view. Table values carry a factor of
// 256 and rot entries one of 512: at yaw 0 and pitch 0, rot[0][1] is 512, rot[1][0] is (256 * 256)
// >> 7 = 512 and rot[2][2] is -512. depth_offset has the same factor, so it can be added to row 2.
void check_view_transform() {
    const int32_t sy = g_trig_tables.sin_table[g_view.yaw + 720], cy = g_trig_tables.cos_table[g_view.yaw + 720];
    const int32_t sp = g_trig_tables.sin_table[g_view.pitch + 720], cp = g_trig_tables.cos_table[g_view.pitch + 720];
    const int32_t d = g_view.distance;
    const ViewTransform& v = g_view_transform;
    fuzz::check(v.rot[0][0] == -(2 * sy) && v.rot[0][1] == 2 * cy, "rot row 0");
    fuzz::check(v.rot[1][0] == (cp * cy) >> 7 && v.rot[1][1] == (cp * sy) >> 7 && v.rot[1][2] == -(2 * sp),
                "rot row 1");
    // The negation comes before the shift, which rounds down: a product of 1 gives -1 this way,
    // but 0 if negated afterwards.
    fuzz::check(v.rot[2][0] == (-(sp * cy)) >> 7 && v.rot[2][1] == (-(sp * sy)) >> 7 && v.rot[2][2] == -(2 * cp),
                "rot row 2");
    fuzz::check(v.depth_offset == shl32(d, 9), "depth_offset");
    fuzz::check(
        v.viewer_x == (d * (sp * cy)) >> 16 && v.viewer_y == (d * (sp * sy)) >> 16 && v.viewer_z == (d * cp) >> 8,
        "viewer position");
}

// Takes g_view_transform as given, so check_view_transform runs first. With yaw and pitch 0,
// distance 1000 and vertex (10, 20, 0), X is 2621440, Y is 1310720 and Z is 512000, which puts the
// point at (305, 202).
void check_projection_and_env_coords() {
    const ViewTransform& r = g_view_transform;
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        const Vertex& p = g_mesh.vertices[i];
        const int32_t X = shl32(r.rot[0][0] * p.x + r.rot[0][1] * p.y, 8);
        const int32_t Y = shl32(r.rot[1][0] * p.x + r.rot[1][1] * p.y + r.rot[1][2] * p.z, 8);
        const int32_t Z = r.rot[2][0] * p.x + r.rot[2][1] * p.y + r.rot[2][2] * p.z + r.depth_offset;
        const VertexProjection& q = g_vertex_projection;
        fuzz::check(q.in_front[i] == (Z > 0 ? 1 : 0), "in_front flag");
        // With Z at or below zero the screen position is left unchecked, which also keeps zero out
        // of the divisions.
        if (Z > 0) {
            fuzz::check(q.screen_x[i] == div_trunc(X, Z) + 300, "screen_x");
            fuzz::check(q.screen_y[i] == div_trunc(Y, Z) + 200, "screen_y");
        }
        const int32_t dx = r.viewer_x - p.x, dy = r.viewer_y - p.y, dz = r.viewer_z - p.z;
        // A squared distance, kept to 32 bits: an offset of 46341 along one axis already wraps to
        // a negative key.
        fuzz::check(q.depth_key[i] == dx * dx + dy * dy + dz * dz, "depth_key");
        const int32_t nx = g_mesh.normal_x[i], ny = g_mesh.normal_y[i], nz = g_mesh.normal_z[i];
        fuzz::check(g_env_coords.env_u[i] == ((r.rot[0][0] * nx + r.rot[0][1] * ny) >> 9) + 127, "env_u");
        fuzz::check(g_env_coords.env_v[i] == ((r.rot[1][0] * nx + r.rot[1][1] * ny + r.rot[1][2] * nz) >> 9) + 127,
                    "env_v");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    build_trig_tables();
    check_tables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader in{data, size};
    g_view.yaw = angle(in);
    g_view.pitch = angle(in);
    g_view.distance = distance(in);
    g_view.object_loaded = 1;
    read_mesh(in);

    // Centring precedes the centroids, which average the moved vertices. Normals use only
    // differences, so the shift does not affect them.
    centre_mesh();
    compute_normals();
    compute_centroids();

    g_view.wireframe = 0;
    fuzz::prepare_frame();
    render_frame();
    check_frame(false);
    check_view_transform();
    check_projection_and_env_coords();
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        fuzz::check(g_env_coords.env_u[i] >= 0 && g_env_coords.env_u[i] <= 254, "env_u outside 0..254");
        // The lower bound is -1 because the shift rounds down: a rotated sum of -65025 gives -128,
        // and adding 127 leaves -1.
        fuzz::check(g_env_coords.env_v[i] >= -1 && g_env_coords.env_v[i] <= 254, "env_v outside -1..254");
    }
    fuzz::check(g_draw_list.count >= 0 && g_draw_list.count <= g_mesh.drawn_triangle_count,
                "draw list longer than the mesh");
    for (int32_t k = 0; k < g_draw_list.count; ++k) {
        const int32_t t = g_draw_list.entries[k].triangle_index;
        fuzz::check(t >= 0 && t < g_mesh.drawn_triangle_count, "draw list names a triangle outside the mesh");
    }

    g_view.wireframe = 1;
    // The frame is prepared again because texel values left from the solid pass would fail the
    // wireframe colour check.
    fuzz::prepare_frame();
    render_frame();
    check_frame(true);
    return 0;
}
