// glint thumbnail: the viewer's first frame, scaled to fit, on a
// transparent background, as the installed thumbnailer asks for it.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_files.h"
#include "tests/tools/tool_support.h"

namespace {

using tool_support::run_glint;
using tool_support::sample_object;
using tool_support::scratch_folder;

// Pixels lie row after row, four bytes each in the order red, green, blue, alpha, with no padding
// between rows. In a picture 600 wide, at(2, 1) points to byte (600 + 2) * 4 = 2408. The position
// is not checked, so callers keep x and y inside width and height.
struct RgbaPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int32_t x, int32_t y) const { return rgba.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Reads any PNG as RGBA; false when it is not one.
bool read_rgba(const std::filesystem::path& path, RgbaPicture* picture) {
    png_image image;
    // libpng's simplified API wants the structure zeroed and its version set before the read
    // begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Beginning the read fills in the file's own format. Replacing it here makes libpng convert to
    // 8-bit RGBA, and it has to come before PNG_IMAGE_SIZE, which computes the buffer size from
    // the format.
    image.format = PNG_FORMAT_RGBA;
    picture->width = static_cast<int32_t>(image.width);
    picture->height = static_cast<int32_t>(image.height);
    picture->rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, the layout at() counts on. No background colour
    // is given because alpha is kept, and no colour map because the output is not indexed.
    return png_image_finish_read(&image, nullptr, picture->rgba.data(), 0, nullptr) != 0;
}

// One palette index per pixel, row by row, and the palette as RGB triples, so colour i starts at
// byte 3 * i. The tests take index 0 as the background.
struct IndexedFrame {
    std::vector<uint8_t> indices, palette;
};

// The distance from which a thumbnail was drawn, as its report says.
std::string distance_of(const std::string& report) {
    // From "(600 x 400, distance 750)" this cuts out "750". A report without the marker gives an
    // empty string.
    const size_t at = report.find(", distance ");
    if (at == std::string::npos) return "";
    const size_t start = at + std::strlen(", distance ");
    return report.substr(start, report.find(')', start) - start);
}

// The frame glint render draws of the object from the thumbnail's view
// (the first view's direction at the thumbnail's distance): what the
// thumbnail shows.
IndexedFrame rendered_frame(const std::filesystem::path& folder, const std::string& object,
                            const std::string& distance) {
    // The distance is passed on as the report's own text, so no parsing or rounding can shift the
    // view. The checks here are EXPECT_ ones because ASSERT_ needs a function that returns void.
    EXPECT_EQ(run_glint(folder, {"render", object, "--distance", distance, "-o", "frame.png"}).status, 0);
    IndexedFrame frame;
    int32_t width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(
        read_indexed_png((folder / "frame.png").c_str(), &frame.indices, &width, &height, &frame.palette, &error))
        << error;
    return frame;
}

TEST(Thumbnail, AtFullSizeIsTheFirstFrameWithItsBackgroundTransparent) {
    const std::filesystem::path folder = scratch_folder("full");
    tool_support::write_fixture_env_map(folder / "env.map");
    const auto result =
        run_glint(folder, {"thumbnail", sample_object("knot.plg"), "knot.png", "--size", "600", "--verbose"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Wrote knot.png (600 x 400, distance "), std::string::npos) << result.out;
    const IndexedFrame frame = rendered_frame(folder, sample_object("knot.plg"), distance_of(result.out));
    RgbaPicture thumbnail;
    ASSERT_TRUE(read_rgba(folder / "knot.png", &thumbnail));
    ASSERT_EQ(thumbnail.width, 600);
    ASSERT_EQ(thumbnail.height, 400);
    int32_t mismatches = 0, object_pixels = 0;
    for (int32_t y = 0; y < 400; ++y) {
        for (int32_t x = 0; x < 600; ++x) {
            const uint8_t index = frame.indices[static_cast<size_t>(y) * 600 + x];
            const uint8_t* pixel = thumbnail.at(x, y);
            if (index == 0) {
                mismatches += pixel[3] != 0;
                continue;
            }
            ++object_pixels;
            mismatches += pixel[3] != 255 || pixel[0] != frame.palette[3 * index] ||
                          pixel[1] != frame.palette[3 * index + 1] || pixel[2] != frame.palette[3 * index + 2];
        }
    }
    EXPECT_GT(object_pixels, 20000);
    EXPECT_EQ(mismatches, 0);
}

TEST(Thumbnail, ScaledDownEachPixelAveragesWhatItCovers) {
    const std::filesystem::path folder = scratch_folder("half");
    tool_support::write_fixture_env_map(folder / "env.map");
    // 300 x 200: each pixel is a square of four frame pixels.
    const auto result =
        run_glint(folder, {"thumbnail", sample_object("torus15k.plg"), "-o", "half.png", "--size", "300", "--verbose"});
    ASSERT_EQ(result.status, 0) << result.err;
    const IndexedFrame frame = rendered_frame(folder, sample_object("torus15k.plg"), distance_of(result.out));
    RgbaPicture thumbnail;
    ASSERT_TRUE(read_rgba(folder / "half.png", &thumbnail));
    ASSERT_EQ(thumbnail.width, 300);
    ASSERT_EQ(thumbnail.height, 200);
    int32_t mismatches = 0, partly_covered = 0;
    for (int32_t y = 0; y < 200; ++y) {
        for (int32_t x = 0; x < 300; ++x) {
            int32_t covered = 0, sum[3] = {0, 0, 0};
            for (int32_t dy = 0; dy < 2; ++dy) {
                for (int32_t dx = 0; dx < 2; ++dx) {
                    const uint8_t index = frame.indices[static_cast<size_t>(2 * y + dy) * 600 + 2 * x + dx];
                    if (index == 0) continue;
                    ++covered;
                    for (int c = 0; c < 3; ++c) sum[c] += frame.palette[3 * index + c];
                }
            }
            const uint8_t* pixel = thumbnail.at(x, y);
            partly_covered += covered == 1 || covered == 2 || covered == 3;
            // Coverage becomes opacity; colour is the covered pixels' mean.
            if (std::abs(pixel[3] - (255 * covered + 2) / 4) > 1) ++mismatches;
            for (int c = 0; c < 3 && covered > 0; ++c)
                if (std::abs(pixel[c] - sum[c] / covered) > 1) ++mismatches;
        }
    }
    EXPECT_GT(partly_covered, 100) << "the outline blends into the background";
    EXPECT_EQ(mismatches, 0);

    // By default the frame fits 256 x 256.
    ASSERT_EQ(run_glint(folder, {"thumbnail", sample_object("torus15k.plg"), "default.png"}).status, 0);
    ASSERT_TRUE(read_rgba(folder / "default.png", &thumbnail));
    EXPECT_EQ(thumbnail.width, 256);
    EXPECT_EQ(thumbnail.height, 171);
}

TEST(Thumbnail, RefusesBadArgumentsAndInputsWithoutWritingAPicture) {
    const std::filesystem::path folder = scratch_folder("refusals");
    tool_support::write_fixture_env_map(folder / "env.map");
    tool_support::write_file(folder / "broken.plg", "broken 3 1\n0 0 0\n1 1 1\n");
    const std::string cube = sample_object("cube.plg");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Mistakes on the command line end with status 2, objects that cannot be read with status 1.
    // The sizes 0 and 1025 lie just outside the accepted range.
    const Case cases[] = {
        {{cube, "t.png", "--size", "0"}, 2, "--size wants a whole number from 1 to 1024"},
        {{cube, "t.png", "--size", "1025"}, 2, "--size wants a whole number from 1 to 1024"},
        {{cube}, 2, "which OUTPUT.png?"},
        {{cube, "t.png", "extra.png"}, 2, "extra.png"},
        {{"broken.plg", "t.png"}, 1, "broken.plg:3:"},
        {{"missing.plg", "t.png"}, 1, "missing.plg: cannot open"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"thumbnail"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto result = run_glint(folder, arguments);
        EXPECT_EQ(result.status, c.status) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The cases share one folder and nothing deletes t.png between them, so a picture written
        // by one case also fails those after it.
        EXPECT_FALSE(std::filesystem::exists(folder / "t.png")) << c.message;
    }
}

// Every thumbnail shows its object whole and as large as the margin lets
// it, seen from the first view's direction: a transparent border on all
// four sides, on some side no wider than the margin, and enough of the
// picture covered that it is the object, not a speck.
TEST(Thumbnail, ShowsTheWholeObjectWithABorderOnAllFourSides) {
    const std::filesystem::path folder = scratch_folder("framed");
    tool_support::write_fixture_env_map(folder / "env.map");
    for (const char* name : {"cube.plg", "sphere.plg", "vase.plg", "knot.plg", "several.plg", "torus15k.plg"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(run_glint(folder, {"thumbnail", sample_object(name), "t.png"}).status, 0);
        RgbaPicture thumbnail;
        ASSERT_TRUE(read_rgba(folder / "t.png", &thumbnail));
        int32_t left = thumbnail.width, right = -1, top = thumbnail.height, bottom = -1, opaque = 0;
        for (int32_t y = 0; y < thumbnail.height; ++y) {
            for (int32_t x = 0; x < thumbnail.width; ++x) {
                if (thumbnail.at(x, y)[3] == 0) continue;
                ++opaque;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        EXPECT_LT(right, thumbnail.width - 1);
        EXPECT_LT(bottom, thumbnail.height - 1);
        // As near as the margin lets it: on some side the object comes
        // within a pixel or two of the 20 frame pixels (8.5 of these).
        const int32_t closest = std::min({left, top, thumbnail.width - 1 - right, thumbnail.height - 1 - bottom});
        EXPECT_LE(closest, 11);
        EXPECT_GT(opaque, thumbnail.width * thumbnail.height / 10);
        EXPECT_LT(opaque, thumbnail.width * thumbnail.height * 9 / 10);
    }
}

// The framing is the thumbnail's own: glint render keeps the viewer's
// first view of a file made elsewhere (1.5 times the extent, for the
// fixture cube of extent 50 75), where the thumbnail frames it.
TEST(Thumbnail, RenderKeepsTheFirstView) {
    const std::filesystem::path folder = scratch_folder("first_view");
    tool_support::write_fixture_env_map(folder / "env.map");
    const std::string cube = std::string(GLINT_SOURCE_DIR) + "/tests/tools/fixtures/cube.plg";
    const auto rendered = run_glint(folder, {"render", cube, "cube.png"});
    EXPECT_NE(rendered.out.find("distance 75)"), std::string::npos) << rendered.out;
    const auto thumbnail = run_glint(folder, {"thumbnail", cube, "cube_t.png", "--verbose"});
    EXPECT_EQ(thumbnail.out.find("distance 75)"), std::string::npos) << thumbnail.out;
    EXPECT_NE(thumbnail.out.find("Wrote cube_t.png ("), std::string::npos) << thumbnail.out;
}

// File managers run the thumbnailer on every file they show and keep what
// it prints; a picture of nothing would be cached as the file's thumbnail.
TEST(Thumbnail, IsQuietOnSuccessAndFailsOnAFileWithNoTriangles) {
    const std::filesystem::path folder = scratch_folder("quiet");
    tool_support::write_fixture_env_map(folder / "env.map");
    const auto made = run_glint(folder, {"thumbnail", sample_object("cube.plg"), "cube_t.png"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "");
    EXPECT_EQ(made.err, "");
    EXPECT_TRUE(std::filesystem::exists(folder / "cube_t.png"));

    tool_support::write_file(folder / "empty.plg", "");
    tool_support::write_file(folder / "comment.plg", "# a comment\n");
    tool_support::write_file(folder / "dots.plg", "dots 2 0\n0 0 0\n9 9 9\n");
    tool_support::write_file(folder / "kept.png", "");  // as a thumbnailer makes it
    for (const char* name : {"empty.plg", "comment.plg", "dots.plg"}) {
        SCOPED_TRACE(name);
        const auto refused = run_glint(folder, {"thumbnail", name, "t.png"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, std::string("glint thumbnail: ") + name + ": no triangles to draw, so no thumbnail\n");
        EXPECT_FALSE(std::filesystem::exists(folder / "t.png"));
        // An empty file made for the picture is left empty.
        EXPECT_EQ(run_glint(folder, {"thumbnail", name, "kept.png"}).status, 1);
        EXPECT_EQ(std::filesystem::file_size(folder / "kept.png"), 0u);
    }
}

}  // namespace
