// The env.map writer of glint: the compressor's chains read back exactly
// through the viewer's reader, and pictures survive pack and load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/environment_map.h"
#include "tests/display/env_map_fixtures.h"
#include "tests/support/png_files.h"
#include "tests/support/shell_output.h"
#include "tools/glint/envmap/envmap_pack.h"
#include "tools/glint/envmap/envmap_rdc.h"
#include "tools/glint/envmap/envmap_scene.h"
#include "tools/glint/files/image_io.h"

namespace {

// Walks a chain and checks that every block keeps the format's limits:
// stored and expanded blocks fit its 32768-byte block buffer, compressed
// ones its 16384-byte input buffer. Our reader takes longer stored blocks,
// so only this walk holds the writer to the format. Counts the stored blocks.
void expect_blocks_within_limits(const Bytes& file, size_t* stored_blocks = nullptr) {
    size_t at = 0;
    // A chain is a row of blocks, each a four-byte length and then that many bytes. The sign of
    // the length tells the kind: positive for compressed, negative for stored, zero for the end.
    for (;;) {
        ASSERT_LE(at + 4, file.size());
        // The length is stored low byte first. The top byte is widened to unsigned before its
        // shift, because a set high bit shifted by 24 would not fit an int; the cast of the whole
        // then brings the sign back.
        const int32_t length = static_cast<int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                                    static_cast<uint32_t>(file[at + 3]) << 24);
        at += 4;
        if (length == 0) break;
        // Negated in 64 bits, since the lowest int32_t has no positive counterpart in 32 bits.
        const size_t size = static_cast<size_t>(length < 0 ? -static_cast<int64_t>(length) : length);
        // Must hold before the block is expanded, or the expander would be handed bytes past the
        // end of the file.
        ASSERT_LE(at + size, file.size());
        if (length > 0) {
            EXPECT_LE(size, ENV_COMPRESSED_CAPACITY);
            static uint8_t buffer[ENV_BLOCK_CAPACITY];
            uint32_t produced = 0;
            EXPECT_EQ(expand_block_checked(file.data() + at, size, buffer, sizeof buffer, &produced), ENV_OK);
            // A compressed block has to come out longer than it went in; otherwise storing the
            // bytes would have cost no more.
            EXPECT_GT(produced, size) << "a compressed block that does not pay";
        } else {
            EXPECT_LE(size, ENV_BLOCK_CAPACITY) << "a stored block longer than the format's block buffer";
            // Only added to, never reset, so a caller that counts per file starts from zero each
            // time.
            if (stored_blocks != nullptr) ++*stored_blocks;
        }
        at += size;
    }
    // The end mark must be the last thing in the file, with no bytes trailing after it.
    EXPECT_EQ(at, file.size());
}

struct ImageCase {
    const char* name;
    Bytes image;
};

// Inputs chosen to push the compressor different ways: one long run, noise, short runs, a repeat
// that is no run, a switch between noise and runs, and an input much smaller than a block.
std::vector<ImageCase> image_cases() {
    std::vector<ImageCase> cases;
    cases.push_back({"zeros", Bytes(ENV_IMAGE_LAYOUT_SIZE, 0)});
    cases.push_back({"noise", patterned_image()});
    Bytes gradient(ENV_IMAGE_LAYOUT_SIZE);
    // Each value is repeated four times and the whole ramp rises by one every 4096 bytes: byte
    // 5000 is 136 / 4 + 1 = 35. Runs are short, but whole stretches of 256 bytes recur.
    for (size_t i = 0; i < gradient.size(); ++i) gradient[i] = static_cast<uint8_t>((i % 256) / 4 + (i / 4096));
    cases.push_back({"gradient", gradient});
    Bytes period3(ENV_IMAGE_LAYOUT_SIZE);
    for (size_t i = 0; i < period3.size(); ++i) period3[i] = static_cast<uint8_t>("xyz"[i % 3]);
    cases.push_back({"period three", period3});
    Bytes mixed = patterned_image();
    // Thirty runs of 1000 bytes, valued 10 to 39, set inside the noise, so that the encoder has to
    // cope with both kinds of data in one image. The image must hold at least 40000 bytes.
    for (size_t i = 10000; i < 40000; ++i) mixed[i] = static_cast<uint8_t>(i / 1000);
    cases.push_back({"noise and runs", mixed});
    cases.push_back({"short", Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 9}});
    return cases;
}

