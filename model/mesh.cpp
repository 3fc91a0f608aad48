/*
 * Defines the one shared mesh, zero-filled before any code runs.
 */
#include "model/mesh.h"

Mesh g_mesh;
