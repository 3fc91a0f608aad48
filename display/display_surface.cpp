// Placeholder until the surface lands.
#include "display/display_surface.h"

FrameBuffer g_frame_buffer;
DisplayPalette g_display_palette;
uint32_t g_palette_rgb32[256];

void start_display() { start_display_from("env.map"); }
void start_display_from(const char*) {}
void create_surface(int32_t, int32_t) {}
void clear_system_palette() {}
void set_map_palette(const uint8_t*) {}
void present_frame(DrawingTarget*) {}
void destroy_display() {}
