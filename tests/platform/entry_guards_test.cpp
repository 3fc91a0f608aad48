// platform.h's string-taking calls as every backend receives them: missing
// strings made empty (the chooser's pattern "*"), a missing path buffer
// refused, and a pending open answering the chooser instead of its dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/backend_calls.h"
#include "platform/common/pending_open.h"

namespace {

// What the backend's own part was called with.
struct BackendCall {
    // The call's name without its backend_ prefix.
    std::string function;
    // The call's string arguments in parameter order; for the chooser the fourth is what the path
    // buffer held on entry.
    std::vector<std::string> strings;
};
// Filled by the backend_ functions below in the order they are called, so a case finds its first
// call at index 0. The fixture empties it before each case.
std::vector<BackendCall> g_calls;
bool g_dialog_answer = false;

// A std::string can't be made from a null pointer, so callers must pass only non-null text in the
// list.
void record(const char* function, std::vector<std::string> strings) {
    g_calls.push_back({function, std::move(strings)});
}

// The pending open outlives a case, and one left over would answer the next case's chooser call in
// place of the backend. It is therefore cleared on both sides of each case.
class EntryGuardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_dialog_answer = false;
        clear_pending_open();
    }
    void TearDown() override { clear_pending_open(); }
};

}  // namespace

// These definitions stand outside the unnamed namespace so that the platform_ calls link to them
// as their backend.
WindowHandle backend_create_window(const char* class_name, const char* title, int32_t, int32_t) {
    // Only the class name may still be null here. The title goes in bare, which relies on
    // platform_create_window having replaced a missing one with "".
    record("create_window", {class_name != nullptr ? class_name : "(null)", title});
    return nullptr;
}
void backend_message_box(WindowHandle, const char* text, const char* caption, MessageBoxKind) {
    record("message_box", {text, caption});
}
void backend_set_item_text(WindowHandle, int32_t, const char* text) { record("set_item_text", {text}); }
bool backend_choose_open_file(WindowHandle, const char* filter_name, const char* pattern, const char* initial_folder,
                              char* path, size_t capacity) {
    // Recorded before any answer is written, so the fourth string is the path the dialog would
    // start from. strnlen keeps the read inside the buffer even if no terminator is there.
    record("choose_open_file", {filter_name, pattern, initial_folder, std::string(path, strnlen(path, capacity))});
    if (g_dialog_answer) std::snprintf(path, capacity, "%s", "chosen.plg");
    return g_dialog_answer;
}
void backend_set_window_title(WindowHandle, const char* title) { record("set_window_title", {title}); }
ConversionResult backend_convert_file(WindowHandle, ConversionKind, const char* input, char* output, size_t,
                                      char* message, size_t) {
    // Both buffers are recorded as strings, so text left in them by the caller would show up in
    // the case's comparison.
    record("convert_file", {input, output, message});
    return CONVERSION_MADE;
}

namespace {

TEST_F(EntryGuardsTest, MissingStringsReachTheBackendEmpty) {
    platform_create_window(nullptr, nullptr, 1, 1);
    platform_message_box(nullptr, nullptr, nullptr, MESSAGE_BOX_OK);
    platform_set_item_text(nullptr, 7, nullptr);
    platform_set_window_title(nullptr, nullptr);
    char path[8] = "";
    platform_choose_open_file(nullptr, nullptr, nullptr, nullptr, path, sizeof path);
    // Fatal on a mismatch, since the lines below index the calls by position.
    ASSERT_EQ(g_calls.size(), 5u);
    // A missing class name stays missing: the class check refuses it.
    EXPECT_EQ(g_calls[0].strings, (std::vector<std::string>{"(null)", ""}));
    EXPECT_EQ(g_calls[1].strings, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(g_calls[2].strings, (std::vector<std::string>{""}));
    EXPECT_EQ(g_calls[3].strings, (std::vector<std::string>{""}));
    EXPECT_EQ(g_calls[4].strings, (std::vector<std::string>{"", "*", "", ""}));
}

// Nothing is pending after SetUp, so the chooser call goes through to the backend with the old
// path still in its buffer.
TEST_F(EntryGuardsTest, GivenStringsPassUnchanged) {
    platform_message_box(nullptr, "text", "caption", MESSAGE_BOX_STOP);
    char path[16] = "old.plg";
    platform_choose_open_file(nullptr, "PLG Objects", "*.plg", "objects", path, sizeof path);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].strings, (std::vector<std::string>{"text", "caption"}));
    EXPECT_EQ(g_calls[1].strings, (std::vector<std::string>{"PLG Objects", "*.plg", "objects", "old.plg"}));
}

