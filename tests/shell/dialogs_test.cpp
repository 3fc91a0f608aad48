// The Options commands and the step dialog.
#include <string>

#include "resources/resources.h"
#include "tests/shell/shell_fixture.h"

namespace {

constexpr const char* REENTER = "Please re-enter ...";

// cube250.plg open: steps 2, 2 and 3.
class StepDialogTest : public ShellTest {
protected:
    // The base SetUp comes first, so the object is opened in a fresh shell. The open draws a frame
    // itself, which is why the count is taken after it: a later difference from frames_before_
    // then comes from the command under test.
    void SetUp() override {
        ShellTest::SetUp();
        open_object(fixture_path("cube250.plg"));
        frames_before_ = scripted_present_count();
    }
    int frames_before_ = 0;
};

// One text typed into the number field. For a refused text the value is not looked at, and the
// step has to stay at the 2 the open gave it.
struct TextCase {
    std::string text;
    bool accepted;
    int32_t value;  // when accepted
};

class StepTextTest : public StepDialogTest, public ::testing::WithParamInterface<TextCase> {};

// The answers are queued before the command, because the dialog opens and closes inside the
// command call and leaves no moment to type in between.
TEST_P(StepTextTest, OkEitherStoresTheNumberOrAsksAgain) {
    const TextCase c = GetParam();
    scripted_queue_input(c.text, DialogButton::ok);
    // A refused OK leaves the dialog open, so it needs a second button to end it. With an accepted
    // text this extra cancel would stay in the queue and fail the pending check below.
    if (!c.accepted) scripted_queue_dialog_button(DialogButton::cancel);
    command(CMD_STEP_LEFT_RIGHT);

    ASSERT_EQ(scripted_dialogs().size(), 1u);
    const ScriptedDialog& dialog = scripted_dialogs()[0];
    // Nothing may be left over: a queued action still pending would mean the dialog closed earlier
    // than the case expects.
    EXPECT_EQ(scripted_pending_dialog_actions(), 0u);
    if (c.accepted) {
        EXPECT_EQ(g_view.step_left_right, c.value);
        EXPECT_EQ(dialog.result, 1);
        // Counts the button commands the dialog received: the OK alone here, the refused OK plus
        // the cancel in the other branch.
        EXPECT_EQ(dialog.commands, 1);
        EXPECT_TRUE(scripted_message_boxes().empty());
    } else {
        EXPECT_EQ(g_view.step_left_right, 2);
        EXPECT_EQ(dialog.commands, 2) << "the dialog stays open after a refused OK";
        EXPECT_EQ(dialog.result, 0);
        ASSERT_EQ(scripted_message_boxes().size(), 1u);
        const ScriptedMessageBox& box = scripted_message_boxes()[0];
        EXPECT_EQ(box.text, REENTER);
        EXPECT_EQ(box.caption, "Error in input");
        EXPECT_EQ(box.kind, MESSAGE_BOX_OK);
        EXPECT_EQ(box.owner, ScriptedOwner::dialog);
        EXPECT_EQ(box.owner_template, "IntInput");
    }
    // The other two steps keep the values of the open, so a number stored in the wrong field shows
    // up here.
    EXPECT_EQ(g_view.step_up_down, 2);
    EXPECT_EQ(g_view.step_zoom, 3);
    EXPECT_EQ(scripted_present_count(), frames_before_) << "a command draws no frame";
}

// Leading blanks and a sign are taken and reading stops at the first character that is no digit,
// so "12abc" gives 12 and a tab before "9 5" gives 9. A text without digits, a value of zero and a
// number outside 32 bits are refused; 2147483648 is one too many and must not wrap to a negative
// step. With 77 zeros the 5 is character 78 and still counts, with 78 zeros it is character 79 and
// the value read is 0.
INSTANTIATE_TEST_SUITE_P(Texts, StepTextTest,
                         ::testing::Values(TextCase{"0", false, 0}, TextCase{"abc", false, 0}, TextCase{"", false, 0},
                                           TextCase{"-0", false, 0}, TextCase{"+", false, 0}, TextCase{"-3", true, -3},
                                           TextCase{"12abc", true, 12}, TextCase{"  +7", true, 7},
                                           TextCase{"\t9 5", true, 9}, TextCase{"2147483647", true, INT32_MAX},
                                           TextCase{"-2147483648", true, INT32_MIN}, TextCase{"2147483648", false, 0},
                                           TextCase{"-2147483649", false, 0},
                                           TextCase{"99999999999999999999999", false, 0},
                                           TextCase{"0000000000000000000000000000042", true, 42},
                                           // only 78 characters are read: the 5 after 78 zeros is never seen
                                           TextCase{std::string(78, '0') + "5", false, 0},
                                           TextCase{std::string(77, '0') + "5", true, 5}));

// Two inputs are queued but one dialog is recorded: the 0 brings up the message box and the 5 goes
// into the same dialog. The second input also shows that Enter stores the number as OK does.
TEST_F(StepDialogTest, ARefusedTextCanBeCorrectedInTheSameDialog) {
    scripted_queue_input("0", DialogButton::ok);
    scripted_queue_input("5", DialogButton::enter);
    command(CMD_STEP_LEFT_RIGHT);
    EXPECT_EQ(g_view.step_left_right, 5);
    ASSERT_EQ(scripted_dialogs().size(), 1u);
    EXPECT_EQ(scripted_dialogs()[0].result, 1);
    EXPECT_EQ(scripted_message_boxes().size(), 1u);
}

class StepCancelTest : public StepDialogTest, public ::testing::WithParamInterface<DialogButton> {};

// 17 would be a valid step, so the way of leaving is the one thing that can keep it out of the
// view. No message box may appear either, since a text that is thrown away is not checked.
TEST_P(StepCancelTest, LeavingWithoutOkKeepsTheOldValue) {
    scripted_queue_input("17", GetParam());
    command(CMD_STEP_LEFT_RIGHT);
    EXPECT_EQ(g_view.step_left_right, 2);
    ASSERT_EQ(scripted_dialogs().size(), 1u);
    EXPECT_EQ(scripted_dialogs()[0].result, 0);
    EXPECT_TRUE(scripted_message_boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(WaysOut, StepCancelTest,
                         ::testing::Values(DialogButton::cancel, DialogButton::escape, DialogButton::close_box));

// The pointer to member lets one test body serve the three commands: it names the step that the
// command has to change.
struct CommandCase {
    uintptr_t id;
    const char* prompt;
    int32_t ViewState::*field;
    const char* shown;  // the field's value as the dialog opens
};

class StepCommandTest : public StepDialogTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(StepCommandTest, EachCommandEditsItsOwnFieldWithItsPrompt) {
    const CommandCase c = GetParam();
    // The whole view is copied before the command. The copy then gets the 9 in the one expected
    // field and is compared in full, so a change to a neighbouring field fails too.
    const ViewState before = g_view;
    scripted_queue_input("9", DialogButton::ok);
    EXPECT_EQ(command(c.id), 0);
    ASSERT_EQ(scripted_dialogs().size(), 1u);
    const ScriptedDialog& dialog = scripted_dialogs()[0];
    EXPECT_EQ(dialog.template_name, "IntInput");
    EXPECT_EQ(dialog.owner, ScriptedOwner::main_window);
    // These are the texts as the dialog opened, before the queued 9 replaced the number.
    EXPECT_EQ(dialog.texts_after_init.at(ID_PROMPT), c.prompt);
    EXPECT_EQ(dialog.texts_after_init.at(ID_NUMBER_EDIT), c.shown);
    ViewState expected = before;
    expected.*c.field = 9;
    expect_same_view(expected, g_view);
}

INSTANTIATE_TEST_SUITE_P(
    Options, StepCommandTest,
    ::testing::Values(CommandCase{CMD_STEP_LEFT_RIGHT, "New Left/Right Step value :", &ViewState::step_left_right, "2"},
                      CommandCase{CMD_STEP_UP_DOWN, "New Up/Down Step value :", &ViewState::step_up_down, "2"},
                      CommandCase{CMD_STEP_ZOOM, "New Zoom In/Out Step value :", &ViewState::step_zoom, "3"}));

// The step is written straight into the view, because this case is about showing a number and not
// about reading one.
TEST_F(StepDialogTest, TheDialogShowsNegativeStepsAsTyped) {
    g_view.step_zoom = -12;
    scripted_queue_dialog_button(DialogButton::cancel);
    command(CMD_STEP_ZOOM);
    EXPECT_EQ(scripted_dialogs()[0].texts_after_init.at(ID_NUMBER_EDIT), "-12");
}

// The new steps are used by the next key without another open. Right adds 10 to yaw 0; Down adds
// -3 to pitch 60 and gives 57, so a negative step reverses the key; Space takes 100 from distance
// 375 and gives 275.
TEST_F(StepDialogTest, ANewStepActsOnTheNextKey) {
    scripted_queue_input("10", DialogButton::ok);
    command(CMD_STEP_LEFT_RIGHT);
    key(KEY_RIGHT);
    EXPECT_EQ(g_view.yaw, 10);
    scripted_queue_input("-3", DialogButton::ok);
    command(CMD_STEP_UP_DOWN);
    key(KEY_DOWN);
    EXPECT_EQ(g_view.pitch, 57);
    scripted_queue_input("100", DialogButton::ok);
    command(CMD_STEP_ZOOM);
    key(KEY_SPACE);
    EXPECT_EQ(g_view.distance, 275);
}

TEST_F(StepDialogTest, ANewOpenResetsTheSteps) {
    for (const uintptr_t id : {CMD_STEP_LEFT_RIGHT, CMD_STEP_UP_DOWN, CMD_STEP_ZOOM}) {
        scripted_queue_input("10", DialogButton::ok);
        command(id);
    }
    // Makes sure the dialogs really changed the step; otherwise the check for 2 after the second
    // open would pass without any reset.
    ASSERT_EQ(g_view.step_left_right, 10);
    open_object(fixture_path("extent99.plg"));
    EXPECT_EQ(g_view.step_left_right, 2);
    EXPECT_EQ(g_view.step_up_down, 2);
    // The zoom step is 1 for this object and not the 3 of the cube, so it is worked out again at
    // the open.
    EXPECT_EQ(g_view.step_zoom, 1);
}

using StepBeforeOpenTest = ShellTest;

// Runs on the plain shell fixture, since StepDialogTest would already have opened an object. The
// steps are still zero, and the dialog shows that 0 although the same text is refused when it is
// typed after an open.
TEST_F(StepBeforeOpenTest, TheDialogOpensWithZeroBeforeTheFirstOpen) {
    scripted_queue_dialog_button(DialogButton::cancel);
    command(CMD_STEP_UP_DOWN);
    ASSERT_EQ(scripted_dialogs().size(), 1u);
    EXPECT_EQ(scripted_dialogs()[0].texts_after_init.at(ID_NUMBER_EDIT), "0");
    EXPECT_EQ(scripted_dialogs()[0].texts_after_init.at(ID_PROMPT), "New Up/Down Step value :");
}

}  // namespace
