// The start-folder rule both desktop entries follow: a working folder with
// an env.map keeps it, else the viewer moves to its data folder when that
// has one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/common/start_folder.h"

namespace {

namespace fs = std::filesystem;

// What a folder holds under the name env.map.
enum class Holds { nothing, map, folder };

// Makes the folder, with any parents it lacks, and puts the asked-for env.map in it.
// Holds::nothing leaves it empty.
void make(const fs::path& folder, Holds holds) {
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // rule looks for it.
    if (holds == Holds::map) std::ofstream(folder / "env.map") << "map";
    if (holds == Holds::folder) fs::create_directory(folder / "env.map");
}

// The working folder belongs to the whole process and these cases change it, so the fixture notes
// it first and goes back afterwards. Everything a case creates lies under root_.
class StartFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        start_ = fs::current_path();
        // A writable array, because mkdtemp replaces the six X's in place with the name it made.
        char name[] = "/tmp/glint_start_folder_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
    }
    void TearDown() override {
        // Leave the temporary tree before deleting it; otherwise the process would stand in a
        // removed folder and the next SetUp could not read its working folder.
        fs::current_path(start_);
        // With an error_code, remove_all reports a failed cleanup there instead of throwing.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path start_, root_;
};

TEST_F(StartFolderTest, MovesOnlyFromAFolderWithoutAMapToADataFolderWithOne) {
    struct Case {
        const char* what;
        Holds working, data;
        // False passes "" as the data folder, even though the row's folder is made on disk.
        bool data_given;
        bool moves;
    };
    const Case cases[] = {
        {"a map here stays, whatever the data folder has", Holds::map, Holds::map, true, false},
        {"no map here, one in the data folder", Holds::nothing, Holds::map, true, true},
        {"a folder named env.map is no map", Holds::folder, Holds::map, true, true},
        {"nothing to move to", Holds::nothing, Holds::nothing, true, false},
        {"the data folder's env.map is a folder", Holds::nothing, Holds::folder, true, false},
        {"no data folder (a build tree)", Holds::nothing, Holds::map, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each row gets its own numbered pair, working0 with data0 and so on, so no env.map from
        // an earlier row is found. The number goes up only after both names are built.
        const fs::path working = root_ / ("working" + std::to_string(n));
        const fs::path data = root_ / ("data" + std::to_string(n++));
        make(working, c.working);
        make(data, c.data);
        // Set again for each row, since the row before may have moved the process.
        fs::current_path(working);
        EXPECT_EQ(move_to_data_folder_without_env_map(c.data_given ? data.c_str() : ""), c.moves) << c.what;
        // The return value alone could claim a move that never happened, so the working folder
        // itself is compared too.
        EXPECT_EQ(fs::current_path(), c.moves ? data : working) << c.what;
    }
}

TEST_F(StartFolderTest, AMissingDataFolderLeavesTheViewerWhereItIs) {
    fs::current_path(root_);
    // "gone" is never created. The viewer must end up where it was, not partway through a failed
    // move.
    EXPECT_FALSE(move_to_data_folder_without_env_map((root_ / "gone").c_str()));
    EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(StartFolderTest, ADataFolderEndingInASeparatorIsTheSameFolder) {
    make(root_ / "data", Holds::map);
    // The same folder with and without its trailing slash: joining env.map to either must find the
    // one file.
    EXPECT_TRUE(folder_has_env_map(((root_ / "data").string() + "/").c_str()));
    EXPECT_TRUE(folder_has_env_map((root_ / "data").c_str()));
}

TEST_F(StartFolderTest, AFileNamedRelativeToTheStartKeepsNamingItAfterAMove) {
    make(root_ / "started here", Holds::nothing);
    make(root_ / "data", Holds::map);
    struct Case {
        std::string given, after_move;
    };
    const fs::path started = root_ / "started here";
    // A relative name gains the folder it was typed in. An absolute one already means the same
    // file from anywhere, and an empty one names no file, so both stay as given.
    for (const Case& c :
         {Case{"knot.plg", (started / "knot.plg").string()}, Case{"sub/knot.plg", (started / "sub/knot.plg").string()},
          Case{"/elsewhere/knot.plg", "/elsewhere/knot.plg"}, Case{"", ""}}) {
        // Every round ends in the data folder, so the next has to go back before its name is
        // relative to the start again.
        fs::current_path(started);
        // The name is rewritten in place and grows, so the buffer needs room for the whole path
        // and not just for the text given.
        char argument[START_PATH_CAPACITY];
        std::snprintf(argument, sizeof argument, "%s", c.given.c_str());
        ASSERT_TRUE(move_to_data_folder_without_env_map((root_ / "data").c_str(), argument, sizeof argument))
            << c.given;
        EXPECT_EQ(std::string(argument), c.after_move) << c.given;
    }
}

TEST_F(StartFolderTest, AFileNamedWhereTheViewerStaysIsLeftAsGiven) {
    make(root_ / "here", Holds::map);
    make(root_ / "data", Holds::map);
    fs::current_path(root_ / "here");
    // Only 9 bytes, exactly the name and its terminator. No room to grow is needed where no move
    // takes place.
    char argument[] = "knot.plg";
    EXPECT_FALSE(move_to_data_folder_without_env_map((root_ / "data").c_str(), argument, sizeof argument));
    EXPECT_STREQ(argument, "knot.plg");
}

// Made whole, the name would not fit its buffer: rather than open some other
// file, the viewer stays where it was started with the name as given.
TEST_F(StartFolderTest, ANameThatWouldNotFitWholeKeepsTheViewerWhereItWasStarted) {
    make(root_ / "started", Holds::nothing);
    make(root_ / "data", Holds::map);
    fs::current_path(root_ / "started");
    // The temporary root alone is 30 characters, so the whole path can't fit in 16 bytes. The
    // folders are otherwise set up for a move, which leaves the size as the only reason to stay.
    char argument[16] = "knot.plg";
    EXPECT_FALSE(move_to_data_folder_without_env_map((root_ / "data").c_str(), argument, sizeof argument));
    EXPECT_STREQ(argument, "knot.plg");
    EXPECT_EQ(fs::current_path(), root_ / "started");
}

TEST(AbsolutePath, IsTheRootOrADriveOnEitherSystem) {
    // Both kinds of slash and a drive letter count on every system. "Z:a.plg" counts by its drive
    // alone, with no slash after the colon.
    for (const char* absolute : {"/a.plg", "\\a.plg", "\\\\server\\a.plg", "C:\\a.plg", "c:/a.plg", "Z:a.plg"})
        EXPECT_TRUE(is_absolute_path(absolute)) << absolute;
    // A drive must be a letter followed by a colon, so neither "1:a.plg" nor a lone "C" is one.
    for (const char* relative : {"a.plg", "./a.plg", "../a.plg", "1:a.plg", "", "C"})
        EXPECT_FALSE(is_absolute_path(relative)) << relative;
}

}  // namespace

namespace {

// A name typed in a shell becomes the whole path a file chooser would give.
TEST_F(StartFolderTest, AWholePathIsTheWorkingFolderAndTheNameAsRead) {
    // Only this folder is made. The objects, there and a/b folders in the names below don't exist,
    // so the paths are worked out from their text alone.
    fs::create_directories(root_ / "here");
    fs::current_path(root_ / "here");
    const std::string here = (root_ / "here").string();
    // Each ".." takes away the part before it, so a/b/../../c.plg comes down to c.plg in the
    // working folder, while at the root there is nothing left to take and /../x.plg is /x.plg. "."
    // and doubled slashes drop out.
    const std::pair<std::string, std::string> cases[] = {
        {"cube.plg", here + "/cube.plg"},
        {"objects/knot.plg", here + "/objects/knot.plg"},
        {"./objects//./knot.plg", here + "/objects/knot.plg"},
        {"../there/cube.plg", root_.string() + "/there/cube.plg"},
        {"a/b/../../c.plg", here + "/c.plg"},
        {"/abs//x/./y.plg", "/abs/x/y.plg"},
        {"/../x.plg", "/x.plg"},
        {"-x.plg", here + "/-x.plg"},
    };
    for (const auto& [name, whole] : cases) {
        char path[START_PATH_CAPACITY];
        std::snprintf(path, sizeof path, "%s", name.c_str());
        EXPECT_TRUE(make_whole_path(path, sizeof path)) << name;
        EXPECT_EQ(std::string(path), whole) << name;
    }
}

TEST_F(StartFolderTest, AWholePathThatDoesNotFitLeavesTheNameAlone) {
    fs::current_path(root_);
    // The name fits its 16 bytes, but the root's 30 characters, a slash, the name's 8 and the
    // terminator would need 40.
    char path[16] = "cube.plg";
    EXPECT_FALSE(make_whole_path(path, sizeof path));
    EXPECT_STREQ(path, "cube.plg");
}

}  // namespace