TEST(Compressor, ChainsReadBackExactly) {
    for (const ImageCase& c : image_cases()) {
        // Filled by the encoder with one record per block, used below to check its own account of
        // the split against the input.
        std::vector<ChainBlock> blocks;
        const Bytes file = encode_block_chain(c.image.data(), c.image.size(), &blocks);
        expect_blocks_within_limits(file);
        ASSERT_EQ(read_chain(file), ENV_OK) << c.name;
        EXPECT_EQ(loaded_map_bytes(), expected_map_bytes(c.image)) << c.name;
        // The blocks' expanded lengths must add up to the input, so no byte is dropped or counted
        // twice where one block ends and the next begins.
        size_t total = 0;
        for (const ChainBlock& b : blocks) total += b.expanded_length;
        EXPECT_EQ(total, c.image.size()) << c.name;
    }
}

TEST(Compressor, RepetitiveDataCompressesAndNoiseIsStored) {
    std::vector<ChainBlock> blocks;
    const Bytes zeros(ENV_IMAGE_LAYOUT_SIZE, 0);
    const Bytes small = encode_block_chain(zeros.data(), zeros.size(), &blocks);
    EXPECT_LT(small.size(), 200u);
    for (const ChainBlock& b : blocks) EXPECT_FALSE(b.stored);

    // Emptied so that no record of the zeros can count towards the noise below.
    blocks.clear();
    const Bytes noise = patterned_image();
    const Bytes stored = encode_block_chain(noise.data(), noise.size(), &blocks);
    bool any_stored = false;
    for (const ChainBlock& b : blocks) any_stored |= b.stored;
    EXPECT_TRUE(any_stored);
    // The most that storing may cost: four bytes of length for each block and four for the end
    // mark. With three blocks that is 16 bytes over the input.
    EXPECT_LE(stored.size(), noise.size() + 4 * (blocks.size() + 1));
}

TEST(Compressor, UsesRunsAndBackReferences) {
    // A pattern of period 5 cannot be a run, only copies.
    Bytes data(20000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>("abcde"[i % 5]);
    Bytes block;
    // The return value is the number of input bytes taken, not the size of the output. The 20000
    // bytes are fewer than a block's 32768, so a single block has to take them all.
    EXPECT_EQ(rdc_compress_block(data.data(), data.size(), RDC_MAX_EXPANSION, RDC_MAX_COMPRESSED, &block), data.size());
    // Under 400 bytes for 20000, which literals alone could not reach.
    EXPECT_LT(block.size(), data.size() / 50);
    static uint8_t out[ENV_BLOCK_CAPACITY];
    uint32_t produced = 0;
    ASSERT_EQ(expand_block_checked(block.data(), block.size(), out, sizeof out, &produced), ENV_OK);
    EXPECT_EQ(Bytes(out, out + produced), data);
}

TEST(Compressor, KeepsTheCompressedLimitOnIncompressibleInput) {
    const Bytes noise = patterned_image(32768);
    Bytes block;
    // The limit of 1000 is far below what 32768 bytes of noise need, so the compressor must stop
    // part way and report how much input it took.
    const size_t taken = rdc_compress_block(noise.data(), noise.size(), RDC_MAX_EXPANSION, 1000, &block);
    EXPECT_LE(block.size(), 1000u);
    // Stopping early is not enough: the block has to be nearly filled, as noise gains little or
    // nothing from compression.
    EXPECT_GT(taken, 800u);
    static uint8_t out[ENV_BLOCK_CAPACITY];
    uint32_t produced = 0;
    ASSERT_EQ(expand_block_checked(block.data(), block.size(), out, sizeof out, &produced), ENV_OK);
    // The block must expand to exactly the part reported as taken, since a caller carries on from
    // that point with the next block.
    EXPECT_EQ(Bytes(out, out + produced), Bytes(noise.begin(), noise.begin() + taken));
}

// ---- pictures ----

RgbPicture picture_of(int32_t width, int32_t height, uint8_t (*channel)(int32_t x, int32_t y, int c)) {
    // The channel function is a plain function pointer, so the lambdas given to it cannot capture
    // anything. It is called once per pixel and channel, and the bytes lie row by row with the
    // three channels side by side.
    RgbPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) picture.rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = channel(x, y, c);
    return picture;
}

