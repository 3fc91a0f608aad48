// One-time preparation of a freshly read g_mesh: centring, normals, centroids.
#pragma once

// Moves the bounding-box centre of the vertices in use to the origin.
void centre_mesh();
// Face normals, vertex normals of length 127 and the zero-length flags.
void compute_normals();
// Integer mean of each triangle's three vertices.
void compute_centroids();
