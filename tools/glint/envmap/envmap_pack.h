// Folder envmap/: glint envmap, which makes, takes apart and inspects env.map
// files.
//
// Making an env.map from a picture: scaling to 256 x 256, quantising to the
// 236 colours the display shows, and writing the image as a block chain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/glint/files/image_io.h"

constexpr int32_t ENVMAP_SIZE = 256;
constexpr int32_t ENVMAP_MAX_COLOURS = 236;  // map colours 0..235 reach the screen

// Scales to 256 x 256 RGB: each output texel is the area-weighted average of
// the source pixels it covers when shrinking, a linear blend of the nearest
// two when enlarging (chosen per axis).
std::vector<uint8_t> scale_to_texture(const RgbPicture& picture);

struct QuantisedTexture {
    uint8_t palette[768] = {};  // map numbering; entries past `colours` are 0
    uint8_t texture[65536] = {};
    int32_t colours = 0;
};

// At most 236 colours with libimagequant; Floyd-Steinberg dithering when
// asked for, none otherwise.
bool quantise_texture(const std::vector<uint8_t>& rgb256, bool dither, QuantisedTexture* out, std::string* error);

// The 66336-byte image: 32-byte header, palette, texture.
std::vector<uint8_t> build_env_map_image(const QuantisedTexture& quantised);

// Everything from a picture to the bytes of an env.map file.
bool pack_picture(const RgbPicture& picture, bool dither, std::vector<uint8_t>* file, std::string* error);