TEST(Scale, UniformStaysUniformAndFineCheckerAverages) {
    const RgbPicture uniform =
        picture_of(1000, 700, [](int32_t, int32_t, int c) { return static_cast<uint8_t>(40 + c); });
    // The index runs over bytes, so its remainder by three is the channel, and the values expected
    // are 40, 41 and 42 in turn. At 1000 by 700 the cells do not fall on whole source pixels, and
    // a uniform picture shows any error in their weights.
    for (size_t i = 0; const uint8_t v : scale_to_texture(uniform)) ASSERT_EQ(v, 40 + i++ % 3);
    const RgbPicture checker =
        picture_of(512, 512, [](int32_t x, int32_t y, int) { return static_cast<uint8_t>((x + y) % 2 ? 255 : 0); });
    // Each texel covers two by two source pixels, two black and two white. Their mean is 127.5, so
    // the tolerance lets it round either way.
    for (const uint8_t v : scale_to_texture(checker)) ASSERT_NEAR(v, 128, 1);
}

TEST(Scale, ShrinkingAveragesEachCoveredArea) {
    // Left half black, right half white, 512 wide: column 127 of the texture
    // covers source columns 254 and 255 (black), column 128 the white ones.
    const RgbPicture halves =
        picture_of(512, 300, [](int32_t x, int32_t, int) { return static_cast<uint8_t>(x < 256 ? 0 : 255); });
    const Bytes texture = scale_to_texture(halves);
    EXPECT_EQ(texture[127 * 3], 0);
    EXPECT_EQ(texture[128 * 3], 255);
    // 384 wide: the cell of column 85 spans source [127.5, 129): half of a
    // black pixel and a white one averages to a third black.
    const RgbPicture odd =
        picture_of(384, 10, [](int32_t x, int32_t, int) { return static_cast<uint8_t>(x < 128 ? 0 : 255); });
    // A cell is 384 / 256 = 1.5 columns wide: (0.5 * 0 + 1 * 255) / 1.5 = 170.
    EXPECT_EQ(scale_to_texture(odd)[85 * 3], 170);
}

TEST(Scale, EnlargingATinyPictureBlendsNeighbours) {
    const RgbPicture tiny = picture_of(2, 1, [](int32_t x, int32_t, int) { return static_cast<uint8_t>(x ? 200 : 0); });
    const Bytes texture = scale_to_texture(tiny);
    EXPECT_EQ(texture[0], 0);
    EXPECT_EQ(texture[255 * 3], 200);
    // Just past the middle the value must lie between the two pixels; copying the nearest one
    // would give 0 or 200 and fail one of these bounds.
    EXPECT_GT(texture[128 * 3], 50);
    EXPECT_LT(texture[128 * 3], 150);
}

struct PictureCase {
    const char* name;
    RgbPicture picture;
    bool dither;
};

std::vector<PictureCase> picture_cases() {
    std::vector<PictureCase> cases;
    cases.push_back(
        {"photo-like gradient",
         picture_of(1200, 900,
                    [](int32_t x, int32_t y, int c) {
                        return static_cast<uint8_t>(c == 0 ? x * 255 / 1199 : c == 1 ? y * 255 / 899 : (x ^ y) & 255);
                    }),
         false});
    // The picture is copied into the new case before push_back runs, so growth of the vector does
    // not disturb it. This must directly follow the gradient, because back() means whichever case
    // was added last.
    cases.push_back({"same, dithered", cases.back().picture, true});
    cases.push_back(
        {"eight stripes",
         picture_of(256, 256, [](int32_t x, int32_t, int c) { return static_cast<uint8_t>((x / 32) * 30 + c * 10); }),
         false});
    // Smaller than the texture both ways, so it has to be enlarged. The largest sum, 160 + 160 +
    // 10 = 330, wraps to 74 in the byte; that only adds another colour.
    cases.push_back(
        {"tiny",
         picture_of(3, 5, [](int32_t x, int32_t y, int c) { return static_cast<uint8_t>(x * 80 + y * 40 + c * 5); }),
         false});
    cases.push_back({"noise",
                     picture_of(300, 200,
                                [](int32_t x, int32_t y, int c) {
                                    // The unsigned constants make the products wrap modulo 2^32,
                                    // which is well defined, where signed ones would overflow.
                                    return static_cast<uint8_t>((x * 2654435761u ^ y * 40503u ^ c * 977u) >> 7);
                                }),
                     true});
    cases.push_back({"studio scene", RgbPicture{256, 256, make_studio_scene(256)}, false});
    return cases;
}

