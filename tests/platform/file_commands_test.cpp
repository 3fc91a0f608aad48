// What a file handed to the viewer without its chooser opens as, and the
// line an edition without the converter shows.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/common/file_commands.h"
#include "platform/common/no_converter.h"
#include "resources/file_kinds.h"
#include "resources/resources.h"

namespace {

struct NamedFile {
    const char* path;
    int32_t dropped;  // 0: a drop ignores it
    int32_t named;
};

TEST(FileCommands, EachKindGoesToItsCommandAndANamedFileOfNoKindToFileOpen) {
    const NamedFile table[] = {
        {"knot.plg", CMD_OPEN, CMD_OPEN},
        {"/home/u/KNOT.PLG", CMD_OPEN, CMD_OPEN},
        {"models/teapot.obj", CMD_OPEN_MODEL, CMD_OPEN_MODEL},
        {"part.STL", CMD_OPEN_MODEL, CMD_OPEN_MODEL},
        {"scene.glb", CMD_OPEN_MODEL, CMD_OPEN_MODEL},
        {"robot.mesh.xml", CMD_OPEN_MODEL, CMD_OPEN_MODEL},
        {"env.map", CMD_OPEN_ENVIRONMENT, CMD_OPEN_ENVIRONMENT},
        {"sky.JPG", CMD_OPEN_ENVIRONMENT, CMD_OPEN_ENVIRONMENT},
        {"studio.png", CMD_OPEN_ENVIRONMENT, CMD_OPEN_ENVIRONMENT},
        {"notes.txt", 0, CMD_OPEN},
        {"settings.xml", 0, CMD_OPEN},  // an XML file is no model for that alone
        {".obj", 0, CMD_OPEN},          // a dot file, no name before the ending
        {"a.obj/readme", 0, CMD_OPEN},  // the ending of a folder counts for nothing
        {"plg", 0, CMD_OPEN},
        {"", 0, CMD_OPEN},
    };
    for (const NamedFile& row : table) {
        EXPECT_EQ(command_for_dropped_file(row.path), row.dropped) << row.path;
        EXPECT_EQ(command_for_named_file(row.path), row.named) << row.path;
    }
}

// The choosers' patterns list every ending whole, none cut off by a buffer.
TEST(FileKinds, TheChoosersOfferEveryEndingOfTheirKinds) {
    std::vector<std::string> items;
    std::istringstream list(model_chooser_pattern());
    for (std::string item; std::getline(list, item, ';');) items.push_back(item);
    ASSERT_EQ(items.size(), MODEL_ENDING_COUNT);
    for (size_t i = 0; i < MODEL_ENDING_COUNT; ++i) EXPECT_EQ(items[i], std::string("*.") + MODEL_ENDINGS[i]);
    EXPECT_STREQ(environment_chooser_pattern(), "*.map;*.png;*.jpg;*.jpeg");
}

TEST(NoConverter, TheLineSaysWhatToRunOnTheFileByItsName) {
    char message[300];
    EXPECT_EQ(write_no_converter_message(CONVERT_MODEL, "C:\\models\\teapot.obj", message, sizeof message),
              CONVERSION_UNAVAILABLE);
    const std::string model = message;
    EXPECT_NE(model.find("glint convert teapot.obj -o"), std::string::npos) << model;
    EXPECT_EQ(model.find("models"), std::string::npos) << model;
    EXPECT_EQ(model.find('\n'), std::string::npos) << model;
    write_no_converter_message(CONVERT_PICTURE, "/tmp/sky.png", message, sizeof message);
    EXPECT_NE(std::string(message).find("glint envmap pack sky.png"), std::string::npos) << message;
    char small[12];
    write_no_converter_message(CONVERT_MODEL, "teapot.obj", small, sizeof small);
    EXPECT_EQ(std::string(small).size(), sizeof small - 1);
}

// The command in the line runs as written, in cmd and in a POSIX shell: a
// name a shell would split or read is quoted.
TEST(NoConverter, TheCommandQuotesANameAShellWouldSplit) {
    struct Case {
        const char* input;
        const char* command;
    };
    for (const Case& c : {Case{"C:\\models\\my teapot.obj", "glint convert \"my teapot.obj\" -o"},
                          Case{"/tmp/a&b;c.obj", "glint convert \"a&b;c.obj\" -o"},
                          Case{"/tmp/plain-name_1.2.obj", "glint convert plain-name_1.2.obj -o"},
                          Case{"C:\\models\\-x.obj", "glint convert ./-x.obj -o"},
                          Case{"/tmp/-my part.obj", "glint convert \"./-my part.obj\" -o"}}) {
        char message[300];
        write_no_converter_message(CONVERT_MODEL, c.input, message, sizeof message);
        EXPECT_NE(std::string(message).find(c.command), std::string::npos) << message;
    }
    char message[300];
    write_no_converter_message(CONVERT_PICTURE, "D:\\sky at dusk.png", message, sizeof message);
    EXPECT_NE(std::string(message).find("glint envmap pack \"sky at dusk.png\" -o env.map"), std::string::npos)
        << message;
}

// What the page takes by its name: PLG objects, env.map files and
// pictures, in any case; a model is the page's own business, and anything
// else stays where it was dropped.
TEST(OpensWhenDropped, TakesPlgObjectsAndEnvironmentsInAnyCaseAndNothingElse) {
    struct Case {
        const char* name;
        bool opens;
    };
    const Case cases[] = {
        {"torus.plg", true},      {"TORUS.PLG", true},      {"/home/a b/x.Plg", true}, {"C:\\objects\\v.pLg", true},
        {"plg", false},           {"torus.plgx", false},    {"torus.pl", false},       {"torus_plg", false},
        {"torus.plg.txt", false}, {"objects.plg/x", false}, {"env.map", true},         {"", false},
        {"torus.obj", false},     {"sky.png", true},        {"SKY.JPEG", true},        {"map", false},
    };
    for (const Case& c : cases) EXPECT_EQ(opens_when_dropped(c.name), c.opens) << c.name;
    EXPECT_FALSE(opens_when_dropped(nullptr));
}

}  // namespace
