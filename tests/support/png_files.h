// Indexed PNG files for the tests: frames kept as goldens, and the files
// glint writes, read back index for index. The tests' own reader and writer,
// apart from glint's, so a fault in glint's PNG writing cannot cancel out in
// a round trip through the same code, and so the renderer's tests need none
// of glint's commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads an indexed PNG: its indices, top row first, and its palette (256
// triples, zero-filled past the file's own). On failure returns false with a
// message naming the file and the problem in *error.
bool read_indexed_png(const char* path, std::vector<uint8_t>* indices, int32_t* width, int32_t* height,
                      std::vector<uint8_t>* palette_rgb, std::string* error);

// Writes width x height 8-bit indices, top row first, with 256 RGB triples
// of palette as an 8-bit indexed PNG.
bool save_indexed_png(const char* path, const uint8_t* indices, int32_t width, int32_t height,
                      const uint8_t* palette_rgb, std::string* error);
