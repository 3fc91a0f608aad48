// The default environment: a procedural studio drawn as the viewer indexes
// it. The viewer picks texel (u, v) by the screen components of a vertex
// normal, and the normals of visible faces point away from the viewer
// (faces are drawn when their normal faces away), so texel (u, v) shows the
// reflection for the outward surface normal with screen components
// (-(u - 127) / 127, -(v - 127) / 127): a mirror ball turned by half a turn.
#pragma once

#include <cstdint>
#include <vector>

// size x size RGB triples, top row first; size a multiple of 256 keeps the
// texel centres on the picture's own grid.
std::vector<uint8_t> make_studio_scene(int32_t size);
