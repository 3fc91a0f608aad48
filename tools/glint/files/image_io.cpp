#include "tools/glint/files/image_io.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include "tools/glint/files/input_file.h"
#include "tools/glint/files/output_file.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool has_png_signature(const unsigned char* head, size_t length) { return length >= 8 && png_sig_cmp(head, 0, 8) == 0; }

bool has_jpeg_signature(const unsigned char* head, size_t length) {
    return length >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

constexpr uint64_t MAX_PICTURE_SIDE = 65535;

// What a picture of width x height takes decoded to RGB, refused when it
// is more than glint decodes: a small file may claim any size. Each side is
// bounded on its own as well (the scaling works in 32-bit positions), with
// a message of its own, since a picture of one long row takes little
// memory and would otherwise be refused for a size it does not have.
//
// working_bytes is what the decoder holds besides the picture until it is
// done (a progressive JPEG's coefficients): it counts against the same
// bound.
bool decoded_size_fits(const char* path, uint64_t width, uint64_t height, std::string* error,
                       uint64_t working_bytes = 0) {
    if (width == 0 || height == 0) {
        *error = std::string(path) + ": the picture has no pixels";
        return false;
    }
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE) {
        *error = std::string(path) + ": a picture of " + size + " pixels is " +
                 (width > MAX_PICTURE_SIDE ? "wider" : "higher") + " than the " + std::to_string(MAX_PICTURE_SIDE) +
                 " pixels glint decodes; scale it down first";
        return false;
    }
    const uint64_t bytes = width * height * 3 + working_bytes;
    if (bytes > MAX_DECODED_PICTURE_BYTES) {
        *error = std::string(path) + ": a " + (working_bytes > 0 ? "progressive JPEG" : "picture") + " of " + size +
                 " pixels takes " + std::to_string(bytes >> 20) + " MiB " +
                 (working_bytes > 0 ? "to decode" : "decoded") + ", more than the " +
                 std::to_string(MAX_DECODED_PICTURE_BYTES >> 20) + " MiB glint decodes; scale it down first";
        return false;
    }
    return true;
}

bool read_png_rgb(FILE* file, const char* path, RgbPicture* picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, file)) {
        *error = std::string(path) + ": not a readable PNG (" + image.message + ")";
        return false;
    }
    image.format = PNG_FORMAT_RGB;  // alpha composited over the black background
    if (!decoded_size_fits(path, image.width, image.height, error)) {
        png_image_free(&image);
        return false;
    }
    picture->width = static_cast<int32_t>(image.width);
    picture->height = static_cast<int32_t>(image.height);
    picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    png_color black = {0, 0, 0};
    if (!png_image_finish_read(&image, &black, picture->rgb.data(), 0, nullptr)) {
        *error = std::string(path) + ": damaged PNG (" + image.message + ")";
        png_image_free(&image);
        return false;
    }
    return true;
}

// A progressive JPEG is decoded scan by scan, and each scan is a pass over
// the whole picture: a file that repeats a scan of a few hundred bytes
// thousands of times costs minutes (about 50 ms a scan at the largest size
// glint decodes). Encoders write far fewer: libjpeg's own progression has 10
// scans, and the scan scripts people use stay within a few dozen. Past this
// many the file is refused, which keeps the worst case to seconds.
constexpr int MAX_JPEG_SCANS = 100;

struct JpegErrorManager {
    jpeg_error_mgr base;
    jpeg_progress_mgr progress;
    void (*library_emit_message)(j_common_ptr, int);
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    enum class Stop { damaged, cut_short, too_many_scans } stop;
};

JpegErrorManager* manager_of(j_common_ptr info) { return reinterpret_cast<JpegErrorManager*>(info->err); }

[[noreturn]] void stop_reading(j_common_ptr info, JpegErrorManager::Stop why) {
    JpegErrorManager* manager = manager_of(info);
    info->err->format_message(info, manager->message);
    manager->stop = why;
    std::longjmp(manager->jump, 1);
}

void jpeg_error_exit(j_common_ptr info) { stop_reading(info, JpegErrorManager::Stop::damaged); }

// At the end of the data libjpeg only warns and makes up the rest of the
// picture (flat grey); a file cut short is refused instead. Other warnings
// (stray bytes between segments, say) leave a usable picture and are only
// shown, as the library shows them.
void jpeg_emit_message(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) stop_reading(info, JpegErrorManager::Stop::cut_short);
    manager_of(info)->library_emit_message(info, level);
}

