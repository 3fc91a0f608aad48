// Trigonometric tables, the per-frame view transform, the projection of
// every vertex and its environment-map coordinates.
#pragma once

#include <cstdint>

#include "model/mesh.h"

constexpr int32_t TRIG_TABLE_SIZE = 1440;  // angle a is looked up at a + 720
constexpr int32_t TRIG_ANGLE_OFFSET = 720;

struct TrigTables {
    int32_t sin_table[TRIG_TABLE_SIZE];
    int32_t cos_table[TRIG_TABLE_SIZE];
};

struct ViewTransform {
    int32_t rot[3][3];     // rows X, Y (down), Z (away); scaled by 512
    int32_t depth_offset;  // 512 * distance
    int32_t viewer_x, viewer_y, viewer_z;
};

struct VertexProjection {
    int32_t screen_x[MAX_VERTICES];
    int32_t screen_y[MAX_VERTICES];
    uint8_t in_front[MAX_VERTICES];
    int32_t depth_key[MAX_VERTICES];
};

struct EnvCoords {
    int32_t env_u[MAX_VERTICES];
    int32_t env_v[MAX_VERTICES];
};

extern TrigTables g_trig_tables;
extern ViewTransform g_view_transform;
extern VertexProjection g_vertex_projection;
extern EnvCoords g_env_coords;

void build_trig_tables();
// From g_view's yaw, pitch and distance.
void compute_view_transform();
// Screen position and in-front flag of every vertex in use; depth keys too
// when with_depth_keys is true.
void project_vertices(bool with_depth_keys);
// Texture column and row of every vertex in use from its rotated normal.
void compute_env_coords();
