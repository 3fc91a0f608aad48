// The start-folder rule both desktop entries follow: a working folder with
// an env.map keeps it, else the viewer moves to its data folder when that
// has one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/common/start_folder.h"

namespace {

namespace fs = std::filesystem;

// What a folder holds under the name env.map.
enum class Holds { nothing, map, folder };

void make(const fs::path& folder, Holds holds) {
    fs::create_directories(folder);
    if (holds == Holds::map) std::ofstream(folder / "env.map") << "map";
    if (holds == Holds::folder) fs::create_directory(folder / "env.map");
}

class StartFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        start_ = fs::current_path();
        char name[] = "/tmp/glint_start_folder_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
    }
    void TearDown() override {
        fs::current_path(start_);
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path start_, root_;
};

TEST_F(StartFolderTest, MovesOnlyFromAFolderWithoutAMapToADataFolderWithOne) {
    struct Case {
        const char* what;
        Holds working, data;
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
        const fs::path working = root_ / ("working" + std::to_string(n));
        const fs::path data = root_ / ("data" + std::to_string(n++));
        make(working, c.working);
        make(data, c.data);
        fs::current_path(working);
        EXPECT_EQ(move_to_data_folder_without_env_map(c.data_given ? data.string() : std::string()), c.moves) << c.what;
        EXPECT_EQ(fs::current_path(), c.moves ? data : working) << c.what;
    }
}

TEST_F(StartFolderTest, AMissingDataFolderLeavesTheViewerWhereItIs) {
    fs::current_path(root_);
    EXPECT_FALSE(move_to_data_folder_without_env_map((root_ / "gone").string()));
    EXPECT_EQ(fs::current_path(), root_);
}

TEST_F(StartFolderTest, ADataFolderEndingInASeparatorIsTheSameFolder) {
    make(root_ / "data", Holds::map);
    EXPECT_TRUE(folder_has_env_map((root_ / "data").string() + "/"));
    EXPECT_TRUE(folder_has_env_map((root_ / "data").string()));
}

}  // namespace