void jpeg_count_scans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MAX_JPEG_SCANS) {
        manager_of(info)->stop = JpegErrorManager::Stop::too_many_scans;
        std::longjmp(manager_of(info)->jump, 1);
    }
}

std::string jpeg_refusal(const char* path, const JpegErrorManager& manager) {
    switch (manager.stop) {
        case JpegErrorManager::Stop::cut_short:
            return std::string(path) + ": the JPEG file is cut short (" + manager.message + ")";
        case JpegErrorManager::Stop::too_many_scans:
            return std::string(path) + ": a progressive JPEG of more than " + std::to_string(MAX_JPEG_SCANS) +
                   " scans, more than glint reads (encoders write about 10; save it again)";
        case JpegErrorManager::Stop::damaged: break;
    }
    return std::string(path) + ": damaged JPEG (" + manager.message + ")";
}

// libjpeg turns YCbCr and grey into RGB itself but CMYK (and YCCK, which it
// turns into CMYK) only into CMYK. Photoshop and most printing software
// write CMYK with the Adobe marker and every value inverted (255 = no
// ink); a file without the marker holds ink amounts as they are.
void cmyk_row_to_rgb(const uint8_t* cmyk, int32_t width, bool inverted, uint8_t* rgb) {
    for (int32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int32_t k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int32_t left = inverted ? cmyk[c] : 255 - cmyk[c];
            rgb[c] = static_cast<uint8_t>((left * k + 127) / 255);
        }
    }
}

// What the decoder holds besides the picture: a progressive JPEG (or one
// whose components come in scans of their own) keeps every coefficient of
// the whole picture until its last scan, one block of 64 for each 8 x 8
// pixels of each component, the rows and columns of blocks rounded up to
// the component's sampling factors. A sequential one decodes a few rows at
// a time.
uint64_t jpeg_coefficient_bytes(const jpeg_decompress_struct& info) {
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
    auto round_up = [](uint64_t value, uint64_t step) { return step > 0 ? (value + step - 1) / step * step : value; };
    uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        bytes += round_up(component.width_in_blocks, static_cast<uint64_t>(component.h_samp_factor)) *
                 round_up(component.height_in_blocks, static_cast<uint64_t>(component.v_samp_factor)) * sizeof(JBLOCK);
    }
    return bytes;
}

bool reads_as_rgb(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE || space == JCS_RGB || space == JCS_YCbCr || space == JCS_CMYK || space == JCS_YCCK;
}

