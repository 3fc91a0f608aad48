// glint render, turntable and bench, run as a user runs them: on the
// committed samples and an env.map made here, in a scratch working folder.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/kernel_path.h"
#include "tests/support/png_files.h"
#include "tests/tools/tool_support.h"

namespace {

using tool_support::run_glint;
using tool_support::sample_object;
using tool_support::scratch_folder;

// One decoded frame: a byte per pixel, row by row, and the colours as red, green, blue triples, so
// entry i starts at palette[3 * i]. The cases compare frames by indices, which shows a change of
// shade even where two entries happen to hold the same colour.
struct Frame {
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette;
};

// A working folder with the fixture env.map as its env.map.
std::filesystem::path folder_with_env_map(const std::string& name) {
    const std::filesystem::path folder = scratch_folder(name);
    // Cases that pass no --env depend on this file, because glint then looks for env.map in its
    // working folder, and that is the folder returned here.
    tool_support::write_fixture_env_map(folder / "env.map");
    return folder;
}

// The checks in here are EXPECT, not ASSERT, since ASSERT returns without a value and so cannot be
// used in a function that returns a Frame. After a failed read the caller therefore goes on with
// whatever the vectors hold, and the test is still marked as failed.
Frame read_png(const std::filesystem::path& path) {
    Frame frame;
    int32_t width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(read_indexed_png(path.c_str(), &frame.indices, &width, &height, &frame.palette, &error)) << error;
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
    return frame;
}

// The frame glint render writes for the arguments after the object.
Frame render(const std::filesystem::path& folder, const std::string& object, std::vector<std::string> options) {
    // Repeated calls in one folder overwrite the same frame.png. That does not disturb comparisons
    // between calls, as the pixels are already in memory when a call returns.
    std::vector<std::string> arguments = {"render", object, "-o", "frame.png"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const auto result = run_glint(folder, arguments);
    // Without this check a run that failed could go unnoticed, because the frame.png of an earlier
    // call in the folder would still read well.
    EXPECT_EQ(result.status, 0) << result.err;
    return read_png(folder / "frame.png");
}

// Counts the pixels an object covers. Entry 0 is the background, and the environment's colours are
// shown from entry 10 up, so a textured pixel is not mistaken for background.
int32_t covered_pixels(const Frame& frame) {
    int32_t count = 0;
    for (uint8_t index : frame.indices) count += index != 0 ? 1 : 0;
    return count;
}

TEST(Render, WritesTheFramesBytesWithTheDisplayPalette) {
    const std::filesystem::path folder = folder_with_env_map("palette");
    // No -o and no --env: out.png and env.map of the working folder.
    const auto result = run_glint(folder, {"render", sample_object("torus15k.plg")});
    ASSERT_EQ(result.status, 0) << result.err;
    // The vertex and polygon counts come from reading the object, so this also shows that the
    // right sample was loaded. Here the line is on standard output; bench --json moves it to
    // standard error.
    EXPECT_NE(result.out.find("Reading torus15k with 7500 vertexes and 15000 polygons..."), std::string::npos);
    const Frame frame = read_png(folder / "out.png");
    // 256 entries of three bytes. It has to be an ASSERT, as the loops below index up to byte 3 *
    // 255 + 2 = 767.
    ASSERT_EQ(frame.palette.size(), 768u);

    // The display's static colours at both ends, the map's between them.
    const uint8_t expected_static[][4] = {{0, 0, 0, 0},        {1, 128, 0, 0},       {7, 192, 192, 192},
                                          {9, 166, 202, 240},  {246, 255, 251, 240}, {249, 255, 0, 0},
                                          {255, 255, 255, 255}};
    // A row is an entry number followed by its red, green and blue. For {7, 192, 192, 192},
    // palette bytes 21, 22 and 23 are compared with the row's last three values.
    for (const auto& entry : expected_static) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(frame.palette[3 * entry[0] + c], entry[1 + c]) << int(entry[0]);
    }
    // The map's 236 colours follow the ten static entries at the low end: colour 0 is entry 10 and
    // colour 235 is entry 245, just below the static entry 246 checked above.
    for (int32_t i = 0; i <= 235; ++i) {
        uint8_t rgb[3];
        tool_support::fixture_colour(i, rgb);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(frame.palette[3 * (10 + i) + c], rgb[c]) << i;
    }

    // Texels 0..63 are shown as entries 10..73: the bytes are the frame's.
    for (uint8_t index : frame.indices) {
        if (index != 0) {
            // ASSERT ends the test at the first stray byte; an EXPECT could report up to 240000 of
            // them.
            ASSERT_TRUE(index >= 10 && index <= 73) << int(index);
        }
    }
    // The reference torus covers about 75500 pixels at its initial view.
    EXPECT_GT(covered_pixels(frame), 70000);
    // The two bounds leave about 5500 pixels below the usual figure and 4500 above it. They catch
    // an empty frame or a wrong scale, not a shift of a few pixels at the outline.
    EXPECT_LT(covered_pixels(frame), 80000);
}

// Pins the defaults by value: a run without view options must give the same pixels as yaw 0, pitch
// 60 and distance 1377 written out. A changed default in render has to be changed here too.
TEST(Render, TheDefaultViewIsTheInitialViewOfFileOpen) {
    const std::filesystem::path folder = folder_with_env_map("defaults");
    const std::string torus = sample_object("torus15k.plg");
    const Frame plain = render(folder, torus, {});
    const Frame spelled_out = render(folder, torus, {"--yaw", "0", "--pitch", "60", "--distance", "1377"});
    EXPECT_EQ(plain.indices, spelled_out.indices);
    const Frame farther = render(folder, torus, {"--distance", "3000"});
    // Seen in perspective, size falls roughly with distance and area with its square: (1377 /
    // 3000) squared is about 0.21, which leaves a margin below one third.
    EXPECT_LT(covered_pixels(farther), covered_pixels(plain) / 3);
}

// Angles go through the controls' reduction, so nothing is looked up
// outside the tables: 400 is 40, -400 is -40 and 900 (540 after one turn)
// is 180.
TEST(Render, AnglesOutOfRangeAreReducedAsTheControlsReduceThem) {
    const std::filesystem::path folder = folder_with_env_map("angles");
    const std::string knot = sample_object("knot.plg");
    const Frame yaw_40 = render(folder, knot, {"--yaw", "40"});
    // If --yaw were ignored, the equalities below would hold for any angle. This line first shows
    // that the option changes the picture.
    EXPECT_NE(yaw_40.indices, render(folder, knot, {}).indices);
    EXPECT_EQ(render(folder, knot, {"--yaw", "400"}).indices, yaw_40.indices);
    EXPECT_EQ(render(folder, knot, {"--yaw", "-400"}).indices, render(folder, knot, {"--yaw", "-40"}).indices);
    EXPECT_EQ(render(folder, knot, {"--pitch", "900"}).indices, render(folder, knot, {"--pitch", "180"}).indices);
    // Far outside every table, still a frame.
    render(folder, knot, {"--yaw", "2147483647", "--pitch", "-2147483648"});
}

TEST(Render, WireframeFramesHoldOnlyBackgroundAndColour255) {
    const std::filesystem::path folder = folder_with_env_map("wireframe");
    const Frame frame = render(folder, sample_object("several.plg"), {"--wireframe"});
    // Counts pixels of colour 255, not line segments.
    int32_t lines = 0;
    for (uint8_t index : frame.indices) {
        ASSERT_TRUE(index == 0 || index == 255) << int(index);
        lines += index == 255 ? 1 : 0;
    }
    // A blank frame would pass the loop above, so a minimum of drawn pixels is needed as well.
    EXPECT_GT(lines, 1000);
}

TEST(Render, AReaderFaultNamesTheFileAndLine) {
    const std::filesystem::path folder = folder_with_env_map("reader_fault");
    tool_support::write_file(folder / "bad.plg", "bad 3 1\n0 0 0\n1 1\n2 2 2\n1 3 0 1 2\n");
    const auto result = run_glint(folder, {"render", "bad.plg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("bad.plg:3: There was a vertex line without three numbers."), std::string::npos)
        << result.err;
    // No -o was given, so out.png is the name a picture would have had. A reader fault must leave
    // nothing under it.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

TEST(Render, AMissingObjectIsAFaultNamingIt) {
    const std::filesystem::path folder = folder_with_env_map("missing_object");
    // The command line itself is well formed, so the fault is reported with status 1; status 2 is
    // kept for usage errors.
    const auto result = run_glint(folder, {"render", "nowhere.plg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("nowhere.plg"), std::string::npos) << result.err;
    // A folder reads as an empty stream; it must not pass for an empty object.
    std::filesystem::create_directory(folder / "folder.plg");
    const auto folder_result = run_glint(folder, {"render", "folder.plg"});
    EXPECT_EQ(folder_result.status, 1);
    EXPECT_NE(folder_result.err.find("folder.plg: cannot open: is a folder"), std::string::npos) << folder_result.err;
    // Checked once after both runs, as neither names an output and both would have written to
    // out.png.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

TEST(Render, AnUnreadableEnvMapEndsAsTheViewerEnds) {
    // Uses the bare scratch folder, not folder_with_env_map, so that the default env.map is
    // absent.
    const std::filesystem::path folder = scratch_folder("no_env");
    const auto missing = run_glint(folder, {"render", sample_object("cube.plg")});
    EXPECT_EQ(missing.status, 1);
    // Two texts are expected together: the message for the failed read, and the line that names
    // the file and says why it could not be opened.
    EXPECT_NE(missing.err.find("Can't read block length."), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("env.map: cannot open"), std::string::npos) << missing.err;
    // A stored block cut short.
    tool_support::write_file(folder / "short.map", std::string("\xF0\xFF\xFF\xFF"
                                                               "abc",
                                                               7));
    const auto cut = run_glint(folder, {"render", sample_object("cube.plg"), "--env", "short.map"});
    EXPECT_EQ(cut.status, 1);
    // A different message from the missing file's: here the file opens and the failure comes
    // later, while a block is being read.
    EXPECT_NE(cut.err.find("Can't read uncompressed block."), std::string::npos) << cut.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

TEST(Render, RefusesBadCommandLinesWithStatus2) {
    const std::filesystem::path folder = folder_with_env_map("usage");
    const std::string cube = sample_object("cube.plg");
    // In order: no object, an option without its value, a value that is no number, a number too
    // large for 32 bits, an unknown option, one file name too many, and -o without a name.
    const std::vector<std::vector<std::string>> cases = {
        {"render"},
        {"render", cube, "--yaw"},
        {"render", cube, "--yaw", "ten"},
        {"render", cube, "--distance", "99999999999"},
        {"render", cube, "--zoom", "2"},
        {"render", cube, "a.png", "b.png"},
        {"render", cube, "-o"},
    };
    for (const auto& arguments : cases) {
        const auto result = run_glint(folder, arguments);
        EXPECT_EQ(result.status, 2) << arguments.back();
        // The prefix shows that the complaint comes from the render command's own argument
        // handling.
        EXPECT_NE(result.err.find("glint render: "), std::string::npos) << result.err;
    }
    const auto help = run_glint(folder, {"render", "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match just at the start, so this tests that the help begins with
    // the usage line. Help goes to standard output with status 0, unlike the usage errors above.
    EXPECT_EQ(help.out.rfind("Usage: glint render", 0), 0u);
}

// Every command that writes a picture writes one format; a name that says
// another would be opened as that by every program and fail there.
TEST(PictureOutputs, ANameForAnotherFormatIsRefusedNamingTheOneWritten) {
    const std::filesystem::path folder = folder_with_env_map("picture_names");
    const std::string cube = sample_object("cube.plg");
    // The output name is kept apart from the other arguments and appended last. A list ending in
    // -o tests the option form, and one without it tests the plain file name; the name is also
    // needed for the message and the check on disk.
    struct Case {
        std::vector<std::string> arguments;
        const char* output;
        const char* says;
        const char* writes;
    };
    // x.JPEG shows that the suffix is recognised whatever its case. PNG and GIF stand on both
    // sides of the table, since which of them is refused depends on the command.
    const Case cases[] = {
        {{"render", cube, "-o"}, "x.jpg", "JPEG", "PNG"},
        {{"render", cube}, "x.JPEG", "JPEG", "PNG"},
        {{"thumbnail", cube}, "t.webp", "WebP", "PNG"},
        {{"turntable", cube, "--frames", "1", "-o"}, "spin.png", "PNG", "GIF"},
        {{"envmap", "unpack", "env.map"}, "texture.bmp", "BMP", "PNG"},
        {{"envmap", "scene", "-o"}, "studio.gif", "GIF", "PNG"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(c.output);
        SCOPED_TRACE(arguments[0] + " " + c.output);
        const auto result = run_glint(folder, arguments);
        EXPECT_EQ(result.status, 2);
        // For the first case this builds "x.jpg names a JPEG picture, but glint writes PNG here".
        EXPECT_NE(result.err.find(std::string(c.output) + " names a " + c.says + " picture, but glint writes " +
                                  c.writes + " here"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(folder / c.output));
    }
    // Its own suffix in any case, or none that names a picture, is written.
    for (const char* output : {"x.PNG", "frame", "frame.data", "frame.jpg.png"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(run_glint(folder, {"render", cube, output}).status, 0);
        EXPECT_TRUE(std::filesystem::exists(folder / output));
    }
    EXPECT_EQ(run_glint(folder, {"turntable", cube, "--frames", "1", "spin.GIF"}).status, 0);
}

// Owns a giflib handle for the length of a test. If the file cannot be opened or decoded, file is
// null, so a case must ASSERT that it is not before using it. The object is not to be copied: both
// copies would close the same handle.
struct Gif {
    GifFileType* file = nullptr;
    explicit Gif(const std::filesystem::path& path) {
        int error = 0;
        file = DGifOpenFileName(path.c_str(), &error);
        // DGifSlurp decodes the whole file into SavedImages, which the cases then index directly.
        // When it fails the handle is closed here and cleared, so that the destructor does not
        // close it again.
        if (file != nullptr && DGifSlurp(file) != GIF_OK) {
            DGifCloseFile(file, &error);
            file = nullptr;
        }
    }
    ~Gif() {
        int error = 0;
        if (file != nullptr) DGifCloseFile(file, &error);
    }
};

// Looks for the looping extension among the blocks stored ahead of the first image: an application
// block named NETSCAPE2.0, followed by a data block of a 1 and a two-byte repeat count, where zero
// means endless. SavedImages[0] is read unchecked, so the caller must first know that there is an
// image.
bool loops_forever(const GifFileType* gif) {
    const SavedImage& first = gif->SavedImages[0];
    // The pair is made of blocks i and i + 1, so the loop stops one short of the end; with no
    // block or a single one it does not run.
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = first.ExtensionBlocks[i];
        const ExtensionBlock& data = first.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 && data.Bytes[0] == 1 &&
            data.Bytes[1] == 0 && data.Bytes[2] == 0) {
            return true;
        }
    }
    return false;
}

TEST(Turntable, EveryFrameIsTheRenderedFrameOfItsYaw) {
    const std::filesystem::path folder = folder_with_env_map("turntable");
    const std::string knot = sample_object("knot.plg");
    // Three frames at a step of 30 should show yaw 0, 30 and 60, and the loop below renders those
    // same angles one by one for comparison.
    const auto result = run_glint(folder, {"turntable", knot, "-o", "spin.gif", "--frames", "3", "--step", "30"});
    ASSERT_EQ(result.status, 0) << result.err;
    Gif gif(folder / "spin.gif");
    ASSERT_NE(gif.file, nullptr);
    ASSERT_EQ(gif.file->ImageCount, 3);
    EXPECT_EQ(gif.file->SWidth, 600);
    EXPECT_EQ(gif.file->SHeight, 400);
    EXPECT_TRUE(loops_forever(gif.file));
    ASSERT_NE(gif.file->SColorMap, nullptr);
    ASSERT_EQ(gif.file->SColorMap->ColorCount, 256);

    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const Frame expected = render(folder, knot, {"--yaw", std::to_string(30 * k)});
        const SavedImage& image = gif.file->SavedImages[k];
        // The size is asserted before the pixels are compared, because the comparison reads 600 *
        // 400 bytes from a bare pointer.
        ASSERT_EQ(image.ImageDesc.Width, 600);
        ASSERT_EQ(image.ImageDesc.Height, 400);
        // Compares palette indices, so the GIF has to carry the very bytes of the PNG, without
        // requantising or dithering.
        EXPECT_EQ(std::vector<uint8_t>(image.RasterBits, image.RasterBits + 600 * 400), expected.indices);
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.file, k, &control), GIF_OK);
        // GIF delays count hundredths of a second: 4 is 40 ms, or 25 frames a second.
        EXPECT_EQ(control.DelayTime, 4);
        // The colours are in the file's one global table, so comparing them with the first frame's
        // palette is enough.
        if (k == 0) {
            for (int i = 0; i < 256; ++i) {
                const GifColorType& c = gif.file->SColorMap->Colors[i];
                EXPECT_EQ(c.Red, expected.palette[3 * i]);
                EXPECT_EQ(c.Green, expected.palette[3 * i + 1]);
                EXPECT_EQ(c.Blue, expected.palette[3 * i + 2]);
            }
        }
    }
}

// The turn starts from the view given, as render would draw it: yaw 350
// with a step of 20 passes 360 (reduced as an arrow key reduces it).
TEST(Turntable, StartsFromTheViewGivenAsRenderDoes) {
    const std::filesystem::path folder = folder_with_env_map("turntable_view");
    const std::string knot = sample_object("knot.plg");
    const auto result = run_glint(folder, {"turntable", knot, "-o", "view.gif", "--frames", "2", "--step", "20",
                                           "--yaw", "350", "--pitch", "-30", "--distance", "3000"});
    ASSERT_EQ(result.status, 0) << result.err;
    Gif gif(folder / "view.gif");
    ASSERT_NE(gif.file, nullptr);
    ASSERT_EQ(gif.file->ImageCount, 2);
    // The second yaw is left as 370, not written as 10, so that render has to reduce it by itself
    // and agree with the turntable's step from 350.
    const char* yaws[] = {"350", "370"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const Frame expected = render(folder, knot, {"--yaw", yaws[k], "--pitch", "-30", "--distance", "3000"});
        const SavedImage& image = gif.file->SavedImages[k];
        EXPECT_EQ(std::vector<uint8_t>(image.RasterBits, image.RasterBits + 600 * 400), expected.indices);
    }
    // Not the first view: the view options took effect.
    EXPECT_NE(std::vector<uint8_t>(gif.file->SavedImages[0].RasterBits, gif.file->SavedImages[0].RasterBits + 240000),
              render(folder, knot, {}).indices);
    const auto help = run_glint(folder, {"turntable", "--help"});
    for (const char* option : {"--yaw N", "--pitch N", "--distance N"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

TEST(Turntable, RefusesBadCommandLinesWithStatus2) {
    const std::filesystem::path folder = folder_with_env_map("turntable_usage");
    const std::string cube = sample_object("cube.plg");
    // No output, no object, zero frames, a step of more than a full turn, and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"turntable", cube},
        {"turntable", "-o", "x.gif"},
        {"turntable", cube, "-o", "x.gif", "--frames", "0"},
        {"turntable", cube, "-o", "x.gif", "--step", "361"},
        {"turntable", cube, "-o", "x.gif", "--spin"},
    };
    for (const auto& arguments : cases) {
        const auto result = run_glint(folder, arguments);
        EXPECT_EQ(result.status, 2) << arguments.back();
        EXPECT_NE(result.err.find("glint turntable: "), std::string::npos) << result.err;
    }
    // One check after the loop serves the cases that name x.gif, since any of them would have left
    // it in this shared folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.gif"));
    EXPECT_EQ(run_glint(folder, {"turntable", "--help"}).status, 0);
}

TEST(Turntable, AnUnwritableGifIsAFaultNamingIt) {
    const std::filesystem::path folder = folder_with_env_map("turntable_unwritable");
    // The folders no/such do not exist in the new scratch folder, so the command line is valid but
    // the file cannot be created: status 1, not 2.
    const auto result = run_glint(folder, {"turntable", sample_object("cube.plg"), "-o", "no/such/x.gif"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no/such/x.gif"), std::string::npos) << result.err;
}

TEST(Bench, JsonIsOneObjectWithTheFourKeys) {
    const std::filesystem::path folder = folder_with_env_map("bench_json");
    const auto result = run_glint(folder, {"bench", sample_object("torus15k.plg"), "--frames", "5", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The reader's progress line goes to stderr so stdout stays JSON.
    EXPECT_NE(result.err.find("Reading torus15k"), std::string::npos);
    int frames = 0;
    double median = 0, minimum = 0, fps = 0;
    // sscanf returns the number of values it stored. Four means that the keys were found with
    // these names and in this order, as it stops at the first text that differs.
    ASSERT_EQ(std::sscanf(result.out.c_str(), "{\"frames\": %d, \"median_ms\": %lf, \"min_ms\": %lf, \"fps\": %lf}",
                          &frames, &median, &minimum, &fps),
              4)
        << result.out;
    EXPECT_EQ(result.out.back(), '\n');
    // The first line break is also the last character, so the object takes up exactly one line.
    // Together with the check on standard error above, this keeps the output fit for a program to
    // read.
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1);
    EXPECT_EQ(frames, 5);
    EXPECT_GT(minimum, 0.0);
    // Timings vary from run to run, so just relations that hold on any machine are tested: a
    // positive minimum that is not above the median, and a positive rate.
    EXPECT_LE(minimum, median);
    EXPECT_GT(fps, 0.0);
}

TEST(Bench, PrintsMedianMinimumAndRate) {
    const std::filesystem::path folder = folder_with_env_map("bench_text");
    const auto result = run_glint(folder, {"bench", sample_object("several.plg"), "--frames", "3", "--wireframe"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The text form names the drawing mode, which shows that --wireframe reached the benchmark.
    EXPECT_NE(result.out.find("3 wireframe frames, median "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("frames per second"), std::string::npos) << result.out;
    const auto usage = run_glint(folder, {"bench", sample_object("cube.plg"), "--frames", "0"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(run_glint(folder, {"bench"}).status, 2);
    EXPECT_EQ(run_glint(folder, {"bench", "-h"}).status, 0);
}

// --kernel takes the three path names; avx2 only where this processor and
// build run it (the test runs on the same processor and build as glint).
// Anything else is a usage error that names the value and the accepted ones.
TEST(Bench, KernelPathIsChosenByNameAndRefusedWhereItCannotRun) {
    const std::filesystem::path folder = folder_with_env_map("bench_kernel");
    // Asked at run time, so the expected status for avx2 follows the machine: 0 where it can run,
    // 2 where it cannot.
    const bool avx2 = kernel_path_available(KernelPath::avx2);
    struct Case {
        const char* value;
        int status;
    };
    // Names are matched exactly: AVX2 in capitals is refused even on a processor that runs avx2.
    const Case cases[] = {{"plain", 0}, {"best", 0}, {"avx2", avx2 ? 0 : 2}, {"fast", 2}, {"AVX2", 2}, {"", 2}};
    for (const Case& c : cases) {
        const auto result =
            run_glint(folder, {"bench", sample_object("cube.plg"), "--frames", "2", "--kernel", c.value, "--json"});
        EXPECT_EQ(result.status, c.status) << c.value << ": " << result.err;
        if (c.status == 0) {
            EXPECT_EQ(result.out.rfind("{\"frames\": 2, ", 0), 0u) << c.value << ": " << result.out;
        } else {
            // A refused run prints nothing on standard output, so a program that expects JSON
            // there does not get half an answer.
            EXPECT_TRUE(result.out.empty()) << c.value;
            EXPECT_NE(result.err.find(std::string("'") + c.value + "'"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("plain"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("best"), std::string::npos) << result.err;
        }
    }
    // Here --kernel is the last argument, with no value after it at all. That has a message of its
    // own, apart from the one for an unknown name.
    const auto missing = run_glint(folder, {"bench", sample_object("cube.plg"), "--kernel"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--kernel needs a value"), std::string::npos) << missing.err;
    EXPECT_NE(run_glint(folder, {"bench", "--help"}).out.find("--kernel plain|avx2|best"), std::string::npos);
}

}  // namespace
