// Opening a file the backend names (the command-line argument, a drop): the
// pending open answers the open command's chooser, so everything after it
// is File / Open's own.
#include <string>
#include <vector>

#include "platform/common/pending_open.h"
#include "resources/resources.h"
#include "shell/open_command.h"
#include "tests/shell/shell_fixture.h"

namespace {

using NamedOpenTest = ShellTest;

// What an open left behind, to compare the two ways of opening.
struct Outcome {
    // Empty when the open came back normally, otherwise the status the program ended with.
    std::optional<int> status;
    std::string title;
    ViewState view;
    std::vector<uint8_t> frame;
    std::vector<ScriptedMessageBox> boxes;
};

// Copies the shared state, so an outcome outlives the next SetUp. The status is an argument, and
// so the open has already run by the time the other values are read.
Outcome outcome_of(const std::optional<int>& status) {
    return {status, scripted_window_title(), g_view, scripted_last_frame_indices(), scripted_message_boxes()};
}

void expect_same_outcome(const Outcome& chosen, const Outcome& named, const std::string& path) {
    EXPECT_EQ(named.status, chosen.status) << path;
    EXPECT_EQ(named.title, chosen.title) << path;
    expect_same_view(chosen.view, named.view);
    EXPECT_EQ(named.frame, chosen.frame) << path;
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(named.boxes.size(), chosen.boxes.size()) << path;
    for (size_t i = 0; i < named.boxes.size(); ++i) {
        EXPECT_EQ(named.boxes[i].text, chosen.boxes[i].text) << path;
        EXPECT_EQ(named.boxes[i].caption, chosen.boxes[i].caption) << path;
    }
}

class NamedOpenOutcomeTest : public ShellTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The path relative to the tests' working folder, or a fixture.
    std::string path() const {
        const std::string name = GetParam();
        // Three kinds of name: the marker stands for the work folder, which is known only while
        // the test runs; a name that begins with a slash is used as it is; the rest are fixtures,
        // such as "cube250.plg".
        return name == "(work folder)" ? work_folder_ : name.find('/') == 0 ? name : fixture_path(name);
    }
};

TEST_P(NamedOpenOutcomeTest, IsTheOpenCommandWithThatFileChosen) {
    // The path is settled before the second SetUp, so both runs are given the same one.
    const std::string file = path();
    // The first run goes through the chooser and sets the standard that the named open is measured
    // against.
    const Outcome chosen = outcome_of(open_expecting_exit(file));
    const size_t chooser_calls = scripted_chooser_calls().size();

    // Again from a fresh start, the file named instead of chosen.
    ShellTest::SetUp();
    // Must come before the command, which looks for a pending name in place of showing the
    // chooser.
    set_pending_open(file.c_str());
    const Outcome named = outcome_of(exit_status_of([&] { command(CMD_OPEN); }));
    // The first run showed one chooser, so the count expected for the second is 1 - 1 = 0.
    EXPECT_EQ(scripted_chooser_calls().size(), chooser_calls - 1) << "no chooser was shown";
    // The name is used up even when the open fails, so a later open command would ask again.
    EXPECT_FALSE(has_pending_open());
    expect_same_outcome(chosen, named, file);
}

// Two objects that load, one the reader refuses, a path that does not exist and a folder: the
// fatal ends have to match as well as the good opens.
INSTANTIATE_TEST_SUITE_P(Files, NamedOpenOutcomeTest,
                         ::testing::Values("cube250.plg", "extent99.plg", "bad_vertex.plg", "/no/such/file.plg",
                                           "(work folder)"));

// A pending name serves a single open. The second command shows a chooser again, and that one
// starts from the named file just as it would from a chosen one.
TEST_F(NamedOpenTest, TheNextChooserStartsFromTheNamedFile) {
    const std::string file = fixture_path("cube250.plg");
    set_pending_open(file.c_str());
    command(CMD_OPEN);
    EXPECT_EQ(scripted_window_title(), "3D Environment map of object: (" + file + ")");
    EXPECT_TRUE(scripted_chooser_calls().empty());
    scripted_queue_chooser_cancel();
    command(CMD_OPEN);
    ASSERT_EQ(scripted_chooser_calls().size(), 1u);
    EXPECT_EQ(scripted_chooser_calls()[0].initial_path, file);
}

// A name longer than the open command's buffer (an argument or a drop of
// 4100 bytes) ends as a name that cannot be opened does: the viewer's box,
// never an empty window without a word.
TEST_F(NamedOpenTest, ANameTooLongForTheOpenCommandGetsTheBoxOfANameThatDoesNotOpen) {
    const Outcome chosen = outcome_of(open_expecting_exit("/no/such/file.plg"));
    ShellTest::SetUp();
    for (const size_t length : {OBJECT_PATH_CAPACITY, size_t{4100}, PENDING_OPEN_CAPACITY + 1000}) {
        const std::string long_name(length, 'n');
        set_pending_open(long_name.c_str());
        ::testing::internal::CaptureStderr();
        const Outcome named = outcome_of(exit_status_of([&] { command(CMD_OPEN); }));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "glintvale: cannot open a file whose name is longer than " +
                                                                std::to_string(OBJECT_PATH_CAPACITY - 1) + " bytes\n");
        EXPECT_TRUE(scripted_chooser_calls().empty()) << "no chooser was shown";
        expect_same_outcome(chosen, named, std::to_string(length) + " bytes");
        ShellTest::SetUp();
    }
}

}  // namespace
