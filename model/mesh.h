// The one loaded object: vertices and triangles as read from a PLG file, and
// what the preparation derives from them once per open. Lives in static
// storage, sized for the largest object, overwritten in place by each open.
#pragma once

#include <cstdint>

constexpr int32_t MAX_VERTICES = 15000;
constexpr int32_t MAX_TRIANGLES = 15000;

// Model space: x = file x, y = -file z, z = file y (the reader's axis change).
struct Vertex {
    int32_t x, y, z;
};

// Indices into Mesh::vertices; their order fixes the face normal's direction.
struct Triangle {
    int32_t first, second, third;
};

struct Vector3 {
    int32_t x, y, z;
};

struct Mesh {
    Vertex vertices[MAX_VERTICES];
    int32_t vertex_count;
    Triangle triangles[MAX_TRIANGLES];
    int32_t triangle_count;
    // What the frame routines iterate over; set only when a read succeeds.
    int32_t drawn_triangle_count;
    // Largest coordinate magnitude seen while reading, before centring.
    int32_t extent;
    // Factor the reader applies to every coordinate (the open command sets 1).
    int32_t scale;
    // Per vertex: the sum of the face normals, then scaled to length 127.
    int32_t normal_x[MAX_VERTICES];
    int32_t normal_y[MAX_VERTICES];
    int32_t normal_z[MAX_VERTICES];
    uint8_t zero_normal[MAX_VERTICES];
    Vector3 face_normals[MAX_TRIANGLES];
    Vector3 centroids[MAX_TRIANGLES];
};

extern Mesh g_mesh;
