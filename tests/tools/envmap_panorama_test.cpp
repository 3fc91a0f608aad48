// glint envmap pack --panorama: a panorama with one colour per direction,
// packed and reflected on a sphere by glint render, shows each colour where
// a mirror ball in the viewer's place would show it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/png_files.h"
#include "tests/tools/tool_support.h"
#include "tools/glint/envmap/envmap_panorama.h"
#include "tools/glint/files/image_io.h"

namespace {

using tool_support::run_glint;
using tool_support::sample_object;
using tool_support::scratch_folder;

struct Rgb {
    int red, green, blue;
};

// The six directions of the panorama's own frame: up, down, its centre,
// its back (where its left and right edges meet), and the quarter turns to
// its right and its left.
constexpr Rgb UP{40, 120, 255}, DOWN{120, 70, 20}, CENTRE{255, 0, 0}, BACK{200, 0, 200}, RIGHT{0, 200, 0},
    LEFT{255, 220, 0};

// An equirectangular picture coloured by the axis nearest each pixel's
// direction.
void write_six_direction_panorama(const std::filesystem::path& path, int32_t width) {
    const int32_t height = width / 2;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int32_t row = 0; row < height; ++row) {
        const double latitude = M_PI / 2 - (row + 0.5) * M_PI / height;
        for (int32_t column = 0; column < width; ++column) {
            const double longitude = (column + 0.5) * 2 * M_PI / width - M_PI;
            const double x = std::cos(latitude) * std::sin(longitude), y = std::sin(latitude),
                         z = std::cos(latitude) * std::cos(longitude);
            Rgb colour;
            if (std::abs(y) >= std::abs(x) && std::abs(y) >= std::abs(z)) {
                colour = y > 0 ? UP : DOWN;
            } else if (std::abs(x) >= std::abs(z)) {
                colour = x > 0 ? RIGHT : LEFT;
            } else {
                colour = z > 0 ? CENTRE : BACK;
            }
            uint8_t* p = rgb.data() + (static_cast<size_t>(row) * width + column) * 3;
            p[0] = static_cast<uint8_t>(colour.red);
            p[1] = static_cast<uint8_t>(colour.green);
            p[2] = static_cast<uint8_t>(colour.blue);
        }
    }
    std::string error;
    ASSERT_TRUE(write_rgb_png(path.c_str(), rgb.data(), width, height, &error)) << error;
}

// What the packing cases start from: six.png, a 256 x 128 panorama, and
// square.png, a 64 x 64 grey picture that is no panorama.
void write_pack_inputs(const std::filesystem::path& folder) {
    write_six_direction_panorama(folder / "six.png", 256);
    std::vector<uint8_t> square(64 * 64 * 3, 128);
    std::string error;
    ASSERT_TRUE(write_rgb_png((folder / "square.png").c_str(), square.data(), 64, 64, &error)) << error;
}

// glint envmap pack with the arguments, in the folder.
tool_support::RunResult run_pack(const std::filesystem::path& folder, const std::vector<std::string>& pack_arguments) {
    std::vector<std::string> arguments = {"envmap", "pack"};
    arguments.insert(arguments.end(), pack_arguments.begin(), pack_arguments.end());
    return run_glint(folder, arguments);
}

