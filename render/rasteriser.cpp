// Placeholder until the rasteriser lands.
#include "render/rasteriser.h"

RasterState g_raster_state;

void fill_triangle(const RasterVertex&, const RasterVertex&, const RasterVertex&) {}
void fill_span(uint8_t*, int32_t, int32_t) {}