// The backend gets empty buffers and an input it can quote; without a
// buffer to answer in, nothing is converted.
TEST_F(EntryGuardsTest, AConversionReachesTheBackendWithEmptyBuffersOrNotAtAll) {
    // Filled beforehand so that the empty strings expected below prove the buffers were cleared
    // before the backend saw them.
    char output[8] = "stale";
    char message[8] = "stale";
    EXPECT_EQ(platform_convert_file(nullptr, CONVERT_MODEL, nullptr, output, sizeof output, message, sizeof message),
              CONVERSION_MADE);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].strings, (std::vector<std::string>{"", "", ""}));
    // A null output buffer is enough to cancel even with a capacity of 8, and so is a real message
    // buffer with capacity 0. The count of calls stays at 1 through both.
    EXPECT_EQ(platform_convert_file(nullptr, CONVERT_MODEL, "a.obj", nullptr, 8, message, sizeof message),
              CONVERSION_CANCELLED);
    EXPECT_EQ(platform_convert_file(nullptr, CONVERT_MODEL, "a.obj", output, sizeof output, message, 0),
              CONVERSION_CANCELLED);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(EntryGuardsTest, AChooserWithoutABufferFailsBeforeTheBackend) {
    char path[4] = "";
    // The two ways of having no buffer: a null pointer with a capacity of 10, and a real array
    // with a capacity of 0.
    EXPECT_FALSE(platform_choose_open_file(nullptr, "f", "*", ".", nullptr, 10));
    EXPECT_FALSE(platform_choose_open_file(nullptr, "f", "*", ".", path, 0));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(EntryGuardsTest, APendingOpenAnswersTheChooserOnceWithoutItsDialog) {
    set_pending_open("objects/knot.plg");
    // Earlier text in the buffer must be replaced by the pending name, not kept as a starting
    // path.
    char path[64] = "earlier.plg";
    ASSERT_TRUE(platform_choose_open_file(nullptr, "PLG Objects", "*.plg", "objects", path, sizeof path));
    EXPECT_STREQ(path, "objects/knot.plg");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(has_pending_open());
    // The next open is the dialog again, starting from the taken path.
    EXPECT_FALSE(platform_choose_open_file(nullptr, "PLG Objects", "*.plg", "objects", path, sizeof path));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].strings[3], "objects/knot.plg");
}

// A named file whose name does not fit is answered with the empty name, so
// the open command goes on to the box of a name it cannot open; never a
// shortened name, which might be another file.
TEST_F(EntryGuardsTest, APendingOpenThatDoesNotFitAnswersTheEmptyName) {
    // The name is 16 characters and needs 17 bytes with its terminator, against the 8 of the
    // buffer below.
    set_pending_open("objects/knot.plg");
    char path[8] = "old";
    // Still true, as for a name that fits: false would look like a cancelled dialog to the caller.
    EXPECT_TRUE(platform_choose_open_file(nullptr, "PLG Objects", "*.plg", "objects", path, sizeof path));
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_FALSE(has_pending_open());
}

TEST_F(EntryGuardsTest, APendingOpenIsDroppedByAChooserWithoutABuffer) {
    set_pending_open("a.plg");
    // The refused call uses up the pending name all the same; otherwise a later, unrelated chooser
    // call would be answered with it.
    EXPECT_FALSE(platform_choose_open_file(nullptr, "f", "*", ".", nullptr, 0));
    EXPECT_FALSE(has_pending_open());
}

TEST(PendingOpen, KeepsAPathUpToItsCapacityAndRefusesALongerOneWhole) {
    struct Case {
        size_t length;
        PendingOpen taken;
    };
    // The capacity counts the terminator: a name of PENDING_OPEN_CAPACITY - 1 characters is the
    // longest kept, and one more character is too long.
    for (const Case c : {Case{1, PendingOpen::taken}, Case{PENDING_OPEN_CAPACITY - 1, PendingOpen::taken},
                         Case{PENDING_OPEN_CAPACITY, PendingOpen::too_long},
                         Case{PENDING_OPEN_CAPACITY + 100, PendingOpen::too_long}}) {
        const std::string name(c.length, 'n');
        set_pending_open(name.c_str());
        // A name too long to keep still counts as pending, so that the take can report too_long
        // instead of none.
        EXPECT_TRUE(has_pending_open()) << c.length;
        // Larger than the longest name tried, so too_long can come only from the pending store's
        // own limit. The 'x' fill holds no NUL, so the comparison below also needs the terminator
        // to have been written.
        std::vector<char> buffer(PENDING_OPEN_CAPACITY + 200, 'x');
        EXPECT_EQ(take_pending_open(buffer.data(), buffer.size()), c.taken) << c.length;
        if (c.taken == PendingOpen::taken) {
            EXPECT_EQ(std::string(buffer.data()), name) << c.length;
        }
        // One take empties the store whether it gave a name or too_long.
        EXPECT_EQ(take_pending_open(buffer.data(), buffer.size()), PendingOpen::none) << c.length;
    }
}

TEST(PendingOpen, AnEmptyOrMissingPathLeavesNothingPending) {
    // A real path goes in first, so the empty one must erase it; merely being ignored would leave
    // "a.plg" pending.
    set_pending_open("a.plg");
    set_pending_open("");
    EXPECT_FALSE(has_pending_open());
    set_pending_open("a.plg");
    set_pending_open(nullptr);
    EXPECT_FALSE(has_pending_open());
    char buffer[8];
    EXPECT_EQ(take_pending_open(buffer, sizeof buffer), PendingOpen::none);
}

}  // namespace
