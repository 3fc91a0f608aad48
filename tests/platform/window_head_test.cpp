// The head every backend's window record starts with, and what is done with
// it once for all of them: delivery with its guard, the end of a dialog, the
// open through a menu command, and the file kept to open after start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/pending_open.h"
#include "platform/common/window_head.h"
#include "resources/resources.h"

namespace {

// Runs the shared window functions against a procedure that records what reaches it. deliver,
// deliver_destroy and open_through_command lead to recording_procedure, which adds each message to
// g_delivered and, for CMD_OPEN, asks the chooser for a file and keeps the answer in g_chosen. The
// fixture clears these globals and the path waiting for a chooser before each of its tests. The
// end of a dialog and the file kept for after start-up do not involve the procedure; their results
// are read from the window record and from the take call.
struct Delivered {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};
std::vector<Delivered> g_delivered;
// What the chooser answered inside the open command, when it was asked.
std::vector<std::string> g_chosen;
// When false, the procedure takes CMD_OPEN without calling the chooser, so nothing uses up the
// waiting path.
bool g_open_asks_for_a_file = true;

intptr_t recording_procedure(WindowHandle, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    g_delivered.push_back({message, wparam, lparam});
    if (message == MSG_COMMAND && wparam == CMD_OPEN && g_open_asks_for_a_file) {
        // Room for 63 characters and the terminator. A chooser that answers false is recorded as
        // "(failed)", which keeps it apart from one that succeeds with an empty name.
        char path[64] = "";
        g_chosen.push_back(
            platform_choose_open_file(nullptr, "PLG files", "*.plg", "objects", path, sizeof path) ? path : "(failed)");
    }
    // Not zero, so that the procedure's answer differs from the 0 that deliver gives when there is
    // nothing to deliver to.
    return 7;
}

// A backend's own record behind the head, as each backend makes one.
struct TestWindow : PlatformWindow {
    int own_data = 0;
};

class WindowHeadTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_delivered.clear();
        g_chosen.clear();
        g_open_asks_for_a_file = true;
        clear_pending_open();
        window.procedure = recording_procedure;
    }
    void TearDown() override {
        clear_pending_open();
        // Called for its side effect: taking the file also forgets it, so none is left over for a
        // later test.
        take_file_to_open_after_start();
    }
    // GoogleTest builds a new fixture for each test, so a window destroyed in one test is whole
    // again in the next.
    TestWindow window;
};

TEST_F(WindowHeadTest, DeliversToTheProcedureAndAnswersWithItsResult) {
    EXPECT_EQ(deliver(&window, MSG_KEY_DOWN, KEY_W, 42), 7);
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].message, static_cast<uint32_t>(MSG_KEY_DOWN));
    EXPECT_EQ(g_delivered[0].wparam, static_cast<uintptr_t>(KEY_W));
    EXPECT_EQ(g_delivered[0].lparam, 42);
}

TEST_F(WindowHeadTest, DeliversNothingToNoWindowOrOneWithoutAProcedure) {
    EXPECT_EQ(deliver(nullptr, MSG_PAINT, 0, 0), 0);
    TestWindow bare;
    EXPECT_EQ(deliver(&bare, MSG_PAINT, 0, 0), 0);
    EXPECT_TRUE(g_delivered.empty());
}

TEST_F(WindowHeadTest, DestroyIsDeliveredOnceAndNothingReachesTheWindowAfter) {
    EXPECT_TRUE(deliver_destroy(&window));
    EXPECT_TRUE(window.destroyed);
    EXPECT_FALSE(deliver_destroy(&window));
    EXPECT_EQ(deliver(&window, MSG_PAINT, 0, 0), 0);
    // One message in all: neither the second destroy nor the paint after it reached the procedure.
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].message, static_cast<uint32_t>(MSG_DESTROY));
    EXPECT_FALSE(deliver_destroy(nullptr));
}

TEST_F(WindowHeadTest, EndingADialogKeepsItsResultAndLeavesOtherWindowsAlone) {
    TestWindow dialog;
    dialog.is_dialog = true;
    platform_end_dialog(&dialog, 5);
    EXPECT_TRUE(dialog.ended);
    EXPECT_EQ(dialog.result, 5);

    // The fixture's window is not marked as a dialog, so the 5 is dropped and its result stays 0.
    platform_end_dialog(&window, 5);
    EXPECT_FALSE(window.ended);
    EXPECT_EQ(window.result, 0);
    platform_end_dialog(nullptr, 5);
}

TEST_F(WindowHeadTest, AnOpenThroughTheCommandIsAnsweredByTheChooserWithThePath) {
    open_through_command(&window, "objects/knot.plg", CMD_OPEN);
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].message, static_cast<uint32_t>(MSG_COMMAND));
    EXPECT_EQ(g_delivered[0].wparam, static_cast<uintptr_t>(CMD_OPEN));
    EXPECT_EQ(g_chosen, std::vector<std::string>{"objects/knot.plg"});
    EXPECT_FALSE(has_pending_open());
}

TEST_F(WindowHeadTest, AnOpenGoesToTheCommandItIsGivenWithThePathWaitingForItsChooser) {
    // The recording procedure asks the chooser only for CMD_OPEN, so this path is never fetched;
    // that none is pending afterwards shows it was dropped once the command returned.
    open_through_command(&window, "models/teapot.obj", CMD_OPEN_MODEL);
    ASSERT_EQ(g_delivered.size(), 1u);
    EXPECT_EQ(g_delivered[0].wparam, static_cast<uintptr_t>(CMD_OPEN_MODEL));
    EXPECT_FALSE(has_pending_open());
}

TEST_F(WindowHeadTest, ACommandThatAsksForNoFileLeavesNoneWaitingForTheNextChooser) {
    g_open_asks_for_a_file = false;
    open_through_command(&window, "objects/knot.plg", CMD_OPEN);
    EXPECT_TRUE(g_chosen.empty());
    EXPECT_FALSE(has_pending_open());
}

TEST_F(WindowHeadTest, APathTheCommandCannotHoldIsAnsweredAsNoNameNeverShortened) {
    // With ".plg" the path has 104 characters, too many for the procedure's 64 bytes. The chooser
    // still answers true, but with an empty name, since a shortened path could name another file.
    const std::string long_path(100, 'a');
    open_through_command(&window, (long_path + ".plg").c_str(), CMD_OPEN);
    EXPECT_EQ(g_chosen, std::vector<std::string>{""});
    EXPECT_FALSE(has_pending_open());
}

TEST(OpenAfterStart, KeepsTheFileForOneStartAndNothingForAnEmptyName) {
    open_after_start("objects/knot.plg");
    EXPECT_STREQ(take_file_to_open_after_start(), "objects/knot.plg");
    EXPECT_EQ(take_file_to_open_after_start(), nullptr);

    open_after_start("");
    EXPECT_EQ(take_file_to_open_after_start(), nullptr);
    open_after_start("a.plg");
    // A null name also forgets the file kept just before it, so a.plg does not come back.
    open_after_start(nullptr);
    EXPECT_EQ(take_file_to_open_after_start(), nullptr);
}

}  // namespace