// Takes each picture through the steps one by one: scale, quantise, lay out the image, encode the
// chain, then read it back into g_environment_map. Keeping the quantised texture at hand lets the
// loaded map be compared with it byte for byte.
TEST(Pack, PicturesSurviveLoadExactly) {
    for (const PictureCase& c : picture_cases()) {
        QuantisedTexture quantised;
        std::string error;
        ASSERT_TRUE(quantise_texture(scale_to_texture(c.picture), c.dither, &quantised, &error)) << c.name << error;
        EXPECT_GE(quantised.colours, 1) << c.name;
        EXPECT_LE(quantised.colours, 236) << c.name;
        const Bytes image = build_env_map_image(quantised);
        const Bytes file = encode_block_chain(image.data(), image.size());
        expect_blocks_within_limits(file);
        ASSERT_EQ(read_chain(file), ENV_OK) << c.name;
        EXPECT_EQ(0, std::memcmp(g_environment_map.texture, quantised.texture, 65536)) << c.name;
        EXPECT_EQ(0, std::memcmp(g_environment_map.palette, quantised.palette, 236 * 3)) << c.name;
        // No texel may point past the colours in use, even where the palette has room for more.
        for (const uint8_t texel : g_environment_map.texture) ASSERT_LT(texel, quantised.colours) << c.name;
    }
}

// The whole of pack, as the command runs it, on a picture that does not
// compress (stored blocks) and on ordinary ones.
TEST(Pack, EveryBlockOfAPackedFileFitsTheFormatsBuffers) {
    struct Case {
        const char* name;
        RgbPicture picture;
        // Set only for the noise, so that the check of stored blocks cannot pass merely because
        // there were none. The noise is already 256 by 256, so scaling does not average it into
        // something smoother.
        bool needs_stored_blocks;
    };
    const Case cases[] = {
        {"incompressible noise",
         picture_of(256, 256,
                    [](int32_t x, int32_t y, int c) {
                        return static_cast<uint8_t>((x * 2654435761u ^ y * 40503u ^ c * 977u) >> 7);
                    }),
         true},
        {"photo-like gradient",
         picture_of(640, 480,
                    [](int32_t x, int32_t y, int c) {
                        return static_cast<uint8_t>(c == 0 ? x * 255 / 639 : c == 1 ? y * 255 / 479 : (x ^ y) & 255);
                    }),
         false},
        {"studio scene", RgbPicture{512, 512, make_studio_scene(512)}, false},
    };
    for (const Case& c : cases) {
        Bytes file;
        std::string error;
        ASSERT_TRUE(pack_picture(c.picture, false, &file, &error)) << c.name << error;
        size_t stored = 0;
        expect_blocks_within_limits(file, &stored);
        if (c.needs_stored_blocks) {
            // The texture alone is 65536 bytes, twice the 32768 a stored block may hold, so noise
            // needs at least two.
            EXPECT_GE(stored, 2u) << c.name;
        }
        ASSERT_EQ(read_chain(file), ENV_OK) << c.name;
    }
}

TEST(Pack, FewColoursAreKeptAsTheyAre) {
    // Eight flat colours need no compromise: each comes back exactly.
    const RgbPicture stripes =
        picture_of(256, 256, [](int32_t x, int32_t, int c) { return static_cast<uint8_t>((x / 32) * 30 + c * 10); });
    QuantisedTexture quantised;
    std::string error;
    ASSERT_TRUE(quantise_texture(scale_to_texture(stripes), false, &quantised, &error));
    // One row is enough, as the stripes do not change from row to row. Colours are compared
    // through the palette because the quantiser may number them in any order: at x = 100 the
    // stripe is 3 and the colour 90, 100, 110.
    for (int x = 0; x < 256; ++x) {
        const uint8_t index = quantised.texture[x];
        for (int c = 0; c < 3; ++c) EXPECT_EQ(quantised.palette[3 * index + c], (x / 32) * 30 + c * 10) << x;
    }
}

