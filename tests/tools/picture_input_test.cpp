// Reading the pictures envmap pack takes: JPEG files that are cut short or
// that repeat a scan without end are refused by name, CMYK JPEGs read in
// their colours, and a picture refused for its size is refused for the
// side that is too long. The JPEGs are made here with libjpeg itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tests/tools/tool_support.h"
#include "tools/glint/files/image_io.h"

namespace {

namespace fs = std::filesystem;
using tool_support::contains;
using tool_support::scratch_folder;
using tool_support::write_file;

struct JpegLayout {
    int width = 64;
    int height = 32;
    bool progressive = false;
    J_COLOR_SPACE stored = JCS_YCbCr;  // JCS_CMYK or JCS_YCCK: the pixels are given as CMYK
};

// The pixels given to the encoder: 3 bytes (RGB) or 4 (CMYK) each.
using PixelAt = void (*)(int x, int y, uint8_t* pixel);

std::string make_jpeg(const JpegLayout& layout, PixelAt pixel_at) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const bool cmyk = layout.stored == JCS_CMYK || layout.stored == JCS_YCCK;
    info.image_width = static_cast<JDIMENSION>(layout.width);
    info.image_height = static_cast<JDIMENSION>(layout.height);
    info.input_components = cmyk ? 4 : 3;
    info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, layout.stored);
    jpeg_set_quality(&info, 95, TRUE);
    if (layout.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(layout.width) * info.input_components);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < layout.width; ++x)
            pixel_at(x, static_cast<int>(info.next_scanline), row.data() + x * info.input_components);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    jpeg_destroy_compress(&info);
    return bytes;
}

void gradient(int x, int y, uint8_t* rgb) {
    rgb[0] = static_cast<uint8_t>(x * 4);
    rgb[1] = static_cast<uint8_t>(y * 8);
    rgb[2] = 128;
}

// The file with its last scan (from its start-of-scan marker to the end of
// image) given `extra` more times: the decoder refines the same picture again
// for each.
std::string with_last_scan_repeated(const std::string& jpeg, int extra) {
    const size_t last = jpeg.rfind("\xFF\xDA");
    const std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
    std::string bytes = jpeg.substr(0, jpeg.size() - 2);
    for (int i = 0; i < extra; ++i) bytes += scan;
    return bytes + "\xFF\xD9";
}

struct Read {
    bool ok;
    RgbPicture picture;
    std::string error;
};

Read read_bytes(const fs::path& path, const std::string& bytes) {
    write_file(path, bytes);
    Read read;
    read.ok = read_picture(path.c_str(), &read.picture, &read.error);
    return read;
}

TEST(PictureInput, AProgressiveJpegOfMoreScansThanEncodersWriteIsRefused) {
    const fs::path folder = scratch_folder("scans");
    const std::string jpeg = make_jpeg({.progressive = true}, gradient);  // libjpeg's 10 scans
    struct Case {
        int extra;
        bool reads;
    };
    for (const Case& c : {Case{0, true}, Case{90, true}, Case{91, false}, Case{5000, false}}) {
        const fs::path path = folder / ("scans" + std::to_string(c.extra) + ".jpg");
        const Read read = read_bytes(path, with_last_scan_repeated(jpeg, c.extra));
        EXPECT_EQ(read.ok, c.reads) << c.extra << ": " << read.error;
        if (!c.reads) {
            EXPECT_EQ(read.error, path.string() +
                                      ": a progressive JPEG of more than 100 scans, more than glint reads "
                                      "(encoders write about 10; save it again)");
        }
    }
}

TEST(PictureInput, AJpegCutShortIsRefusedByName) {
    const fs::path folder = scratch_folder("cut");
    for (const bool progressive : {false, true}) {
        const std::string jpeg = make_jpeg({.width = 256, .height = 256, .progressive = progressive}, gradient);
        ASSERT_TRUE(read_bytes(folder / "whole.jpg", jpeg).ok);
        // Cut inside the picture's data, and just before its end marker.
        for (const size_t keep : {jpeg.size() / 2, jpeg.size() - 2}) {
            const fs::path path = folder / ("cut" + std::to_string(keep) + ".jpg");
            const Read read = read_bytes(path, jpeg.substr(0, keep));
            EXPECT_FALSE(read.ok) << progressive << " " << keep;
            EXPECT_EQ(read.error, path.string() + ": the JPEG file is cut short (Premature end of JPEG file)")
                << progressive << " " << keep;
        }
    }
}

