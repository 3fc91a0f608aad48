// Home, the Keys box (F1 and Help / Keys...) and the one table of controls
// that the box, README, glintvale(1) and the Windows README.txt list.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/framing.h"
#include "resources/resources.h"
#include "tests/shell/shell_fixture.h"

namespace {

class HomeTest : public OpenCubeTest {};

// Wherever the eye was, Home puts it at the nearest distance that shows
// the whole cube with the margin, from the same side, and draws that frame.
TEST_F(HomeTest, FitsTheWholeObjectFromWhereTheEyeIs) {
    struct Start {
        int32_t yaw, pitch, distance;
    };
    for (const Start& start : {Start{0, 60, 375}, Start{40, 20, 3}, Start{-100, 130, 90000}, Start{7, -45, -500}}) {
        SCOPED_TRACE(std::to_string(start.yaw) + " " + std::to_string(start.pitch) + " " +
                     std::to_string(start.distance));
        g_view.yaw = start.yaw;
        g_view.pitch = start.pitch;
        g_view.distance = start.distance;
        g_view.step_zoom = 17;
        g_view.step_left_right = 5;
        const int frames = frames_since_setup();
        key(KEY_HOME);
        EXPECT_EQ(frames_since_setup(), frames + 1);
        EXPECT_EQ(g_view.yaw, start.yaw);
        EXPECT_EQ(g_view.pitch, start.pitch);
        EXPECT_EQ(g_view.step_zoom, 17);
        EXPECT_EQ(g_view.step_left_right, 5);
        const int32_t fitted = g_view.distance;
        EXPECT_TRUE(object_inside_frame(fitted));
        EXPECT_FALSE(object_inside_frame(fitted - 1));
        // The frame is the frame of that distance, and a second Home keeps it.
        const std::vector<uint8_t> framed = scripted_last_frame_indices();
        key(KEY_HOME);
        EXPECT_EQ(g_view.distance, fitted);
        EXPECT_EQ(scripted_last_frame_indices(), framed);
    }
}

// From the first view of the cube of extent 250 (its eye inside the
// cube's corners' reach) Home moves back; nothing else in the view moves.
TEST_F(HomeTest, MovesBackFromTheFirstViewOfALargeCube) {
    key(KEY_HOME);
    EXPECT_GT(g_view.distance, 375);
    EXPECT_EQ(g_view.step_zoom, 3);
}

using HomeBeforeOpenTest = ShellTest;

TEST_F(HomeBeforeOpenTest, ChangesNothingAndDrawsNothing) {
    key(KEY_HOME);
    EXPECT_EQ(g_view.distance, 0);
    EXPECT_EQ(scripted_present_count(), 0);
}

class KeysBoxTest : public OpenCubeTest {};

// The box lists every row of the table, one a line, in its order.
void expect_the_key_list(const ScriptedMessageBox& box) {
    EXPECT_EQ(box.caption, "Keys");
    EXPECT_EQ(box.kind, MESSAGE_BOX_OK);
    size_t at = 0;
    for (int32_t i = 0; i < KEY_HELP_ROW_COUNT; ++i) {
        const std::string line = std::string(KEY_HELP_ROWS[i].control) + ": " + KEY_HELP_ROWS[i].action;
        const size_t found = box.text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << box.text;
        EXPECT_TRUE(found == 0 || box.text[found - 1] == '\n') << line;
        at = found + line.size();
    }
    EXPECT_EQ(at, box.text.size()) << "nothing after the last row";
}

TEST_F(KeysBoxTest, F1ShowsTheListOverTheFrameOfTheViewAsItWas) {
    const ViewState before = g_view;
    key(KEY_F1);
    expect_same_view(before, g_view);
    EXPECT_EQ(frames_since_setup(), 1);
    ASSERT_EQ(scripted_message_boxes().size(), 1u);
    expect_the_key_list(scripted_message_boxes()[0]);
}

TEST_F(KeysBoxTest, HelpKeysShowsTheSameListAndDrawsNothing) {
    const ViewState before = g_view;
    EXPECT_EQ(command(CMD_KEYS), 0);
    expect_same_view(before, g_view);
    EXPECT_EQ(frames_since_setup(), 0);
    ASSERT_EQ(scripted_message_boxes().size(), 1u);
    expect_the_key_list(scripted_message_boxes()[0]);
}

TEST(KeysMenu, HelpListsKeysBeforeAbout) {
    const MenuTemplate* menu = find_menu_template("PlgMenu");
    ASSERT_NE(menu, nullptr);
    const MenuPopup& help = menu->popups[menu->popup_count - 1];
    EXPECT_STREQ(help.text, "&Help");
    ASSERT_EQ(help.item_count, 2);
    EXPECT_EQ(help.items[0].id, CMD_KEYS);
    EXPECT_STREQ(help.items[0].text, "&Keys...");
    EXPECT_EQ(help.items[1].id, CMD_ABOUT);
}

std::string read_source(const std::string& path) {
    std::ifstream in(std::string(GLINT_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string roff_escaped(std::string text) {
    for (size_t at = 0; (at = text.find('-', at)) != std::string::npos; at += 2) text.insert(at, "\\");
    return text;
}

// How each document writes a row: a row of README's table, a tagged
// paragraph of the manual page, a line of README.txt's two columns.
std::string readme_row(const KeyHelpRow& row) { return std::string("| ") + row.control + " | " + row.action + " |\n"; }
std::string manual_row(const KeyHelpRow& row) {
    return ".TP\n.B " + roff_escaped(row.control) + "\n" + roff_escaped(row.action) + ".\n";
}
std::string text_row(const KeyHelpRow& row) {
    size_t widest = 0;
    for (int32_t i = 0; i < KEY_HELP_ROW_COUNT; ++i)
        widest = std::max(widest, std::string(KEY_HELP_ROWS[i].control).size());
    std::string control = row.control;
    control.resize(widest, ' ');
    return "  " + control + "  " + row.action + "\n";
}

// Every document that lists the controls lists the box's rows, in its
// order, written as that document writes them.
TEST(KeysDocuments, ListTheRowsOfTheKeysBox) {
    struct Document {
        const char* path;
        std::string (*row)(const KeyHelpRow&);
    };
    for (const Document& document : {Document{"README.md", readme_row}, Document{"packaging/glintvale.1", manual_row},
                                     Document{"platform/win32/README.txt", text_row}}) {
        SCOPED_TRACE(document.path);
        const std::string text = read_source(document.path);
        ASSERT_FALSE(text.empty());
        size_t at = 0;
        for (int32_t i = 0; i < KEY_HELP_ROW_COUNT; ++i) {
            const std::string row = document.row(KEY_HELP_ROWS[i]);
            const size_t found = text.find(row, at);
            EXPECT_NE(found, std::string::npos) << "missing or out of order:\n" << row;
            if (found != std::string::npos) at = found + row.size();
        }
    }
}

}  // namespace
