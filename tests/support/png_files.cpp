/*
 * Converts between 8-bit palette pictures in memory and PNG files through libpng's row-based
 * calls. Reading and writing share one shape: open the file, create the libpng structs, set the
 * error landing with setjmp, then go through header, palette, pixels and end in the order libpng
 * needs. Either way the pixel rows are pointers into one contiguous block of width x height bytes.
 * A failure after the structs exist destroys them before returning, while OpenFile closes the file
 * on every return.
 */
#include "tests/support/png_files.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// libpng reports errors by longjmp to the setjmp of the function that called
// it, so everything with a destructor is declared before that point and
// stays in scope at the landing.
struct OpenFile {
    FILE* file;
    explicit OpenFile(const char* path, const char* mode) : file(std::fopen(path, mode)) {}
    ~OpenFile() {
        if (file != nullptr) std::fclose(file);
    }
};

// Keeps a header's claimed size from driving a huge allocation: the largest index block is 30000 x
// 30000 = 900,000,000 bytes, and both sides fit in int32_t.
constexpr png_uint_32 LARGEST_SIDE = 30000;

}  // namespace

// *width and *height are set only on success, but the two vectors may already be overwritten when
// a later step fails, so callers must not use them after false.
bool read_indexed_png(const char* path, std::vector<uint8_t>* indices, int32_t* width, int32_t* height,
                      std::vector<uint8_t>* palette_rgb, std::string* error) {
    // The low-level API: the simplified one may rebuild the colour map, and
    // the tests want the file's own indices and palette.
    OpenFile input(path, "rb");
    if (input.file == nullptr) {
        *error = std::string(path) + ": cannot open (" + std::strerror(errno) + ")";
        return false;
    }
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // A null png leaves info null too, so the single test below covers both failed allocations.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = std::string(path) + ": out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = std::string(path) + ": damaged PNG";
        return false;
    }
    png_init_io(png, input.file);
    png_read_info(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = std::string(path) + ": not an indexed PNG";
        return false;
    }
    // Indices of 1, 2 or 4 bits are spread to one byte each with their values unchanged, which the
    // w-byte rows below rely on. It has to be requested before png_read_update_info.
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > LARGEST_SIDE || h > LARGEST_SIDE) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = std::string(path) + ": picture size out of range";
        return false;
    }
    png_colorp colours = nullptr;
    int colour_count = 0;
    png_get_PLTE(png, info, &colours, &colour_count);
    // A file with 16 colours fills the first 48 bytes and leaves the other 720 zero.
    palette_rgb->assign(256 * 3, 0);
    for (int i = 0; i < colour_count && i < 256; ++i) {
        (*palette_rgb)[3 * i] = colours[i].red;
        (*palette_rgb)[3 * i + 1] = colours[i].green;
        (*palette_rgb)[3 * i + 2] = colours[i].blue;
    }
    png_read_update_info(png, info);
    indices->assign(static_cast<size_t>(w) * h, 0);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = indices->data() + static_cast<size_t>(y) * w;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so damage after the pixels also lands in the setjmp branch.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

bool save_indexed_png(const char* path, const uint8_t* indices, int32_t width, int32_t height,
                      const uint8_t* palette_rgb, std::string* error) {
    OpenFile output(path, "wb");
    if (output.file == nullptr) {
        *error = std::string(path) + ": cannot create (" + std::strerror(errno) + ")";
        return false;
    }
    std::vector<png_const_bytep> rows(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) rows[y] = indices + static_cast<size_t>(y) * static_cast<size_t>(width);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2]};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = std::string(path) + ": out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = std::string(path) + ": cannot write PNG";
        return false;
    }
    png_init_io(png, output.file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // All 256 entries are written whatever the picture uses, so no index byte can point past the
    // palette.
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing here brings out errors for bytes still in the stdio buffer; the destructor's fclose
    // would drop them and the function would report success.
    if (std::fflush(output.file) != 0 || std::ferror(output.file)) {
        *error = std::string(path) + ": cannot write PNG (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}