TEST(Pack, HeaderIsThirtyTwoBytesAndTheImageHasTheLayoutSize) {
    QuantisedTexture quantised;
    // An unfilled texture will do, since only the size of the image and the 17 characters at its
    // start are looked at, without the text's terminating null.
    const Bytes image = build_env_map_image(quantised);
    EXPECT_EQ(image.size(), ENV_IMAGE_LAYOUT_SIZE);
    EXPECT_EQ(std::memcmp(image.data(), "Glintvale env.map", 17), 0);
}

// ---- the command line ----

struct GlintRun {
    int status;
    std::string output;  // stdout and stderr together
};

// Each argument single-quoted, so scratch paths with spaces stay one
// argument; no argument here holds a quote.
GlintRun run_glint(const std::vector<std::string>& arguments) {
    std::string command = "'" + std::string(GLINT_EXE) + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    // Starts at -1, which is none of the exit statuses the tests expect.
    GlintRun run{-1, ""};
    run.output = test_support::shell_output(command + " 2>&1", &run.status);
    return run;
}

TEST(EnvmapCommand, HelpAndUsageErrors) {
    for (const char* sub : {"pack", "unpack", "info", "scene"}) {
        const GlintRun help = run_glint({"envmap", sub, "--help"});
        EXPECT_EQ(help.status, 0) << sub;
        EXPECT_NE(help.output.find("Usage: glint envmap"), std::string::npos) << sub;
    }
    // Status 2 is kept for a wrong command line and 1 for a fault in a file. The arguments are
    // judged first, so the files named here need not exist.
    EXPECT_EQ(run_glint({"envmap"}).status, 2);
    EXPECT_EQ(run_glint({"envmap", "frobnicate"}).status, 2);
    EXPECT_EQ(run_glint({"envmap", "pack"}).status, 2);
    EXPECT_EQ(run_glint({"envmap", "pack", "picture.png"}).status, 2);  // no -o
    EXPECT_EQ(run_glint({"envmap", "pack", "picture.png", "-o"}).status, 2);
    EXPECT_EQ(run_glint({"envmap", "unpack", "env.map", "--bogus", "-o", "x.png"}).status, 2);
    EXPECT_EQ(run_glint({"envmap", "scene", "-o", "x.png", "--size", "12"}).status, 2);
}

