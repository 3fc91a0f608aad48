// A storm of input on the real viewer under a private Xvfb: File / Open of a
// near-limit object (15000 triangles) by keyboard, thousands of key presses,
// drags that start and end inside and outside the window, and the Options
// dialogs with extreme steps; then File / Exit. The viewer must survive it,
// end with status 0, and its resident memory at the end must stay within a
// small margin of what it held once the first frame was shown.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/bad_inputs/child_process.h"
#include "tests/e2e/x_session.h"

namespace {

// What the storm may add to the resident set beyond the first frame: the
// dialogs' widgets, fonts and glyph caches that Qt builds the first time
// they are shown. Everything per frame is static, so a leak per key press
// or per frame would show as megabytes over thousands of frames.
constexpr long RSS_MARGIN_KB = 4 * 1024;
// Once each of those windows has been shown, 3000 more key presses, drags
// and dialogs may add no more than this.
constexpr long RSS_WARM_MARGIN_KB = 1024;
constexpr int KEY_PRESSES = 4000;
constexpr const char* OBJECT = "torus15k.plg";

using Clock = std::chrono::steady_clock;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool on_path(const char* program) {
    return run_child({"/bin/sh", "-c", std::string("command -v ") + program}).status == 0;
}

long resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

bool alive(pid_t pid) { return kill(pid, 0) == 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

class SoakTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(GLINTVALE_EXE).empty()) GTEST_SKIP() << "the viewer is not built";
        if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
        const std::string assets = std::string(GLINT_SOURCE_DIR) + "/assets";
        if (!std::filesystem::exists(assets + "/env.map") || !std::filesystem::exists(assets + "/objects/" + OBJECT))
            GTEST_SKIP() << "assets/env.map or assets/objects/" << OBJECT << " missing";
        folder_ = make_temp_folder("glint_soak");
        ASSERT_FALSE(folder_.empty());
        for (const char* sub : {"/objects", "/home", "/runtime"}) std::filesystem::create_directories(folder_ + sub);
        std::filesystem::permissions(folder_ + "/runtime", std::filesystem::perms::owner_all);
        std::filesystem::copy_file(assets + "/env.map", folder_ + "/env.map");
        std::filesystem::copy_file(assets + "/objects/" + OBJECT, folder_ + "/objects/" + OBJECT);
        std::string error;
        ASSERT_TRUE(x_.start(folder_ + "/xvfb.log", &error)) << error;
        environment_ = {{"DISPLAY", DisplayString(x_.display())},
                        {"HOME", folder_ + "/home"},
                        {"XDG_RUNTIME_DIR", folder_ + "/runtime"},
                        {"QT_QPA_PLATFORM", "xcb"}};
    }

    void TearDown() override {
        if (viewer_ > 0) {
            kill(viewer_, SIGKILL);
            waitpid(viewer_, nullptr, 0);
        }
        x_.stop();
        if (folder_.empty()) return;
        if (HasFailure()) {
            std::cerr << "soak files kept in " << folder_ << "\n";
        } else {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    ChildResult xdotool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "/usr/bin/xdotool");
        ChildOptions options;
        options.environment = environment_;
        options.time_limit_seconds = 30;
        return run_child(arguments, options);
    }

    // The first visible window whose title matches, polled; 0 when none.
    // The limits are generous: a dialog asked for after a storm appears only
    // once every frame queued before it has been drawn, and CI may be slow.
    unsigned long wait_for_window(const std::string& title_regex, int timeout_ms = 60000) {
        return x_.wait_for_window(title_regex, timeout_ms);
    }

    bool wait_until_gone(const std::string& title_regex, int timeout_ms = 60000) {
        return x_.wait_until_gone(title_regex, timeout_ms);
    }

    // The client area's top left corner: the bottom 400 rows of the window,
    // below the menu bar.
    void client_origin(unsigned long window, int* x, int* y) {
        const ChildResult run = xdotool({"getwindowgeometry", "--shell", std::to_string(window)});
        std::istringstream lines(run.out);
        std::string line;
        int wx = 0, wy = 0, height = 400;
        while (std::getline(lines, line)) {
            if (line.rfind("X=", 0) == 0) wx = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) wy = std::stoi(line.substr(2));
            if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
        }
        *x = wx;
        *y = wy + height - 400;
    }

    // Options / item `index` (0: Left/Right, 1: Up/Down, 2: Zoom) set to
    // `text` by keyboard: the dialog opens with the field's text selected.
    void set_step(int index, const std::string& text) {
        std::vector<std::string> keys = {"key", "alt", "sleep", "0.15", "key", "Right", "sleep", "0.15", "key", "Down"};
        for (int i = 0; i < index; ++i) keys.insert(keys.end(), {"sleep", "0.05", "key", "Down"});
        keys.insert(keys.end(), {"sleep", "0.1", "key", "Return"});
        ASSERT_EQ(xdotool(keys).status, 0);
        ASSERT_NE(wait_for_window("^Input$"), 0u) << "no input dialog for step " << index;
        ASSERT_EQ(xdotool({"sleep", "0.15", "type", "--delay", "5", "--", text}).status, 0);
        ASSERT_EQ(xdotool({"key", "Return"}).status, 0);
        ASSERT_TRUE(wait_until_gone("^Input$")) << "the input dialog stayed open for " << text;
    }

    // A value the dialog refuses (0, or one beyond 32 bits) brings a message
    // box; the box is dismissed and the dialog cancelled with Esc.
    void refused_step(const std::string& text) {
        ASSERT_EQ(xdotool({"key", "alt", "sleep", "0.15", "key", "Right", "sleep", "0.15", "key", "Down", "sleep",
                           "0.1", "key", "Return"})
                      .status,
                  0);
        ASSERT_NE(wait_for_window("^Input$"), 0u);
        ASSERT_EQ(xdotool({"sleep", "0.15", "type", "--delay", "5", "--", text}).status, 0);
        ASSERT_EQ(xdotool({"key", "Return"}).status, 0);
        const unsigned long box = wait_for_window("^Error in input$");
        ASSERT_NE(box, 0u) << "no refusal for " << text;
        ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(box), "sleep", "0.1", "key", "Return"}).status, 0);
        ASSERT_TRUE(wait_until_gone("^Error in input$"));
        ASSERT_EQ(xdotool({"sleep", "0.1", "key", "Escape"}).status, 0);
        ASSERT_TRUE(wait_until_gone("^Input$"));
    }

    // Help / About and back: the box appears only once the viewer has
    // handled every key queued before it, so the storm never runs far ahead
    // of the frames (a backlog of thousands of events would sit in the
    // viewer's own event queue and swell its memory for no fault of its own).
    void wait_until_caught_up() {
        ASSERT_EQ(xdotool({"key", "alt+h", "sleep", "0.15", "key", "a"}).status, 0);
        const unsigned long box = wait_for_window("^Information$");
        ASSERT_NE(box, 0u) << "no About box";
        ASSERT_EQ(xdotool({"sleep", "0.1", "key", "Escape"}).status, 0);
        ASSERT_TRUE(wait_until_gone("^Information$"));
    }

    // `count` presses of the viewer's keys and of others, in a fixed
    // pseudo-random order, sent in batches. F1 is not among them: its box
    // would take the keys that follow it.
    void key_storm(int count, uint32_t seed) {
        static const char* const KEYS[] = {"Left",  "Right", "Up",     "Down",   "space", "v",        "w",    "Left",
                                           "Right", "Up",    "Down",   "a",      "1",     "F2",       "Home", "shift",
                                           "Tab",   "x",     "Escape", "Return", "ctrl",  "Page_Down"};
        uint32_t state = seed;
        for (int sent = 0; sent < count;) {
            std::vector<std::string> arguments = {"key", "--delay", "2"};
            for (int i = 0; i < 250 && sent < count; ++i, ++sent) {
                state = state * 1664525u + 1013904223u;
                arguments.push_back(KEYS[(state >> 16) % (sizeof KEYS / sizeof KEYS[0])]);
            }
            ASSERT_EQ(xdotool(arguments).status, 0);
            ASSERT_TRUE(alive(viewer_)) << "the viewer ended during the key presses";
            if (sent % 500 == 0) wait_until_caught_up();
        }
    }

    // Drags inside the client area, across its edges and released outside.
    void drags(unsigned long window) {
        int x0 = 0, y0 = 0;
        client_origin(window, &x0, &y0);
        // "--" so that a negative position is not taken for an option.
        auto at = [&](int x, int y) {
            return std::vector<std::string>{"mousemove", "--", std::to_string(x0 + x), std::to_string(y0 + y)};
        };
        uint32_t state = 7;
        for (int drag = 0; drag < 40; ++drag) {
            std::vector<std::string> arguments;
            auto add = [&arguments](const std::vector<std::string>& more) {
                arguments.insert(arguments.end(), more.begin(), more.end());
            };
            state = state * 1664525u + 1013904223u;
            add(at(static_cast<int>(state >> 8) % 600, static_cast<int>(state >> 20) % 400));
            add({"mousedown", "1"});
            for (int step = 0; step < 12; ++step) {
                state = state * 1664525u + 1013904223u;
                // Some moves leave the window: up to 300 pixels beyond each side.
                add(at(static_cast<int>((state >> 8) % 1200) - 300, static_cast<int>((state >> 20) % 1000) - 300));
                add({"sleep", "0.002"});
            }
            add({"mouseup", "1"});
            ASSERT_EQ(xdotool(arguments).status, 0);
        }
        // Back inside, so the next key presses reach the window.
        ASSERT_EQ(xdotool(at(300, 200)).status, 0);
        ASSERT_TRUE(alive(viewer_)) << "the viewer ended during the drags";
    }

    std::string folder_;
    XServer x_;
    std::vector<std::pair<std::string, std::string>> environment_;
    pid_t viewer_ = -1;
};

