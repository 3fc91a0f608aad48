// The file a drop names, from the addresses a file manager sends: the
// escapes as the very bytes of the name, this machine only, the first
// address only, the .plg rule on the whole decoded name.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/dropped_file.h"

namespace {

struct DropCase {
    const char* list;
    const char* path;  // nullptr: ignored
};

TEST(DroppedFile, DecodesTheFirstAddressAsTheFileManagerMeantIt) {
    const std::string latin1_name = std::string("/home/u/W") + '\xFC' + "rfel.plg";
    const DropCase cases[] = {
        {"file:///home/u/cube.plg\r\n", "/home/u/cube.plg"},
        {"file:///home/u/cube.plg", "/home/u/cube.plg"},
        {"file:///home/u/CUBE.PLG\n", "/home/u/CUBE.PLG"},
        // A byte that is not UTF-8 stays that byte; UTF-8 stays UTF-8.
        {"file:///home/u/W%FCrfel.plg\r\n", latin1_name.c_str()},
        {"file:///home/u/W%C3%BCrfel.plg\r\n", "/home/u/W\xC3\xBCrfel.plg"},
        {"file:///home/u/two%20words%25.plg\r\n", "/home/u/two words%.plg"},
        // This machine, named three ways.
        {"file://localhost/home/u/cube.plg\r\n", "/home/u/cube.plg"},
        {"file://LocalHost/home/u/cube.plg\r\n", "/home/u/cube.plg"},
        {"file://workstation/home/u/cube.plg\r\n", "/home/u/cube.plg"},
        {"file://WORKSTATION/home/u/cube.plg\r\n", "/home/u/cube.plg"},
        {"file:/home/u/cube.plg\r\n", "/home/u/cube.plg"},
        // Comments first, then the first file counts, whatever follows.
        {"# from the desktop\r\nfile:///a.plg\r\nfile:///b.plg\r\n", "/a.plg"},
        {"file:///a.txt\r\nfile:///b.plg\r\n", nullptr},
        // Another machine's file.
        {"file://elsewhere/home/u/cube.plg\r\n", nullptr},
        {"file://workstation.example/home/u/cube.plg\r\n", nullptr},
        {"file://workstatio/home/u/cube.plg\r\n", nullptr},
        {"http://localhost/cube.plg\r\n", nullptr},
        {"smb://server/share/cube.plg\r\n", nullptr},
        // The suffix rule holds for the name that opens, all of it.
        {"file:///home/u/notes%00.plg\r\n", nullptr},
        {"file:///home/u/notes.plg%00\r\n", nullptr},
        {"file:///home/u/notes.plg%2Etxt\r\n", nullptr},
        {"file:///home/u/notes%2Eplg\r\n", "/home/u/notes.plg"},
        {"file:///home/u/notes.plg?x\r\n", nullptr},
        {"file:///home/u/notes.plg#x\r\n", nullptr},
        {"file:///home/u/bad%G0.plg\r\n", nullptr},
        {"file:///home/u/cut%4\r\n", nullptr},
        {"file:///home/u/.plgx\r\n", nullptr},
        {"file:///plg\r\n", nullptr},
        {"file://\r\n", nullptr},
        {"", nullptr},
        {"# only a comment\r\n", nullptr},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.list);
        char path[64] = "stale";
        const std::string list = c.list;
        const bool taken = dropped_plg_path(list.data(), list.size(), "workstation", path, sizeof path);
        EXPECT_EQ(taken, c.path != nullptr);
        EXPECT_EQ(std::string(path), c.path != nullptr ? c.path : "");
    }
}

// Any local file, for the window to send to its kind's command: the same
// decoding and refusals, without the .plg rule.
TEST(DroppedFile, ALocalFileOfAnyNameDecodesTheSameWay) {
    const DropCase cases[] = {
        {"file:///home/u/tea%20pot.obj\r\n", "/home/u/tea pot.obj"},
        {"file://workstation/home/u/sky.PNG\r\n", "/home/u/sky.PNG"},
        {"file:///home/u/cube.plg\r\n", "/home/u/cube.plg"},
        {"file://elsewhere/home/u/tea.obj\r\n", nullptr},
        {"file:///home/u/tea%00.obj\r\n", nullptr},
        {"http://localhost/tea.obj\r\n", nullptr},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.list);
        char path[64] = "stale";
        const std::string list = c.list;
        EXPECT_EQ(dropped_local_path(list.data(), list.size(), "workstation", path, sizeof path), c.path != nullptr);
        EXPECT_EQ(std::string(path), c.path != nullptr ? c.path : "");
    }
}

// A NUL byte sent raw inside the list ends no name early either.
TEST(DroppedFile, ANulByteInTheListIsRefused) {
    const std::string list("file:///home/u/notes\0.plg\r\n", 27);
    char path[64];
    EXPECT_FALSE(dropped_plg_path(list.data(), list.size(), "workstation", path, sizeof path));
}

TEST(DroppedFile, ANameThatDoesNotFitIsRefusedWhole) {
    const std::string list = "file:///abcdef.plg";
    char path[11];
    EXPECT_FALSE(dropped_plg_path(list.data(), list.size(), "", path, sizeof path));
    EXPECT_STREQ(path, "");
    char fits[12];
    EXPECT_TRUE(dropped_plg_path(list.data(), list.size(), "", fits, sizeof fits));
    EXPECT_STREQ(fits, "/abcdef.plg");
}

TEST(DroppedFile, WithoutAHostNameOnlyLocalhostIsThisMachine) {
    for (const char* host : {"", static_cast<const char*>(nullptr)}) {
        EXPECT_TRUE(names_this_host("localhost", 9, host));
        EXPECT_TRUE(names_this_host("", 0, host));
        EXPECT_FALSE(names_this_host("elsewhere", 9, host));
    }
}

}  // namespace