TEST(EnvmapCommand, PackFaultsNameTheFile) {
    const GlintRun missing = run_glint({"envmap", "pack", "/nonexistent/picture.png", "-o", temp_path("x.map")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("/nonexistent/picture.png"), std::string::npos);
    // This file exists and can be read, so the refusal has to come from its content, unlike the
    // missing one above.
    const std::string not_picture = write_temp_file("not_a_picture.png", Bytes{'h', 'e', 'l', 'l', 'o'});
    const GlintRun bad = run_glint({"envmap", "pack", not_picture, "-o", temp_path("x.map")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.output.find(not_picture), std::string::npos);
}

TEST(EnvmapCommand, SceneThenPackThenUnpackRoundTrips) {
    const std::string dir = temp_path("");
    // Listed before the first command runs, because a failing ASSERT leaves the test at once and
    // would skip any later listing.
    for (const char* name : {"scene.png", "scene.map", "scene_texture.png"}) g_temp_files.paths.push_back(dir + name);
    // Each command reads what an earlier one wrote, so the order matters and a failure ends the
    // test there.
    ASSERT_EQ(run_glint({"envmap", "scene", "--size", "256", "-o", dir + "scene.png"}).status, 0);
    ASSERT_EQ(run_glint({"envmap", "pack", dir + "scene.png", "-o", dir + "scene.map"}).status, 0);
    const GlintRun info = run_glint({"envmap", "info", dir + "scene.map"});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.output.find("compression ratio"), std::string::npos) << info.output;
    ASSERT_EQ(run_glint({"envmap", "unpack", dir + "scene.map", "-o", dir + "scene_texture.png"}).status, 0);

    // The unpacked PNG holds the texels and palette exactly as the loader
    // reads them, in the map's own numbering.
    load_environment_map_from((dir + "scene.map").c_str());
    std::vector<uint8_t> indices, palette;
    int32_t width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(read_indexed_png((dir + "scene_texture.png").c_str(), &indices, &width, &height, &palette, &error))
        << error;
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
    EXPECT_EQ(0, std::memcmp(indices.data(), g_environment_map.texture, 65536));
    // All 256 entries of three bytes, not just the 236 that a packed picture may use.
    EXPECT_EQ(0, std::memcmp(palette.data(), g_environment_map.palette, 768));
}

TEST(EnvmapCommand, HalfTurnPacksThePictureTurnedByHalfATurn) {
    // Red rises with x and green with y, up to 39 * 6 = 234 and 29 * 8 = 232 without wrapping. No
    // two pixels are alike, so a mirror image or an unturned picture could not pass for the half
    // turn.
    const RgbPicture picture = picture_of(40, 30, [](int32_t x, int32_t y, int c) {
        return static_cast<uint8_t>(c == 0 ? x * 6 : c == 1 ? y * 8 : (x * y) & 255);
    });
    RgbPicture turned = picture;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                turned.rgb[(y * 40 + x) * 3 + c] = picture.rgb[((29 - y) * 40 + (39 - x)) * 3 + c];
    const std::string upright = temp_path("upright.png"), rotated = temp_path("rotated.png");
    const std::string a = temp_path("a.map"), b = temp_path("b.map");
    for (const std::string& path : {upright, rotated, a, b}) g_temp_files.paths.push_back(path);
    std::string error;
    ASSERT_TRUE(write_rgb_png(upright.c_str(), picture.rgb.data(), 40, 30, &error)) << error;
    ASSERT_TRUE(write_rgb_png(rotated.c_str(), turned.rgb.data(), 40, 30, &error)) << error;
    ASSERT_EQ(run_glint({"envmap", "pack", upright, "--half-turn", "-o", a}).status, 0);
    ASSERT_EQ(run_glint({"envmap", "pack", rotated, "-o", b}).status, 0);
    load_environment_map_from(a.c_str());
    // Copied out now, because both maps load into the same global and the next load replaces this
    // one.
    const Bytes from_turn = loaded_map_bytes();
    load_environment_map_from(b.c_str());
    EXPECT_EQ(from_turn, loaded_map_bytes());
}

TEST(EnvmapCommand, UnpackAndInfoRefuseWhatTheViewerRefuses) {
    // One whole stored block with no end mark, so the reader runs out of file where the next
    // length should be.
    const std::string truncated = write_temp_file("truncated.map", ChainBuilder().stored(Bytes(100, 1)).file);
    const GlintRun unpack = run_glint({"envmap", "unpack", truncated, "-o", temp_path("t.png")});
    EXPECT_EQ(unpack.status, 1);
    // The full output is compared: the reader's own message first, then a line with the file's
    // name, its folder and the verdict.
    EXPECT_EQ(unpack.output, "Can't read block length.\n" + std::filesystem::path(truncated).filename().string() +
                                 " in " + std::filesystem::path(truncated).parent_path().string() +
                                 ": a damaged env.map.\n");
    const GlintRun info = run_glint({"envmap", "info", truncated});
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.output.find(truncated), std::string::npos);
    EXPECT_NE(info.output.find("Can't read block length."), std::string::npos);

    // The block has put out a single byte when the copy asks for bytes from further back. The
    // chain itself is complete, so the fault lies inside the block.
    const std::string copy_before =
        write_temp_file("copy_before.map",
                        ChainBuilder().compressed(BlockBuilder().literal(1).command({0x30, 0x00}).build()).end().file);
    const GlintRun bad_copy = run_glint({"envmap", "unpack", copy_before, "-o", temp_path("t.png")});
    EXPECT_EQ(bad_copy.status, 1);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the message.
    EXPECT_EQ(bad_copy.output.rfind("Copy reaches before the start of its block.\n", 0), 0u) << bad_copy.output;

    // An object file picked by mistake is refused as what it is.
    const std::string object = write_temp_file("cube.plg", {'c', 'u', 'b', 'e', ' ', '8', ' ', '6', '\n'});
    const GlintRun plg_info = run_glint({"envmap", "info", object});
    EXPECT_EQ(plg_info.status, 1);
    EXPECT_NE(plg_info.output.find(object + ": Not an env.map file."), std::string::npos) << plg_info.output;
    const GlintRun plg_unpack = run_glint({"envmap", "unpack", object, "-o", temp_path("t.png")});
    EXPECT_EQ(plg_unpack.status, 1);
    EXPECT_EQ(plg_unpack.output.rfind("Not an env.map file.\n", 0), 0u) << plg_unpack.output;
    EXPECT_NE(plg_unpack.output.find(": some other kind of file.\n"), std::string::npos) << plg_unpack.output;
}

}  // namespace
