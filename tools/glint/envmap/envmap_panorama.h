// Turning an equirectangular panorama into the texture the viewer reflects.
//
// The viewer looks a texel up by the screen-right and screen-down parts of
// a vertex normal turned into view space, so its texture is a picture of a
// mirror ball seen by the viewer, not of the surroundings themselves. This
// computes that picture for a panorama: for each texel, the surface
// orientation that reads it, the direction a mirror of that orientation
// reflects the line of sight into, and the panorama's colour there.
//
// Orientation: up in the panorama is up on the screen, and the panorama's
// centre lies behind the viewer. A mirror ball shows the half of the world
// behind the viewer over most of its face, large and little distorted, and
// squeezes the half in front of it into a thin ring at the outline; the
// centre of a panorama is where its subject usually is, and its seam (left
// and right edges) then falls into that ring, where it cannot be seen. As in
// any mirror, the panorama appears reversed: its right half on the left of
// the object.
//
// The object's faces are seen from behind (the normals the viewer computes
// point away from the eye on the faces it shows); the mapping reads the
// texel coordinates with that sign, so no half turn is needed afterwards.
#pragma once

#include <string>

#include "tools/glint/files/image_io.h"

// True when width is twice the height, give or take 1 % for pictures
// cropped by a pixel.
bool is_equirectangular(int32_t width, int32_t height);

// The 256 x 256 mirror-ball texture of the panorama, ready for
// pack_picture. False with *error when the picture is not 2:1.
bool panorama_to_texture(const RgbPicture& panorama, RgbPicture* texture, std::string* error);
