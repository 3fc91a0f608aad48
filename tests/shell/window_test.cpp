// Start-up, the display check, paints before the first open, the default
// handling and the ends of the program.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "display/display_surface.h"
#include "resources/resources.h"
#include "shell/main_window.h"
#include "shell/program.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/zero_view.h"

namespace {

constexpr const char* PALETTE_REFUSAL =
    "Since this program uses the WinG library, it will only run correctly in modes with 256 or more colors.";

using EntryTest = ShellEnvironment;

TEST_F(EntryTest, RegistersTheClassOpensTheWindowAndEndsWithCodeZeroOnExit) {
    // Posted before the entry call because that call runs the message loop and returns only after
    // the quit; the waiting command is what ends it.
    scripted_post_message(MSG_COMMAND, CMD_EXIT, 0);
    EXPECT_EQ(glintvale_entry(scripted_instance(), nullptr, "--ignored arguments", 1), 0);
    EXPECT_EQ(scripted_registered_class_name(), "PlgWndClass");
    EXPECT_EQ(scripted_registered_menu_name(), "PlgMenu");
    EXPECT_EQ(scripted_registered_class().procedure, &main_window_procedure);
    EXPECT_EQ(scripted_registered_class().instance, scripted_instance());
    EXPECT_EQ(instance_handle, scripted_instance());
    EXPECT_EQ(scripted_window_title(), "Glintvale");
    EXPECT_EQ(scripted_client_width(), 600);
    EXPECT_EQ(scripted_client_height(), 400);
    EXPECT_TRUE(scripted_window_destroyed());
    EXPECT_TRUE(scripted_message_boxes().empty());
}

TEST_F(EntryTest, ClosingFromTheSystemMenuAlsoEndsWithCodeZero) {
    scripted_post_message(MSG_CLOSE, 0, 0);
    // The command line may be null as well as the previous instance.
    EXPECT_EQ(glintvale_entry(scripted_instance(), nullptr, nullptr, 1), 0);
    EXPECT_TRUE(scripted_window_destroyed());
}

TEST_F(EntryTest, KeysAndDragsBeforeTheExitChangeNothingVisible) {
    scripted_post_message(MSG_KEY_DOWN, KEY_RIGHT, 0);
    scripted_post_message(MSG_BUTTON_DOWN, 0, pack_point(10, 10));
    scripted_post_message(MSG_BUTTON_UP, 0, pack_point(13, 10));
    // Posted last, so the key and the drag are handled before the exit ends the loop.
    scripted_post_message(MSG_COMMAND, CMD_EXIT, 0);
    EXPECT_EQ(glintvale_entry(scripted_instance(), nullptr, nullptr, 1), 0);
    EXPECT_EQ(scripted_present_count(), 0);
}

TEST_F(EntryTest, WithAPreviousInstanceTheClassIsNotRegisteredAndEntryReturnsZeroSilently) {
    // Only the address is used, as a handle that is not null.
    static int other_instance;
    EXPECT_EQ(glintvale_entry(scripted_instance(), reinterpret_cast<InstanceHandle>(&other_instance), nullptr, 1), 0);
    EXPECT_EQ(scripted_registered_class_name(), "");
    // No exit was posted in this test: with a previous instance the entry has to return before it
    // registers the class, creates a window or waits for messages.
    EXPECT_EQ(scripted_main_window(), nullptr);
    EXPECT_TRUE(scripted_message_boxes().empty());
}

struct PaletteCase {
    int32_t size;
    bool refused;
};

class DisplayCheckTest : public ShellEnvironment, public ::testing::WithParamInterface<PaletteCase> {};

// The cases 15 and 17 on either side of 16, and even 0 and 2, are accepted, so the check must be
// an equality and not a lower limit.
TEST_P(DisplayCheckTest, OnlyASixteenEntryPaletteIsRefused) {
    const PaletteCase c = GetParam();
    scripted_set_display_palette_size(c.size);
    ASSERT_NE(register_main_class(scripted_instance()), 0);
    // Both calls of the check go through exit_status_of: a refusal arrives as a ScriptedExit, an
    // accepted palette as an empty status.
    const std::optional<int> status = exit_status_of([] { open_main_window(scripted_instance(), 1); });
    if (!c.refused) {
        EXPECT_FALSE(status.has_value());
        EXPECT_TRUE(scripted_window_shown());
        EXPECT_TRUE(scripted_message_boxes().empty());
        return;
    }
    ASSERT_TRUE(status.has_value());
    // A refused display ends with status 0, unlike a failed open, which ends with 1.
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(scripted_window_shown());
    ASSERT_EQ(scripted_message_boxes().size(), 1u);
    const ScriptedMessageBox& box = scripted_message_boxes()[0];
    EXPECT_EQ(box.text, PALETTE_REFUSAL);
    // This caption has no exclamation mark, while the box of a failed open says "Fatal Error!";
    // the two must not be merged.
    EXPECT_EQ(box.caption, "Fatal Error");
    EXPECT_EQ(box.kind, MESSAGE_BOX_STOP);
}

INSTANTIATE_TEST_SUITE_P(PaletteSizes, DisplayCheckTest,
                         ::testing::Values(PaletteCase{16, true}, PaletteCase{0, false}, PaletteCase{256, false},
                                           PaletteCase{2, false}, PaletteCase{15, false}, PaletteCase{17, false},
                                           PaletteCase{65536, false}));

TEST_F(EntryTest, AMissingEnvMapEndsTheStartWithStatusOne) {
    const std::string empty_folder = work_folder_ + "/no_env_map";
    std::filesystem::create_directories(empty_folder);
    // The statement runs in a child process, because this failure really exits and is not turned
    // into a ScriptedExit. The change of working folder therefore does not reach the other tests.
    // Status 99 differs from the expected 1, so a start that succeeds is reported as a failure.
    EXPECT_EXIT(
        {
            std::filesystem::current_path(empty_folder);
            register_main_class(scripted_instance());
            open_main_window(scripted_instance(), 1);
            std::exit(99);  // reached only when the start did not fail
        },
        ::testing::ExitedWithCode(1), "");
}

class WindowTest : public ShellTest {};

TEST_F(WindowTest, BeforeTheFirstOpenNothingIsDrawnAndTheFrameBufferIsUntouched) {
    // Neighbouring pixels differ (3, 10, 17 and so on, wrapping from 255 at pixel 36 to 6 at pixel
    // 37), so a clear or a draw over even part of the buffer shows up below.
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) g_frame_buffer.pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    const int paints_before = scripted_paint_count();
    send(MSG_PAINT);
    key(KEY_RIGHT);
    key(KEY_SPACE);
    key(KEY_W);
    key(65);
    press(300, 200);
    move(303, 197);
    release(310, 190);
    send(MSG_PAINT);
    EXPECT_EQ(scripted_present_count(), 0);
    // Both paint messages are served even though nothing is presented; the keys and the drag
    // between them ask for no further paint.
    EXPECT_EQ(scripted_paint_count(), paints_before + 2);
    for (int32_t i = 0; i < FRAME_PIXELS; ++i) {
        ASSERT_EQ(g_frame_buffer.pixels[i], static_cast<uint8_t>(i * 7 + 3)) << "pixel " << i;
    }
}

