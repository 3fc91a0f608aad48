// Placeholder until the preparation lands.
#include "model/mesh_preparation.h"

void centre_mesh() {}
void compute_normals() {}
void compute_centroids() {}
