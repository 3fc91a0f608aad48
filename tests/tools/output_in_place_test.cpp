// The output writer's rule for an empty file: written in place, so a
// thumbnailer that created the file and holds it open reads the picture
// through its own descriptor; cut back to empty when the write is given
// up. Every other existing file is still replaced whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/tools/glint_child.h"
#include "tests/tools/tool_support.h"
#include "tools/glint/files/output_file.h"

namespace {

namespace fs = std::filesystem;
using tool_support::read_file;
using tool_support::scratch_folder;
using tool_support::write_file;

// What a reader holding `descriptor` open since before the write sees.
std::string read_through(int descriptor) {
    std::string bytes;
    char buffer[256];
    lseek(descriptor, 0, SEEK_SET);
    for (ssize_t got; (got = read(descriptor, buffer, sizeof buffer)) > 0;) bytes.append(buffer, got);
    return bytes;
}

ino_t inode_of(const fs::path& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

bool write_through_writer(const fs::path& path, const std::string& bytes, bool commit) {
    OutputFile out;
    std::string error;
    if (!open_output(&out, path.c_str(), {}, &error)) return false;
    std::fputs(bytes.c_str(), out.stream);
    std::fflush(out.stream);
    if (!commit) return true;  // the destructor gives the write up
    return commit_output(&out, &error);
}

TEST(OutputInPlace, AnEmptyFileHeldOpenIsWrittenIntoItself) {
    const fs::path path = scratch_folder("in_place") / "thumbnail.png";
    write_file(path, "");
    const ino_t before = inode_of(path);
    const int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(write_through_writer(path, "picture", true));
    EXPECT_EQ(read_through(held), "picture");
    EXPECT_EQ(inode_of(path), before);
    close(held);
}

TEST(OutputInPlace, AGivenUpWriteLeavesTheFileEmpty) {
    const fs::path path = scratch_folder("in_place_given_up") / "thumbnail.png";
    write_file(path, "");
    const int held = open(path.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(write_through_writer(path, "half a picture", false));
    EXPECT_EQ(read_through(held), "");
    EXPECT_EQ(fs::file_size(path), 0u);
    close(held);
}

// A file with content, or an empty one with a second name, is replaced
// whole: the old bytes (or the other name) stay until the new file is
// complete, and a reader of the old file keeps reading the old file.
TEST(OutputInPlace, OtherFilesAreStillReplacedWhole) {
    const fs::path folder = scratch_folder("in_place_others");
    const fs::path full = folder / "full.png";
    write_file(full, "old");
    const int held = open(full.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(write_through_writer(full, "new", true));
    EXPECT_EQ(read_through(held), "old");
    EXPECT_EQ(read_file(full), "new");
    close(held);

    const fs::path linked = folder / "linked.png", other = folder / "other-name.png";
    write_file(linked, "");
    fs::create_hard_link(linked, other);
    ASSERT_TRUE(write_through_writer(linked, "new", true));
    EXPECT_EQ(read_file(linked), "new");
    EXPECT_EQ(read_file(other), "");
}

// A signal in the middle of the write is a failure like any other: the
// empty file is empty again, not half a picture for the thumbnailer.
TEST(OutputInPlace, ASignalDuringTheWriteLeavesTheFileEmpty) {
    const fs::path folder = tool_support::folder_with_cube("in_place_signal");
    const fs::path gif = folder / "spin.gif";
    write_file(gif, "");
    const glint_child::Child child = glint_child::start_glint(
        folder, {"turntable", tool_support::sample_object("torus15k.plg"), "--frames", "3600", "spin.gif"});
    for (int i = 0; i < 2000 && fs::file_size(gif) == 0; ++i) usleep(5000);
    ASSERT_GT(fs::file_size(gif), 0u) << "frames are written into the file itself";
    kill(child.pid, SIGTERM);
    EXPECT_EQ(glint_child::wait_for(folder, child).status, -SIGTERM);
    EXPECT_EQ(fs::file_size(gif), 0u);
}

// Two writers of one empty file, the second started while the first is
// still writing (two glint commands pointed at the same empty output): the
// file ends as one writer's whole output, never the one written into the
// other, and a second writer that gives up never empties what the first
// finished.
TEST(OutputInPlace, ASecondWriterNeverWritesIntoNorEmptiesTheFirstOnesFile) {
    const fs::path folder = scratch_folder("in_place_two_writers");
    struct Case {
        const char* name;
        bool second_commits;
    };
    for (const Case& c : {Case{"both_commit.png", true}, Case{"second_gives_up.png", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / c.name;
        write_file(path, "");
        OutputFile first, second;
        std::string error;
        // Both find the file empty before either has written a byte.
        ASSERT_TRUE(open_output(&first, path.c_str(), {}, &error)) << error;
        ASSERT_TRUE(open_output(&second, path.c_str(), {}, &error)) << error;
        std::fputs("FIRST-PICTURE", first.stream);
        std::fflush(first.stream);
        std::fputs("second", second.stream);
        std::fflush(second.stream);
        ASSERT_TRUE(commit_output(&first, &error)) << error;
        if (c.second_commits) {
            ASSERT_TRUE(commit_output(&second, &error)) << error;
            EXPECT_EQ(read_file(path), "second");
        } else {
            discard_output(&second);
            EXPECT_EQ(read_file(path), "FIRST-PICTURE");
        }
    }
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().rfind(".glint-", 0), std::string::npos) << entry.path();
}

}  // namespace
