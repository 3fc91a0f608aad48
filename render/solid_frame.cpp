// Placeholder until the solid frame lands.
#include "render/solid_frame.h"

DrawList g_draw_list;

bool triangle_visible(int32_t) { return false; }
int compare_draw_entries(const DrawEntry*, const DrawEntry*) { return 0; }
void draw_solid_frame() {}
