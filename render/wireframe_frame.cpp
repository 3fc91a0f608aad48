// Placeholder until the wireframe frame lands.
#include "render/wireframe_frame.h"

uint8_t line_outcode(int32_t, int32_t) { return 0; }
void clip_line(int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void draw_line(int32_t, int32_t, int32_t, int32_t, uint8_t) {}
void draw_wireframe_frame() {}