TEST_F(SoakTest, StormOfInputOnANearLimitObjectEndsCleanlyWithinTheMemoryMargin) {
    ChildOptions options;
    options.working_folder = folder_;
    options.environment = environment_;
    viewer_ = start_child({GLINTVALE_EXE}, options, folder_ + "/viewer.out", folder_ + "/viewer.err");
    ASSERT_GT(viewer_, 0);
    const unsigned long window = wait_for_window("^Glintvale$", 20000);
    ASSERT_NE(window, 0u) << "no main window";
    ASSERT_EQ(xdotool({"windowfocus", "--sync", std::to_string(window)}).status, 0);

    // File / Open PLG... by keyboard; the chooser starts in objects/.
    ASSERT_EQ(xdotool({"key", "alt", "sleep", "0.15", "key", "Down", "sleep", "0.15", "key", "o"}).status, 0);
    ASSERT_NE(wait_for_window("^Open$"), 0u) << "no file chooser";
    // type takes every argument after it as text, so Return goes on its own.
    ASSERT_EQ(xdotool({"sleep", "0.2", "type", "--delay", "10", OBJECT}).status, 0);
    ASSERT_EQ(xdotool({"sleep", "0.1", "key", "Return"}).status, 0);
    ASSERT_NE(wait_for_window("^3D Environment map of object: .*torus15k"), 0u) << "the object did not open";
    ASSERT_TRUE(wait_until_gone("^Open$"));
    pause_ms(500);
    const long first_frame_kb = resident_kb(viewer_);
    ASSERT_GT(first_frame_kb, 0);

    key_storm(KEY_PRESSES / 4, 1);
    drags(window);
    refused_step("0");
    set_step(0, "2147483647");
    set_step(1, "-2147483647");
    set_step(2, "-3");
    // Every kind of window the storm opens has now been shown once; from
    // here on the resident set must stay flat.
    const long warm_kb = resident_kb(viewer_);
    key_storm(KEY_PRESSES / 4, 2);
    drags(window);
    set_step(0, "-2147483647");
    set_step(1, "2147483647");
    set_step(2, "2147483647");
    key_storm(KEY_PRESSES / 4, 3);
    set_step(0, "-3");
    set_step(1, "-3");
    set_step(2, "-2147483647");
    // Beyond 32 bits: refused like 0.
    refused_step("99999999999");
    key_storm(KEY_PRESSES / 4, 4);
    drags(window);

    // The storm is over once the last dialog has come and gone: it is
    // served after every key press queued before it.
    set_step(2, "7");
    const long end_kb = resident_kb(viewer_);
    std::cout << "resident memory after the first frame " << first_frame_kb << " kB, once every window was shown "
              << warm_kb << " kB, at the end " << end_kb << " kB: growth " << end_kb - first_frame_kb << " kB (margin "
              << RSS_MARGIN_KB << " kB), " << end_kb - warm_kb << " kB after warm-up (margin " << RSS_WARM_MARGIN_KB
              << " kB)\n";
    RecordProperty("rss_first_frame_kb", std::to_string(first_frame_kb));
    RecordProperty("rss_warm_kb", std::to_string(warm_kb));
    RecordProperty("rss_end_kb", std::to_string(end_kb));
    EXPECT_LE(end_kb - first_frame_kb, RSS_MARGIN_KB);
    EXPECT_LE(end_kb - warm_kb, RSS_WARM_MARGIN_KB);

    // File / Exit.
    ASSERT_EQ(xdotool({"key", "alt", "sleep", "0.15", "key", "Down", "sleep", "0.15", "key", "x"}).status, 0);
    const ChildResult end = wait_child(viewer_, 20);
    viewer_ = -1;
    EXPECT_FALSE(end.timed_out) << "the viewer did not end after File / Exit";
    EXPECT_TRUE(end.exited) << "ended by signal " << end.signal << "\n" << read_whole_file(folder_ + "/viewer.err");
    EXPECT_EQ(end.status, 0) << read_whole_file(folder_ + "/viewer.err");
}

}  // namespace
