// What glint does with inputs that are not what they seem: FIFOs and
// devices (which never end or never start), folders, unreadable files,
// pictures that claim more pixels than memory holds, a standard output that
// cannot be written, and file names that are not UTF-8.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/glint_child.h"
#include "tests/tools/tool_support.h"

namespace {

namespace fs = std::filesystem;
using glint_child::Finished;
using glint_child::Limits;
using glint_child::run;
using tool_support::contains;
using tool_support::folder_with_cube;
using tool_support::read_file;
using tool_support::scratch_folder;
using tool_support::write_file;

// CRC-32 as PNG defines it, one bit at a time: the register starts as all ones, bits go through
// lowest first, and the result is inverted. Leaving out either inversion gives a checksum that PNG
// decoders reject.
uint32_t crc32_of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The subtraction makes a mask: 0 when the low bit is clear, 0xFFFFFFFF when it is set.
        // The polynomial is thus mixed in only when a 1 is shifted out, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the highest byte first, whatever the machine's order: 30000, which
// is 0x7530, becomes 00 00 75 30.
std::string big_endian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The length counts the data alone, while the checksum covers type and data but not the length. An
// empty chunk such as IEND therefore still has a checksum, that of its type.
std::string png_chunk(const std::string& type, const std::string& data) {
    return big_endian(static_cast<uint32_t>(data.size())) + type + data + big_endian(crc32_of(type + data));
}

// A PNG of a few dozen bytes whose header claims width x height RGB pixels.
std::string png_claiming(uint32_t width, uint32_t height) {
    // After the two sizes come bit depth 8 and colour type 2 (RGB), then three zeros. The explicit
    // length 5 is needed because the string would otherwise end at the first zero byte.
    const std::string header = big_endian(width) + big_endian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string empty_deflate("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) + png_chunk("IDAT", empty_deflate) +
           png_chunk("IEND", "");
}

// Every command that reads a file, with IN where the input goes.
struct Reader {
    // Also the last part of the test's name, so it must be unique among the readers and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments;
};

// Works on a copy, since the same parameter serves several tests. Only an argument that is exactly
// IN is replaced, not one that merely contains it.
std::vector<std::string> with_input(const Reader& reader, const std::string& input) {
    std::vector<std::string> arguments = reader.arguments;
    for (std::string& argument : arguments) {
        if (argument == "IN") argument = input;
    }
    return arguments;
}

// GoogleTest finds this by argument-dependent lookup and prints the name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

class EveryReader : public ::testing::TestWithParam<Reader> {};

TEST_P(EveryReader, RefusesAFifoAtOnceAsAFileThatCannotBeOpened) {
    const fs::path folder = folder_with_cube("fifo");
    // Nothing ever opens the writing end, so an ordinary blocking open for reading would wait
    // forever. The deadline bounds that wait.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0666), 0);
    Limits limits;
    limits.deadline = std::chrono::seconds(20);
    const Finished result = run(folder, with_input(GetParam(), "pipe"), limits);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(contains(result.err, "pipe: cannot open: not a regular file")) << result.err;
}

TEST_P(EveryReader, NamesAFolderAndAMissingFileWithTheReason) {
    const fs::path folder = folder_with_cube("folder");
    // The folder carries a model's extension, so its name does not give away that it is no file.
    fs::create_directory(folder / "x.obj");
    const Finished in_folder = run(folder, with_input(GetParam(), "x.obj"));
    EXPECT_EQ(in_folder.status, 1) << in_folder.err;
    EXPECT_TRUE(contains(in_folder.err, "x.obj: cannot open: is a folder")) << in_folder.err;
    const Finished missing = run(folder, with_input(GetParam(), "gone"));
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_TRUE(contains(missing.err, "gone: cannot open: No such file or directory")) << missing.err;
}

TEST_P(EveryReader, NamesAnUnreadableFile) {
    const fs::path folder = folder_with_cube("unreadable");
    // The folder and the fixture files are opened to everyone first, so that the mode of "secret"
    // is the one obstacle. Commands that also read cube.plg would otherwise fail on that file
    // instead.
    chmod(folder.c_str(), 0777);
    for (const auto& entry : fs::directory_iterator(folder)) chmod(entry.path().c_str(), 0644);
    write_file(folder / "secret", "private\n");
    chmod((folder / "secret").c_str(), 0);
    Limits limits;
    limits.as_nobody = true;  // root reads anything
    const Finished result = run(folder, with_input(GetParam(), "secret"), limits);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(contains(result.err, "secret: cannot open: Permission denied")) << result.err;
}

// A command that takes two inputs appears once for each: render has IN as its object, then as its
// --env picture beside a good cube.plg, so the file named in the error can only be IN.
INSTANTIATE_TEST_SUITE_P(
    Commands, EveryReader,
    ::testing::Values(Reader{"render_object", {"render", "IN", "-o", "frame.png"}},
                      Reader{"render_env", {"render", "cube.plg", "--env", "IN", "-o", "frame.png"}},
                      Reader{"turntable_env", {"turntable", "cube.plg", "--env", "IN", "-o", "spin.gif"}},
                      Reader{"bench_object", {"bench", "IN", "--frames", "1"}}, Reader{"check", {"check", "IN"}},
                      Reader{"check_json", {"check", "--json", "IN"}}, Reader{"envmap_info", {"envmap", "info", "IN"}},
                      Reader{"envmap_unpack", {"envmap", "unpack", "IN", "-o", "texture.png"}},
                      Reader{"envmap_pack", {"envmap", "pack", "IN", "-o", "new.map"}},
                      Reader{"convert", {"convert", "IN", "-o", "model.plg"}}),
    [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

TEST(InputRules, UnpackOfAnUnopenableMapNamesItAndKeepsTheViewersMessage) {
    const fs::path folder = folder_with_cube("unpack_missing");
    const Finished result = run(folder, {"envmap", "unpack", "gone.map", "-o", "texture.png"});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(contains(result.err, "glint envmap unpack: gone.map: cannot open: No such file or directory\n"))
        << result.err;
    // The newline at the front of the expected text makes this message start a line of its own,
    // after the one that names the file.
    EXPECT_TRUE(contains(result.err, "\nCan't read block length.\n")) << result.err;
}

TEST(InputRules, DevicesThatNeverEndAreRefused) {
    const fs::path folder = folder_with_cube("devices");
    // Only the first list spells out its type; the element type is deduced from it, and the others
    // convert to it.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"envmap", "info", "/dev/zero"},
                                                      {"check", "/dev/zero"},
                                                      {"envmap", "pack", "/dev/zero", "-o", "new.map"}}) {
        Limits limits;
        limits.deadline = std::chrono::seconds(20);
        const Finished result = run(folder, arguments, limits);
        EXPECT_EQ(result.status, 1) << arguments[0];
        EXPECT_TRUE(contains(result.err, "/dev/zero: cannot open: not a regular file")) << result.err;
    }
}

TEST(InputRules, InfoCountsWhatFollowsTheChainWithoutReadingIt) {
    const fs::path folder = folder_with_cube("trailing");
    // The fixture map and then a gigabyte of nothing, as a sparse file.
    fs::copy_file(folder / "env.map", folder / "long.map");
    // Taken before the file grows, so the chain is the whole fixture and exactly 1 << 30 =
    // 1073741824 bytes follow it, the number expected below.
    const uintmax_t chain = fs::file_size(folder / "long.map");
    fs::resize_file(folder / "long.map", chain + (uintmax_t{1} << 30));
    Limits limits;
    // 200 MiB is far less than the added gigabyte, so loading or mapping the whole file would fail
    // here.
    limits.address_space = 200u << 20;
    const Finished result = run(folder, {"envmap", "info", "long.map"}, limits);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "(1073741824 after the end of the chain, ignored)")) << result.out;
}