bool read_jpeg_rgb(FILE* file, const char* path, RgbPicture* picture, std::string* error) {
    jpeg_decompress_struct info;
    JpegErrorManager manager;
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = jpeg_error_exit;
    manager.library_emit_message = manager.base.emit_message;
    manager.base.emit_message = jpeg_emit_message;
    manager.stop = JpegErrorManager::Stop::damaged;
    std::vector<uint8_t> cmyk_row;
    if (setjmp(manager.jump)) {
        *error = jpeg_refusal(path, manager);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    manager.progress.progress_monitor = jpeg_count_scans;
    info.progress = &manager.progress;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (!reads_as_rgb(info.jpeg_color_space)) {
        *error = std::string(path) + ": a JPEG of " + std::to_string(info.num_components) +
                 " colour components in no colour space glint reads (grey, RGB, YCbCr, CMYK or YCCK)";
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // Before decompression starts: a progressive JPEG allocates its whole
    // picture's coefficients there.
    if (!decoded_size_fits(path, info.image_width, info.image_height, error, jpeg_coefficient_bytes(info))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    picture->width = static_cast<int32_t>(info.output_width);
    picture->height = static_cast<int32_t>(info.output_height);
    picture->rgb.assign(static_cast<size_t>(picture->width) * picture->height * 3, 0);
    if (cmyk) cmyk_row.resize(static_cast<size_t>(picture->width) * 4);
    while (info.output_scanline < info.output_height) {
        uint8_t* rgb = picture->rgb.data() + static_cast<size_t>(info.output_scanline) * picture->width * 3;
        JSAMPROW row = cmyk ? cmyk_row.data() : rgb;
        // A file source never suspends; should one ever, rows would be
        // missing rather than read again.
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            *error = std::string(path) + ": damaged JPEG (its rows end early)";
            jpeg_destroy_decompress(&info);
            return false;
        }
        if (cmyk) cmyk_row_to_rgb(cmyk_row.data(), picture->width, info.saw_Adobe_marker, rgb);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool read_picture(const char* path, RgbPicture* picture, std::string* error) {
    FilePtr file(open_input(path, error));
    if (!file) return false;
    unsigned char head[8] = {};
    const size_t length = std::fread(head, 1, sizeof head, file.get());
    if (has_png_signature(head, length)) {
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

png_image image_of(int32_t width, int32_t height, png_uint_32 format) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = format;
    return image;
}

png_image indexed_image(int32_t width, int32_t height, int32_t palette_size) {
    png_image image = image_of(width, height, PNG_FORMAT_RGB_COLORMAP);
    image.colormap_entries = static_cast<png_uint_32>(palette_size);
    return image;
}

}  // namespace

bool write_indexed_png(OutputFile* out, const uint8_t* indices, int32_t width, int32_t height,
                       const uint8_t* palette_rgb, int32_t palette_size, std::string* error) {
    png_image image = indexed_image(width, height, palette_size);
    return write_png_stream(out, &image, indices, width, palette_rgb, error);
}

bool write_rgb_png(OutputFile* out, const uint8_t* rgb, int32_t width, int32_t height, std::string* error) {
    png_image image = image_of(width, height, PNG_FORMAT_RGB);
    return write_png_stream(out, &image, rgb, width * 3, nullptr, error);
}

bool write_rgba_png(OutputFile* out, const uint8_t* rgba, int32_t width, int32_t height, std::string* error) {
    png_image image = image_of(width, height, PNG_FORMAT_RGBA);
    return write_png_stream(out, &image, rgba, width * 4, nullptr, error);
}

bool write_indexed_png(const char* path, const uint8_t* indices, int32_t width, int32_t height,
                       const uint8_t* palette_rgb, int32_t palette_size, std::string* error) {
    OutputFile out;
    return open_output(&out, path, {}, error) &&
           write_indexed_png(&out, indices, width, height, palette_rgb, palette_size, error) &&
           commit_output(&out, error);
}

bool write_rgb_png(const char* path, const uint8_t* rgb, int32_t width, int32_t height, std::string* error) {
    OutputFile out;
    return open_output(&out, path, {}, error) && write_rgb_png(&out, rgb, width, height, error) &&
           commit_output(&out, error);
}

namespace {

struct PictureSuffix {
    const char* suffix;
    const char* format;
};

// What the common picture suffixes say.
constexpr PictureSuffix PICTURE_SUFFIXES[] = {
    {".png", "PNG"},       {".gif", "GIF"},   {".jpg", "JPEG"},  {".jpeg", "JPEG"}, {".jpe", "JPEG"},
    {".jfif", "JPEG"},     {".bmp", "BMP"},   {".dib", "BMP"},   {".tif", "TIFF"},  {".tiff", "TIFF"},
    {".webp", "WebP"},     {".avif", "AVIF"}, {".heic", "HEIC"}, {".heif", "HEIF"}, {".jxl", "JPEG XL"},
    {".jp2", "JPEG 2000"}, {".ppm", "PPM"},   {".pgm", "PGM"},   {".pbm", "PBM"},   {".pnm", "PNM"},
    {".tga", "TGA"},       {".ico", "ICO"},   {".svg", "SVG"},   {".qoi", "QOI"},   {".exr", "OpenEXR"},
};

bool ends_with_suffix(const char* path, const char* suffix) {
    const size_t length = std::strlen(path), suffix_length = std::strlen(suffix);
    if (length <= suffix_length) return false;
    for (size_t i = 0; i < suffix_length; ++i) {
        const char c = path[length - suffix_length + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != suffix[i]) return false;
    }
    // The suffix of the file's name, not of a folder before it.
    const char before = path[length - suffix_length - 1];
    return before != '/';
}

}  // namespace

bool output_name_fits_format(const char* path, const char* written, std::string* error) {
    const char* own_suffix = "";
    for (const PictureSuffix& picture : PICTURE_SUFFIXES) {
        if (std::strcmp(picture.format, written) == 0) {
            own_suffix = picture.suffix;
            break;
        }
    }
    for (const PictureSuffix& picture : PICTURE_SUFFIXES) {
        if (!ends_with_suffix(path, picture.suffix) || std::strcmp(picture.format, written) == 0) continue;
        *error = std::string(path) + " names a " + picture.format + " picture, but glint writes " + written +
                 " here (name it " + own_suffix + ")";
        return false;
    }
    return true;
}
