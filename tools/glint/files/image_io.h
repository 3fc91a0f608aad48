// Reading pictures and writing indexed PNGs for glint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, top row first
};

// Reads a PNG or a JPEG (told apart by their signatures) as 8-bit RGB;
// alpha is composited over black. On failure returns false with a message
// naming the problem in *error.
bool read_picture(const char* path, RgbPicture* picture, std::string* error);

struct OutputFile;

// Writes width x height 8-bit indices with a palette of palette_size RGB
// triples (at most 256) as an indexed PNG, through output_file.h's rules.
bool write_indexed_png(const char* path, const uint8_t* indices, int32_t width, int32_t height,
                       const uint8_t* palette_rgb, int32_t palette_size, std::string* error);

// Writes width x height RGB triples, top row first, as a truecolour PNG.
bool write_rgb_png(const char* path, const uint8_t* rgb, int32_t width, int32_t height, std::string* error);

// The same into an output opened with open_output (which may have refused
// an input as output); the caller commits it.
bool write_indexed_png(OutputFile* out, const uint8_t* indices, int32_t width, int32_t height,
                       const uint8_t* palette_rgb, int32_t palette_size, std::string* error);
bool write_rgb_png(OutputFile* out, const uint8_t* rgb, int32_t width, int32_t height, std::string* error);

// Writes width x height RGBA quadruples (straight, not premultiplied
// alpha), top row first, as a truecolour PNG with alpha into an output
// opened with open_output; the caller commits it.
bool write_rgba_png(OutputFile* out, const uint8_t* rgba, int32_t width, int32_t height, std::string* error);

// Whether an output named `path` may hold a picture in `written` ("PNG",
// "GIF"): a name whose suffix says another picture format (x.jpg, x.bmp)
// would be taken by every program for what it says and fail there, so it
// is refused with *error naming both formats. Names without a picture
// suffix ("-", "out", x.data) pass.
bool output_name_fits_format(const char* path, const char* written, std::string* error);