TEST(InputRules, APictureClaimingMorePixelsThanGlintDecodesIsRefusedBeforeDecoding) {
    const fs::path folder = folder_with_cube("huge_picture");
    // 30000 x 30000 x 3 bytes is 2700000000, or 2574.9 MiB, which the message rounds down to 2574.
    // The file itself stays tiny, so the refusal can rest only on the size the header claims.
    write_file(folder / "huge.png", png_claiming(30000, 30000));
    Limits limits;
    limits.address_space = 1u << 30;
    const Finished result = run(folder, {"envmap", "pack", "huge.png", "-o", "new.map"}, limits);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(contains(result.err,
                         "huge.png: a picture of 30000 x 30000 pixels takes 2574 MiB decoded, more than "
                         "the 512 MiB glint decodes"))
        << result.err;
    EXPECT_FALSE(fs::exists(folder / "new.map"));
}

TEST(InputRules, RunningOutOfMemoryIsAFaultWithAMessageNotACrash) {
    // The sanitizer reserves terabytes of address space, so no limit on it
    // can be set there.
    if (glint_child::SANITIZED) GTEST_SKIP() << "address-space limits do not work under AddressSanitizer";
    const fs::path folder = folder_with_cube("out_of_memory");
    write_file(folder / "panorama.png", png_claiming(16384, 8192));  // 384 MiB decoded: allowed
    Limits limits;
    // The picture must stay between two bounds: its 384 MiB pass the 512 MiB check on decoded
    // size, yet cannot fit into 200 MiB of address space.
    limits.address_space = 200u << 20;
    const Finished result = run(folder, {"envmap", "pack", "panorama.png", "-o", "new.map"}, limits);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(contains(result.err, "glint envmap: out of memory")) << result.err;
}

