/*
 * Decodes PNG and JPEG pictures into packed 8-bit RGB and encodes indexed, RGB and RGBA pixels as
 * PNG. Reading picks the decoder from the file's first bytes, not its name, and both decoders pass
 * the header's dimensions through one size check before the pixel buffer is allocated. Writing
 * funnels every pixel layout into one function that hands libpng an already open OutputFile
 * stream. The overloads that take a path add the opening and the commit around that; with the
 * others, both stay with the caller. Failures return false with a message in *error.
 */
#include "tools/glint/image_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "tools/glint/input_file.h"
#include "tools/glint/output_file.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The length is tested first because png_sig_cmp looks at all 8 bytes; a shorter file is simply
// not a PNG.
bool has_png_signature(const unsigned char* head, size_t length) { return length >= 8 && png_sig_cmp(head, 0, 8) == 0; }

bool has_jpeg_signature(const unsigned char* head, size_t length) {
    return length >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// What a picture of width x height takes decoded to RGB, refused when it
// is more than glint decodes: a small file may claim any size.
bool decoded_size_fits(const char* path, uint64_t width, uint64_t height, std::string* error) {
    if (width == 0 || height == 0) {
        *error = std::string(path) + ": the picture has no pixels";
        return false;
    }
    // The 64-bit parameters keep this product from wrapping: 65535 x 65535 x 3 is 12884508675
    // bytes, about three times what 32 bits hold.
    const uint64_t bytes = width * height * 3;
    if (width > 65535 || height > 65535 || bytes > MAX_DECODED_PICTURE_BYTES) {
        *error = std::string(path) + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels takes " + std::to_string(bytes >> 20) + " MiB decoded, more than the " +
                 std::to_string(MAX_DECODED_PICTURE_BYTES >> 20) + " MiB glint decodes; scale it down first";
        return false;
    }
    return true;
}

bool read_png_rgb(FILE* file, const char* path, RgbPicture* picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // This reads only the header, so the size can be judged before any pixel is decoded.
    if (!png_image_begin_read_from_stdio(&image, file)) {
        *error = std::string(path) + ": not a readable PNG (" + image.message + ")";
        return false;
    }
    image.format = PNG_FORMAT_RGB;  // alpha composited over the black background
    if (!decoded_size_fits(path, image.width, image.height, error)) {
        // The read stops between begin and finish, so libpng's state has to be released here.
        png_image_free(&image);
        return false;
    }
    // From here on *picture is changed even if decoding then fails, so its contents count only
    // when the result is true.
    picture->width = static_cast<int32_t>(image.width);
    picture->height = static_cast<int32_t>(image.height);
    picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    png_color black = {0, 0, 0};
    // The row stride of 0 means tightly packed rows, top row first, which is the layout
    // PNG_IMAGE_SIZE measured.
    if (!png_image_finish_read(&image, &black, picture->rgb.data(), 0, nullptr)) {
        *error = std::string(path) + ": damaged PNG (" + image.message + ")";
        png_image_free(&image);
        return false;
    }
    return true;
}

// base must stay the first member: libjpeg hands back only a pointer to it, and jpeg_error_exit
// casts that to the whole struct.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler never return, and its default one ends the process. The text
// is formatted before the jump, while the error's details are still in info.
void jpeg_error_exit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    info->err->format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

bool read_jpeg_rgb(FILE* file, const char* path, RgbPicture* picture, std::string* error) {
    jpeg_decompress_struct info;
    JpegErrorManager manager;
    // jpeg_std_error fills in every handler, so error_exit can be replaced only after it.
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = jpeg_error_exit;
    // Returns 0 when first called and 1 when jpeg_error_exit jumps back. It has to come before the
    // first libjpeg call that can fail, or the jump would have no valid target.
    if (setjmp(manager.jump)) {
        *error = std::string(path) + ": damaged JPEG (" + manager.message + ")";
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // jpeg_read_header chooses a default output colour space, so this must follow it, and must
    // precede jpeg_start_decompress, which acts on it.
    info.out_color_space = JCS_RGB;
    // Before decompression starts: a progressive JPEG allocates its whole
    // picture there.
    if (!decoded_size_fits(path, info.image_width, info.image_height, error)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    picture->width = static_cast<int32_t>(info.output_width);
    picture->height = static_cast<int32_t>(info.output_height);
    picture->rgb.assign(static_cast<size_t>(picture->width) * picture->height * 3, 0);
    while (info.output_scanline < info.output_height) {
        // Rows are packed without padding: in a picture 100 pixels wide, scanline 2 starts at byte
        // 600. jpeg_read_scanlines advances output_scanline, which ends the loop.
        JSAMPROW row = picture->rgb.data() + static_cast<size_t>(info.output_scanline) * picture->width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool read_picture(const char* path, RgbPicture* picture, std::string* error) {
    FilePtr file(open_input(path, "rb", error));
    if (!file) return false;
    unsigned char head[8] = {};
    const size_t length = std::fread(head, 1, sizeof head, file.get());
    if (has_png_signature(head, length)) {
        // The decoders expect the stream at its start, and the signature test has consumed up to 8
        // bytes.
        std::rewind(file.get());
        return read_png_rgb(file.get(), path, picture, error);
    }
    if (has_jpeg_signature(head, length)) {
        std::rewind(file.get());
        return read_jpeg_rgb(file.get(), path, picture, error);
    }
    *error = std::string(path) + ": neither a PNG nor a JPEG picture";
    return false;
}

namespace {

// libpng's write_to_file would remove the file on an error; writing into
// the stream of an OutputFile leaves the old file to commit_output.
bool write_png_stream(OutputFile* out, png_image* image, const void* pixels, png_int_32 row_stride,
                      const void* colormap, std::string* error) {
    if (!png_image_write_to_stdio(image, out->stream, 0, pixels, row_stride, colormap)) {
        // A failed write has a reason of its own; libpng only says "Write Error".
        if (out->write_errno != 0) {
            *error = out->path + ": cannot write: " + std::strerror(out->write_errno);
        } else {
            *error = out->path + ": cannot write PNG: " + image->message;
        }
        return false;
    }
    return true;
}

png_image indexed_image(int32_t width, int32_t height, int32_t palette_size) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette_size);
    return image;
}

png_image rgb_image(int32_t width, int32_t height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    return image;
}

}  // namespace

bool write_indexed_png(OutputFile* out, const uint8_t* indices, int32_t width, int32_t height,
                       const uint8_t* palette_rgb, int32_t palette_size, std::string* error) {
    // One byte per index makes the row stride equal to the width.
    png_image image = indexed_image(width, height, palette_size);
    return write_png_stream(out, &image, indices, width, palette_rgb, error);
}

bool write_rgb_png(OutputFile* out, const uint8_t* rgb, int32_t width, int32_t height, std::string* error) {
    png_image image = rgb_image(width, height);
    return write_png_stream(out, &image, rgb, width * 3, nullptr, error);
}

bool write_rgba_png(OutputFile* out, const uint8_t* rgba, int32_t width, int32_t height, std::string* error) {
    png_image image = rgb_image(width, height);
    // Only the format differs from the RGB description; the stride grows to match, so a row of 256
    // pixels takes 1024 bytes.
    image.format = PNG_FORMAT_RGBA;
    return write_png_stream(out, &image, rgba, width * 4, nullptr, error);
}

bool write_indexed_png(const char* path, const uint8_t* indices, int32_t width, int32_t height,
                       const uint8_t* palette_rgb, int32_t palette_size, std::string* error) {
    OutputFile out;
    // The order matters: && stops at the first failure, so commit_output runs only after the whole
    // picture was written.
    return open_output(&out, path, {}, error) &&
           write_indexed_png(&out, indices, width, height, palette_rgb, palette_size, error) &&
           commit_output(&out, error);
}

bool write_rgb_png(const char* path, const uint8_t* rgb, int32_t width, int32_t height, std::string* error) {
    OutputFile out;
    return open_output(&out, path, {}, error) && write_rgb_png(&out, rgb, width, height, error) &&
           commit_output(&out, error);
}
