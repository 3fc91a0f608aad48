// Placeholder until the transform lands.
#include "render/view_transform.h"

TrigTables g_trig_tables;
ViewTransform g_view_transform;
VertexProjection g_vertex_projection;
EnvCoords g_env_coords;

void build_trig_tables() {}
void compute_view_transform() {}
void project_vertices(bool) {}
void compute_env_coords() {}
