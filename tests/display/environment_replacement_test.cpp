// Another env.map while the viewer runs: a sound one becomes exactly what
// start-up would have made of it, a damaged one changes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/regular_file.h"
#include "display/display_surface.h"
#include "display/environment_map.h"
#include "tests/display/env_map_fixtures.h"
#include "view/view_state.h"

namespace {

// Exercises the in-place swap of the environment map by copying the global display state before
// and after each call and comparing the copies. Each test starts from a display already running on
// a first map. For a sound file, the expected result comes from a full start-up on that same file.
// That start-up overwrites the same globals, so the replaced state has to be copied out first. For
// bad files, the copy taken before the call is itself the expected result.
struct DisplayRecords {
    Bytes map;
    std::vector<uint32_t> rgb;
    std::vector<uint8_t> entries;
};

DisplayRecords display_records() {
    DisplayRecords records{loaded_map_bytes(), std::vector<uint32_t>(g_palette_rgb32, g_palette_rgb32 + 256),
                           std::vector<uint8_t>(sizeof g_display_palette)};
    // The palette is compared as raw bytes, so a change in any of its fields shows; the vector was
    // sized by the same sizeof, so the copy fits exactly.
    std::memcpy(records.entries.data(), &g_display_palette, sizeof g_display_palette);
    return records;
}

// Comparing inside EXPECT_TRUE keeps a failure to one short message instead of a dump of both
// vectors, and a mismatch in one record still lets the others be checked.
void expect_same_records(const DisplayRecords& expected, const DisplayRecords& actual) {
    EXPECT_TRUE(expected.map == actual.map) << "map bytes differ";
    EXPECT_TRUE(expected.rgb == actual.rgb) << "palette words differ";
    EXPECT_TRUE(expected.entries == actual.entries) << "palette entries differ";
}

class EnvironmentReplacement : public ::testing::Test {
protected:
    void SetUp() override {
        first_ = write_temp_file("first.map", ChainBuilder().stored(patterned_image()).end().file);
        Bytes other = patterned_image();
        // XOR with a non-zero constant changes every byte (0x00 becomes 0x5A), so no byte of the
        // first image can pass for one of the second.
        for (uint8_t& byte : other) byte = static_cast<uint8_t>(byte ^ 0x5A);
        second_ = write_temp_file("second.map", ChainBuilder().stored(other).end().file);
        start_display_from(first_.c_str());
    }
    std::string first_, second_;
};

TEST_F(EnvironmentReplacement, ASoundMapGivesWhatStartUpGivesAndKeepsTheViewAndFrame) {
    g_view.wireframe = 1;
    g_frame_buffer.pixels[1234] = 77;
    // Neither 0 nor an errno value, so the 0 expected below must have been written by the call.
    int open_error = -5;
    ASSERT_EQ(replace_environment_map(second_.c_str(), &open_error), ENV_OK);
    EXPECT_EQ(open_error, 0);
    EXPECT_EQ(g_view.wireframe, 1);
    EXPECT_EQ(g_frame_buffer.pixels[1234], 77);
    const DisplayRecords replaced = display_records();
    start_display_from(second_.c_str());
    expect_same_records(display_records(), replaced);
}

struct DamagedMap {
    const char* name;
    Bytes file;
    int fault;
};

TEST_F(EnvironmentReplacement, ADamagedMapChangesNothingAndSaysWhy) {
    const Bytes cut = ChainBuilder().stored(patterned_image()).end().file;
    // The fault depends on where a length stands: 20000 after a sound 10-byte block is too long,
    // while the same 20000 at the very start means another kind of file.
    const DamagedMap table[] = {
        {"empty", {}, ENV_FAULT_BLOCK_LENGTH},
        {"cut_short", Bytes(cut.begin(), cut.begin() + 40000), ENV_FAULT_STORED_BLOCK},
        {"long_block", ChainBuilder().stored(Bytes(10, 1)).length(20000).file, ENV_FAULT_COMPRESSED_TOO_LONG},
        // A first length no env.map has: an object or a picture picked by mistake.
        {"another_kind", ChainBuilder().length(20000).file, ENV_FAULT_NOT_AN_ENV_MAP},
        {"copy_before", ChainBuilder().compressed(BlockBuilder().command({0x30, 0x05}).build()).end().file,
         ENV_FAULT_COPY_BEFORE_BLOCK},
        // A sound first block, then a fault: the reader has already put the
        // first block's bytes into its image.
        {"fault_later", ChainBuilder().stored(Bytes(1000, 9)).length(-70000).file, ENV_FAULT_IMAGE_TOO_LONG},
    };
    // Taken once, outside the loop, so a change left by any row also fails the rows after it.
    const DisplayRecords before = display_records();
    for (const DamagedMap& row : table) {
        const std::string path = write_temp_file(std::string(row.name) + ".map", row.file);
        int open_error = -5;
        EXPECT_EQ(replace_environment_map(path.c_str(), &open_error), row.fault) << row.name;
        // The file did open; only its contents are bad, so the fault comes with an open error of
        // 0.
        EXPECT_EQ(open_error, 0) << row.name;
        expect_same_records(before, display_records());
    }
    // And the sound map still reads in full after them.
    ASSERT_EQ(replace_environment_map(second_.c_str(), nullptr), ENV_OK);
    const DisplayRecords replaced = display_records();
    start_display_from(second_.c_str());
    expect_same_records(display_records(), replaced);
}

TEST_F(EnvironmentReplacement, AFileThatDoesNotOpenSaysWhyWithoutEndingTheProcess) {
    const DisplayRecords before = display_records();
    int open_error = 0;
    // Every failure to open returns the same fault as an empty file does, so only open_error tells
    // them apart: 0 for the empty file, a reason here.
    EXPECT_EQ(replace_environment_map("/nonexistent/glintvale/env.map", &open_error), ENV_FAULT_BLOCK_LENGTH);
    EXPECT_EQ(open_error, ENOENT);
    EXPECT_EQ(replace_environment_map(::testing::TempDir().c_str(), &open_error), ENV_FAULT_BLOCK_LENGTH);
    EXPECT_EQ(open_error, EISDIR);
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // here.
    const std::string fifo = temp_path("replacement.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(replace_environment_map(fifo.c_str(), &open_error), ENV_FAULT_BLOCK_LENGTH);
    // Removed before the remaining checks, since mkfifo fails on a name that already exists.
    std::remove(fifo.c_str());
    EXPECT_EQ(open_error, NOT_A_REGULAR_FILE);
    expect_same_records(before, display_records());
}

}  // namespace