TEST(InputRules, AFailedWriteToStandardOutputIsAFault) {
    const fs::path folder = folder_with_cube("dev_full");
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"check", "--json", "cube.plg"},
                                                      {"check", "cube.plg"},
                                                      {"envmap", "info", "env.map"},
                                                      {"bench", "cube.plg", "--json", "--frames", "2"}}) {
        Limits limits;
        // Linux lets this device be opened but fails each write to it for lack of space. With
        // buffered output the error may appear only at a flush, so short output must be checked
        // too.
        limits.standard_output = "/dev/full";
        const Finished result = run(folder, arguments, limits);
        EXPECT_EQ(result.status, 1) << arguments[0] << " " << arguments[1];
        EXPECT_TRUE(contains(result.err, "glint: standard output: cannot write: No space left on device"))
            << result.err;
    }
}

TEST(InputRules, JsonNamesAFileWhoseNameIsNotUtf8WithReplacementCharacters) {
    const fs::path folder = folder_with_cube("latin1");
    // "café" in Latin-1, a stray continuation byte, and a cut-short sequence.
    const std::string name = "caf\xE9-\x80-\xE2\x82.plg";
    fs::copy_file(folder / "cube.plg", folder / name);
    const Finished result = run(folder, {"check", "--json", name});
    ASSERT_EQ(result.status, 0) << result.err;
    // Each bad byte gives one replacement here: one for E9, one for 80, and two for the cut-short
    // E2 82. The JSON holds them as the six characters of the escape, not as the encoded
    // character.
    EXPECT_TRUE(contains(result.out, "{\"file\":\"caf\\ufffd-\\ufffd-\\ufffd\\ufffd.plg\",")) << result.out;
    // Characters that are UTF-8 stay as they are.
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC.plg";
    fs::copy_file(folder / "cube.plg", folder / utf8);
    const Finished kept = run(folder, {"check", "--json", utf8});
    // The accented letter and the euro sign are expected as their raw bytes, not as escapes.
    EXPECT_TRUE(contains(kept.out, "{\"file\":\"" + utf8 + "\",")) << kept.out;
}

}  // namespace