// CMYK as Photoshop writes it, inverted (255 = no ink), with the Adobe
// marker that libjpeg writes for CMYK and YCCK: the left half pure cyan, the
// right half pure magenta plus half black.
void inverted_inks(int x, int, uint8_t* cmyk) {
    const bool left = x < 32;
    const uint8_t inks[4] = {static_cast<uint8_t>(left ? 255 : 0), static_cast<uint8_t>(left ? 0 : 255), 0,
                             static_cast<uint8_t>(left ? 0 : 128)};
    for (int c = 0; c < 4; ++c) cmyk[c] = static_cast<uint8_t>(255 - inks[c]);
}

TEST(PictureInput, ACmykJpegReadsInItsColours) {
    const fs::path folder = scratch_folder("cmyk");
    for (const J_COLOR_SPACE stored : {JCS_CMYK, JCS_YCCK}) {
        const Read read = read_bytes(folder / "cmyk.jpg", make_jpeg({.stored = stored}, inverted_inks));
        ASSERT_TRUE(read.ok) << read.error;
        ASSERT_EQ(read.picture.width, 64);
        ASSERT_EQ(read.picture.height, 32);
        const auto near = [&](int x, int y, int r, int g, int b) {
            const uint8_t* p = read.picture.rgb.data() + (static_cast<size_t>(y) * 64 + x) * 3;
            return std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8;
        };
        EXPECT_TRUE(near(8, 16, 0, 255, 255)) << stored;   // cyan
        EXPECT_TRUE(near(56, 16, 127, 0, 127)) << stored;  // magenta, half black
    }
}

TEST(PictureInput, APictureTooLongOnOneSideIsRefusedForThatSide) {
    const fs::path folder = scratch_folder("long_side");
    struct Case {
        int width, height;
        const char* expected;
    };
    // Up to the limit itself a side is read (null: no message).
    for (const Case& c :
         {Case{100000, 1, "a picture of 100000 x 1 pixels is wider than the 65535 pixels glint decodes"},
          Case{1, 70000, "a picture of 1 x 70000 pixels is higher than the 65535 pixels glint decodes"},
          Case{65536, 1, "a picture of 65536 x 1 pixels is wider than the 65535 pixels glint decodes"},
          Case{2, 65536, "a picture of 2 x 65536 pixels is higher than the 65535 pixels glint decodes"},
          Case{65535, 1, nullptr}, Case{2, 65535, nullptr}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const fs::path path = folder / "long.png";
        const std::vector<uint8_t> rgb(static_cast<size_t>(c.width) * c.height * 3, 200);
        std::string error;
        ASSERT_TRUE(write_rgb_png(path.c_str(), rgb.data(), c.width, c.height, &error)) << error;
        RgbPicture picture;
        if (c.expected == nullptr) {
            ASSERT_TRUE(read_picture(path.c_str(), &picture, &error)) << error;
            EXPECT_EQ(picture.width, c.width);
            EXPECT_EQ(picture.height, c.height);
            continue;
        }
        EXPECT_FALSE(read_picture(path.c_str(), &picture, &error));
        EXPECT_EQ(error, path.string() + ": " + c.expected + "; scale it down first");
    }
}

// The file with the size in its frame header (SOF0 or SOF2) changed; the
// scans stay as they were (the decoder makes up what they lack).
std::string with_size(std::string jpeg, const char* frame_marker, int width, int height) {
    const size_t frame = jpeg.find(frame_marker);
    EXPECT_NE(frame, std::string::npos);
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// A progressive JPEG keeps all of its coefficients while it decodes, 3
// bytes a pixel at the encoder's usual sampling besides the picture's own
// 3: that counts against the decode bound too, which a sequential JPEG of
// the same size stays within.
TEST(PictureInput, AProgressiveJpegIsHeldToTheDecodeBoundWithItsCoefficients) {
    const fs::path folder = scratch_folder("progressive_bound");
    const std::string progressive = make_jpeg({.progressive = true}, gradient);
    const std::string sequential = make_jpeg({}, gradient);
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;  // the whole message after the path
    };
    const Case cases[] = {
        // 258 MiB of picture and as much of coefficients.
        {"progressive_9500.jpg", with_size(progressive, "\xFF\xC2", 9500, 9500),
         ": a progressive JPEG of 9500 x 9500 pixels takes 516 MiB to decode, more than the 512 MiB glint decodes; "
         "scale it down first"},
        {"progressive_6000.jpg", with_size(progressive, "\xFF\xC2", 6000, 6000), nullptr},
        {"sequential_9500.jpg", with_size(sequential, "\xFF\xC0", 9500, 9500), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / c.name;
        const Read read = read_bytes(path, c.bytes);
        if (c.error != nullptr) {
            EXPECT_FALSE(read.ok);
            EXPECT_EQ(read.error, path.string() + c.error);
        } else {
            EXPECT_FALSE(contains(read.error, "glint decodes")) << read.error;
        }
    }
}

}  // namespace