struct Frame {
    std::vector<uint8_t> indices, palette;
    Rgb at(int32_t x, int32_t y) const {
        const uint8_t index = indices[static_cast<size_t>(y) * 600 + x];
        return {palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
    }
};

::testing::AssertionResult is_near(const Rgb& seen, const Rgb& expected) {
    const int distance =
        std::abs(seen.red - expected.red) + std::abs(seen.green - expected.green) + std::abs(seen.blue - expected.blue);
    if (distance <= 24) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << seen.red << ", " << seen.green << ", " << seen.blue
                                         << ") instead of (" << expected.red << ", " << expected.green << ", "
                                         << expected.blue << ")";
}

// The sample sphere (radius 600) seen from 2400: it covers about 66 pixels
// around the middle of the frame.
constexpr int32_t SPHERE_RADIUS_PIXELS = 66;

Frame rendered_sphere(const std::filesystem::path& folder, const std::vector<std::string>& view) {
    std::vector<std::string> arguments = {
        "render", sample_object("sphere.plg"), "-o", "sphere.png", "--env", "env.map", "--distance", "2400"};
    arguments.insert(arguments.end(), view.begin(), view.end());
    const auto rendered = run_glint(folder, arguments);
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    Frame frame;
    int32_t width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(
        read_indexed_png((folder / "sphere.png").c_str(), &frame.indices, &width, &height, &frame.palette, &error))
        << error;
    return frame;
}

TEST(EnvmapPanorama, TheSphereReflectsEachDirectionWhereAMirrorBallWould) {
    const std::filesystem::path folder = scratch_folder("six");
    write_six_direction_panorama(folder / "six.png", 1024);
    const auto packed = run_glint(folder, {"envmap", "pack", "--panorama", "six.png", "-o", "env.map"});
    ASSERT_EQ(packed.status, 0) << packed.err;

    // The reflection moves with the view, not with the object: every view
    // shows the same picture on a sphere.
    for (const auto& view : std::vector<std::vector<std::string>>{{}, {"--yaw", "130", "--pitch", "-20"}}) {
        const Frame frame = rendered_sphere(folder, view);
        ASSERT_EQ(frame.indices.size(), 600u * 400u);
        const int32_t half = SPHERE_RADIUS_PIXELS / 2;
        // Sky up, ground down.
        EXPECT_TRUE(is_near(frame.at(300, 200 - half), UP)) << "above the middle";
        EXPECT_TRUE(is_near(frame.at(300, 200 + half), DOWN)) << "below the middle";
        // The middle reflects what is behind the viewer: the panorama's
        // centre.
        EXPECT_TRUE(is_near(frame.at(300, 200), CENTRE)) << "the middle";
        // A mirror reverses: what is to the right of the viewer shows on the
        // right of the sphere, and facing the panorama's centre behind the
        // viewer, that is the panorama's left.
        EXPECT_TRUE(is_near(frame.at(300 + half, 200), LEFT)) << "right of the middle";
        EXPECT_TRUE(is_near(frame.at(300 - half, 200), RIGHT)) << "left of the middle";
    }

    // Near its outline a mirror ball reflects what lies beyond it, in front
    // of the viewer: the panorama's back, where its seam is. On the screen
    // that ring is a pixel or two wide, so it is checked in the texture, at
    // normals nearly across the line of sight, and in the corners beyond
    // the outline, which take the outline's colour.
    ASSERT_EQ(run_glint(folder, {"envmap", "unpack", "env.map", "-o", "texture.png"}).status, 0);
    std::vector<uint8_t> texels, palette;
    int32_t width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(read_indexed_png((folder / "texture.png").c_str(), &texels, &width, &height, &palette, &error))
        << error;
    const auto texel = [&](int32_t u, int32_t v) {
        const uint8_t index = texels[static_cast<size_t>(v) * 256 + u];
        return Rgb{palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]};
    };
    for (const auto& [u, v] :
         std::vector<std::pair<int32_t, int32_t>>{{251, 127}, {3, 127}, {127, 251}, {127, 3}, {0, 0}, {255, 255}})
        EXPECT_TRUE(is_near(texel(u, v), BACK)) << "texel " << u << ", " << v;
    // Just inside that ring the sides are still the sides.
    EXPECT_TRUE(is_near(texel(127 + 110, 127), RIGHT)) << "right of the texture: the viewer's left";
}

TEST(EnvmapPanorama, RefusesWhatIsNotAPanoramaOrAsksForTwoTurns) {
    const std::filesystem::path folder = scratch_folder("refusals");
    write_pack_inputs(folder);

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--panorama", "square.png", "-o", "env.map"}, 1, "square.png: is 64 x 64; an equirectangular panorama"},
        {{"--panorama", "missing.png", "-o", "env.map"}, 1, "missing.png"},
        {{"--panorama", "six.png", "--half-turn", "-o", "env.map"}, 2, "--half-turn does not apply to --panorama"},
        {{"square.png", "--panorama", "six.png", "-o", "env.map"}, 2, "not both"},
        {{"--panorama"}, 2, "--panorama needs a file name"},
    };
    for (const Case& c : cases) {
        const auto result = run_pack(folder, c.arguments);
        EXPECT_EQ(result.status, c.status) << c.message << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "env.map")) << c.message;
    }
}

