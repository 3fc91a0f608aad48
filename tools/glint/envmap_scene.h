// The default environment: a procedural studio drawn as the viewer sees
// it, a mirror ball whose texel (u, v) is the reflection for a surface
// normal with screen components ((u - 127) / 127, (v - 127) / 127).
#pragma once

#include <cstdint>
#include <vector>

// size x size RGB triples, top row first; size a multiple of 256 keeps the
// texel centres on the picture's own grid.
std::vector<uint8_t> make_studio_scene(int32_t size);
