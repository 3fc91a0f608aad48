#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "model/mesh.h"
#include "model/mesh_preparation.h"

namespace {

void set_mesh(std::initializer_list<Vertex> vertices, std::initializer_list<Triangle> triangles) {
    g_mesh.vertex_count = 0;
    for (const Vertex& v : vertices) g_mesh.vertices[g_mesh.vertex_count++] = v;
    g_mesh.triangle_count = 0;
    for (const Triangle& t : triangles) g_mesh.triangles[g_mesh.triangle_count++] = t;
}

void expect_normal(int32_t vertex, int32_t x, int32_t y, int32_t z, uint8_t zero) {
    EXPECT_EQ(g_mesh.normal_x[vertex], x) << "vertex " << vertex;
    EXPECT_EQ(g_mesh.normal_y[vertex], y) << "vertex " << vertex;
    EXPECT_EQ(g_mesh.normal_z[vertex], z) << "vertex " << vertex;
    EXPECT_EQ(g_mesh.zero_normal[vertex], zero) << "vertex " << vertex;
}

TEST(CentreMesh, DoesNothingWithoutVertices) {
    set_mesh({}, {});
    g_mesh.vertices[0] = Vertex{5, 6, 7};
    centre_mesh();
    EXPECT_EQ(g_mesh.vertices[0].x, 5);
    EXPECT_EQ(g_mesh.vertices[0].y, 6);
    EXPECT_EQ(g_mesh.vertices[0].z, 7);
}

// Odd sums of the bounds halve toward zero, on each axis and with both signs.
TEST(CentreMesh, MovesTheBoxCentreTruncatingTowardZero) {
    set_mesh({{-3, -8, 4}, {8, 3, 10}, {0, 0, 7}}, {});
    g_mesh.vertices[3] = Vertex{1000, 1000, 1000};  // beyond the count: ignored
    centre_mesh();
    // centres: x (8 + -3) / 2 = 2; y (3 + -8) / 2 = -2; z 14 / 2 = 7
    EXPECT_EQ(g_mesh.vertices[0].x, -5);
    EXPECT_EQ(g_mesh.vertices[1].x, 6);
    EXPECT_EQ(g_mesh.vertices[0].y, -6);
    EXPECT_EQ(g_mesh.vertices[1].y, 5);
    EXPECT_EQ(g_mesh.vertices[0].z, -3);
    EXPECT_EQ(g_mesh.vertices[1].z, 3);
    EXPECT_EQ(g_mesh.vertices[2].x, -2);
    EXPECT_EQ(g_mesh.vertices[2].y, 2);
    EXPECT_EQ(g_mesh.vertices[2].z, 0);
    EXPECT_EQ(g_mesh.vertices[3].x, 1000);
}

TEST(CentreMesh, SingleVertexGoesToTheOrigin) {
    set_mesh({{-7, 9, 101}}, {});
    centre_mesh();
    EXPECT_EQ(g_mesh.vertices[0].x, 0);
    EXPECT_EQ(g_mesh.vertices[0].y, 0);
    EXPECT_EQ(g_mesh.vertices[0].z, 0);
}

TEST(ComputeNormals, RightTriangleInTheXyPlane) {
    set_mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}});
    compute_normals();
    compute_centroids();
    EXPECT_EQ(g_mesh.face_normals[0].x, 0);
    EXPECT_EQ(g_mesh.face_normals[0].y, 0);
    EXPECT_EQ(g_mesh.face_normals[0].z, 100);
    for (int32_t v = 0; v < 3; ++v) expect_normal(v, 0, 0, 127, 0);
    EXPECT_EQ(g_mesh.centroids[0].x, 3);
    EXPECT_EQ(g_mesh.centroids[0].y, 3);
    EXPECT_EQ(g_mesh.centroids[0].z, 0);
}

// u = R - P and w = R - Q, N = u x w: here (1, 1, 0) at every vertex.
TEST(ComputeNormals, SumOfOneOneZeroBecomesEightyNine) {
    set_mesh({{0, 0, -1}, {-1, 1, 0}, {0, 0, 0}}, {{0, 1, 2}});
    compute_normals();
    EXPECT_EQ(g_mesh.face_normals[0].x, 1);
    EXPECT_EQ(g_mesh.face_normals[0].y, 1);
    EXPECT_EQ(g_mesh.face_normals[0].z, 0);
    for (int32_t v = 0; v < 3; ++v) expect_normal(v, 89, 89, 0, 0);
}

// Two triangles whose face normals (30, -90, 900) and (119, -1960, 49) sum
// to (149, -2050, 949) at their shared vertex 0. Dividing in double by the
// length rounded to float gives y = -114; a float division gives -115, and
// so does a length left in double.
TEST(ComputeNormals, DivisionStaysInDoubleWithTheLengthInFloat) {
    set_mesh({{0, 0, 0}, {-30, 0, 1}, {0, -30, -3}, {-7, 0, 17}, {0, -7, -280}}, {{1, 2, 0}, {3, 4, 0}});
    compute_normals();
    EXPECT_EQ(g_mesh.face_normals[0].x, 30);
    EXPECT_EQ(g_mesh.face_normals[0].y, -90);
    EXPECT_EQ(g_mesh.face_normals[0].z, 900);
    EXPECT_EQ(g_mesh.face_normals[1].x, 119);
    EXPECT_EQ(g_mesh.face_normals[1].y, -1960);
    EXPECT_EQ(g_mesh.face_normals[1].z, 49);
    expect_normal(0, 8, -114, 53, 0);
}

TEST(ComputeNormals, OppositeTrianglesAndUnusedVerticesGiveZeroNormals) {
    set_mesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {4, 4, 4}}, {{0, 1, 2}, {2, 1, 0}});
    // Stale values of an earlier object are cleared over the whole capacity.
    g_mesh.normal_x[MAX_VERTICES - 1] = 55;
    g_mesh.zero_normal[3] = 0;
    compute_normals();
    EXPECT_EQ(g_mesh.face_normals[1].z, -100);
    for (int32_t v = 0; v < 4; ++v) expect_normal(v, 0, 0, 0, 1);
    EXPECT_EQ(g_mesh.normal_x[MAX_VERTICES - 1], 0);
}

TEST(ComputeNormals, ComponentsStayWithin127) {
    // One large axis only: the length equals the component.
    set_mesh({{0, 0, 0}, {40000, 0, 0}, {0, 0, 40000}}, {{0, 1, 2}});
    compute_normals();
    EXPECT_EQ(g_mesh.face_normals[0].y, -1600000000);
    for (int32_t v = 0; v < 3; ++v) expect_normal(v, 0, -127, 0, 0);
}

TEST(ComputeCentroids, TruncatesTowardZero) {
    set_mesh({{-10, 10, -4}, {0, 0, -1}, {0, 1, 0}, {-2, -2, -2}}, {{0, 1, 2}, {3, 3, 1}});
    compute_centroids();
    EXPECT_EQ(g_mesh.centroids[0].x, -3);  // -10 / 3
    EXPECT_EQ(g_mesh.centroids[0].y, 3);   // 11 / 3
    EXPECT_EQ(g_mesh.centroids[0].z, -1);  // -5 / 3
    EXPECT_EQ(g_mesh.centroids[1].x, -1);  // -4 / 3
    EXPECT_EQ(g_mesh.centroids[1].y, -1);
    EXPECT_EQ(g_mesh.centroids[1].z, -1);  // -5 / 3
}

}  // namespace