// The 1 % is of the width: 1980 x 1000 is 20 pixels (just over 1 % of
// 1980) short of 2:1, 2000 x 1010 is 20 too wide for its height (exactly
// 1 % of 2000).
TEST(EnvmapPanorama, TwoToOneWithinOnePercentOfTheWidth) {
    struct Case {
        int32_t width, height;
        bool panorama;
    };
    const Case cases[] = {
        {2, 1, true},        {2048, 1024, true},  {2000, 1010, true},  {2020, 1000, true}, {2000, 990, true},
        {1980, 1000, false}, {2000, 1011, false}, {2022, 1000, false}, {1, 1, false},      {64, 64, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_equirectangular(c.width, c.height), c.panorama) << c.width << " x " << c.height;
}

// Without --panorama a 2:1 picture is packed as asked, with one line that
// points at --panorama; other pictures get no such line.
TEST(EnvmapPanorama, ATwoToOnePictureWithoutPanoramaGetsAHint) {
    const std::filesystem::path folder = scratch_folder("hint");
    write_pack_inputs(folder);
    struct Case {
        std::vector<std::string> arguments;
        bool hint;
    };
    const Case cases[] = {
        {{"six.png", "-o", "env.map"}, true},
        {{"--panorama", "six.png", "-o", "env.map"}, false},
        {{"square.png", "-o", "env.map"}, false},
    };
    for (const Case& c : cases) {
        const auto result = run_pack(folder, c.arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        const std::string hint =
            "glint envmap pack: six.png is 256 x 128, the shape of an equirectangular panorama; "
            "'--panorama six.png' maps it as one\n";
        EXPECT_EQ(result.err, c.hint ? hint : "") << c.arguments[0];
        EXPECT_TRUE(std::filesystem::exists(folder / "env.map"));
        std::filesystem::remove(folder / "env.map");
    }
}

// The viewer's Open Environment packs with --auto-panorama: a 2:1 picture
// byte for byte as --panorama packs it, any other as a plain pack, and no
// hint either way.
TEST(EnvmapPanorama, AutoPanoramaPacksExactlyAsTheChoiceItMakes) {
    const std::filesystem::path folder = scratch_folder("auto");
    write_pack_inputs(folder);
    struct Case {
        const char* picture;
        std::vector<std::string> same_as;
    };
    const Case cases[] = {
        {"six.png", {"--panorama", "six.png", "-o", "expected.map"}},
        {"square.png", {"square.png", "-o", "expected.map"}},
    };
    for (const Case& c : cases) {
        const auto automatic = run_pack(folder, {"--auto-panorama", c.picture, "-o", "auto.map"});
        ASSERT_EQ(automatic.status, 0) << automatic.err;
        EXPECT_EQ(automatic.err, "") << c.picture;
        ASSERT_EQ(run_pack(folder, c.same_as).status, 0) << c.picture;
        const std::string made = tool_support::read_file(folder / "auto.map");
        EXPECT_FALSE(made.empty());
        EXPECT_TRUE(made == tool_support::read_file(folder / "expected.map")) << c.picture;
    }
    for (const std::vector<std::string>& refused :
         {std::vector<std::string>{"--auto-panorama", "--panorama", "six.png", "-o", "x.map"},
          {"--auto-panorama", "--half-turn", "six.png", "-o", "x.map"}}) {
        const auto result = run_pack(folder, refused);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("--auto-panorama"), std::string::npos) << result.err;
    }
}

// --progress: every stage on a line of its own, in order, and nothing else
// on standard error; without it a pack that is not on a terminal is silent.
TEST(EnvmapPanorama, ProgressLinesNameEachStage) {
    const std::filesystem::path folder = scratch_folder("progress");
    write_pack_inputs(folder);
    const auto quiet = run_pack(folder, {"--auto-panorama", "six.png", "-o", "quiet.map"});
    EXPECT_EQ(quiet.err, "");
    const auto loud = run_pack(folder, {"--progress", "--auto-panorama", "six.png", "-o", "loud.map"});
    ASSERT_EQ(loud.status, 0) << loud.err;
    EXPECT_EQ(loud.err,
              "progress: reading the picture\n"
              "progress: mapping the panorama onto a mirror ball\n"
              "progress: scaling, quantising and compressing\n"
              "progress: writing\n");
    EXPECT_TRUE(tool_support::read_file(folder / "quiet.map") == tool_support::read_file(folder / "loud.map"));
}

}  // namespace