// The zoom and angle steps are zero too until the first open fills them in.
TEST_F(WindowTest, TheViewIsAllZeroAfterStartUp) { test_support::expect_view_all_zero(g_view); }

TEST_F(WindowTest, UnknownCommandsAndMessagesGetTheDefaultHandling) {
    EXPECT_EQ(command(105), 0);
    // Cut to its low 16 bits this id would be 101, the open command, and a chooser would appear;
    // the check on chooser calls below would catch that.
    EXPECT_EQ(command(101 + 0x10000), 0);  // the whole wparam is the id
    EXPECT_EQ(send(0x7777, 1, 2), 0);
    const auto& handled = scripted_default_handled();
    // Exactly three entries: each message reaches the default handling once, with its wparam
    // unchanged.
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[0], std::make_pair(uint32_t{MSG_COMMAND}, uintptr_t{105}));
    EXPECT_EQ(handled[1], std::make_pair(uint32_t{MSG_COMMAND}, uintptr_t{101 + 0x10000}));
    EXPECT_EQ(handled[2], std::make_pair(uint32_t{0x7777}, uintptr_t{1}));
    EXPECT_TRUE(scripted_chooser_calls().empty());
    EXPECT_EQ(scripted_present_count(), 0);
}

// The exit command only posts the close. The window goes when the queue is dispatched, and its
// destruction leads to the quit, so the test looks at the state on both sides of the dispatch.
TEST_F(WindowTest, ExitPostsACloseThatDestroysTheWindowAndQuitsWithZero) {
    EXPECT_EQ(command(CMD_EXIT), 0);
    EXPECT_EQ(scripted_close_posts(), 1);
    EXPECT_FALSE(scripted_window_destroyed());  // posted, not yet handled
    scripted_dispatch_posted();
    EXPECT_TRUE(scripted_window_destroyed());
    EXPECT_TRUE(scripted_quit_posted());
    EXPECT_EQ(scripted_quit_code(), 0);
}

class AboutBoxTest : public ShellTest, public ::testing::WithParamInterface<DialogButton> {};

TEST_P(AboutBoxTest, ClosesWithEveryWayOutAndChangesNothing) {
    const ViewState before = g_view;
    // Queued first, because the command does not return until the dialog has closed.
    scripted_queue_dialog_button(GetParam());
    EXPECT_EQ(command(CMD_ABOUT), 0);
    ASSERT_EQ(scripted_dialogs().size(), 1u);
    const ScriptedDialog& dialog = scripted_dialogs()[0];
    EXPECT_EQ(dialog.template_name, "AboutBox");
    EXPECT_EQ(dialog.owner, ScriptedOwner::main_window);
    EXPECT_EQ(dialog.result, 1);
    // Each of the five ways out must end the dialog through a single command with the same result
    // of 1, so cancel and escape cannot be told from ok.
    EXPECT_EQ(dialog.commands, 1);
    // Zero shows that the dialog really used the queued button.
    EXPECT_EQ(scripted_pending_dialog_actions(), 0u);
    expect_same_view(before, g_view);
    EXPECT_EQ(scripted_present_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, AboutBoxTest,
                         ::testing::Values(DialogButton::ok, DialogButton::enter, DialogButton::cancel,
                                           DialogButton::escape, DialogButton::close_box));

TEST(Resources, TheTemplatesTheShellAsksForExist) {
    ASSERT_NE(find_menu_template("PlgMenu"), nullptr);
    const DialogTemplate* input = find_dialog_template("IntInput");
    // Must stop the test on null, as the loop below reads through the pointer.
    ASSERT_NE(input, nullptr);
    bool has_prompt = false, has_number = false;
    for (int32_t i = 0; i < input->control_count; ++i) {
        // Each flag stays set once its control is found, so the order of the controls in the
        // template does not matter.
        has_prompt |= input->controls[i].id == ID_PROMPT;
        has_number |= input->controls[i].id == ID_NUMBER_EDIT;
    }
    EXPECT_TRUE(has_prompt);
    EXPECT_TRUE(has_number);
    EXPECT_NE(find_dialog_template("AboutBox"), nullptr);
}

}  // namespace
