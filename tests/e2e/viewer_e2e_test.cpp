// The viewer in a real window: each test starts its own Xvfb, starts the
// glintvale binary in a folder of its own, drives it with xdotool as a
// person would (menus by keyboard, the real file chooser, keys, drags) and
// compares the client area pixel for pixel with `glint render` of the same
// view.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/viewer_session.h"
#include "tests/e2e/walkthrough.h"
#include "tests/e2e/x_session.h"
#include "tests/e2e/x_walkthrough.h"

namespace {

constexpr int WINDOW_TIMEOUT_MS = 15000;

// An env.map of one stored block: a 32-byte header, 256 colours of three
// ramps, and a texture of checks, so every frame shows many colours.
std::string environment_map_bytes() {
    std::string image(32, '\0');
    for (int k = 0; k < 256; ++k) {
        image += static_cast<char>(k);
        image += static_cast<char>(255 - k);
        image += static_cast<char>((k * 7) & 255);
    }
    for (int v = 0; v < 256; ++v) {
        for (int u = 0; u < 256; ++u) image += static_cast<char>(((u / 16) ^ (v / 16)) * 14 % 236);
    }
    auto little_endian = [](int32_t value) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 255);
        return bytes;
    };
    return little_endian(-static_cast<int32_t>(image.size())) + image + little_endian(0);
}

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::string(GLINTVALE_EXE), "") << "the viewer is not part of this build";
        ASSERT_FALSE(folder_.path().empty());
        std::string error;
        ASSERT_TRUE(x_.start(folder_.file("xvfb.log"), &error)) << error;
        ASSERT_EQ(mkdir(folder_.file("home").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder_.file("runtime").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder_.file("objects").c_str(), 0755), 0);
    }

    void TearDown() override {
        viewer_.kill_now();
        x_.stop();
        if (HasFailure()) {
            folder_.keep();
            std::cerr << "test files kept in " << folder_.path() << "\n";
        }
    }

    void install_environment_map() { ASSERT_TRUE(write_file(folder_.file("env.map"), environment_map_bytes())); }

    void install_object(const std::string& name) { install_test_object(folder_.path(), name); }

    void start_viewer(std::vector<std::pair<std::string, std::string>> environment = {}) {
        add_private_qt_environment(folder_, &environment);
        ASSERT_TRUE(viewer_.start({GLINTVALE_EXE}, folder_.path(), environment, folder_.file("viewer.out"),
                                  folder_.file("viewer.err")));
    }

    // The main window once it is shown, with the keyboard focus.
    Window wait_for_main_window(const std::string& title_regex = MAIN_TITLE) {
        const Window window = x_.wait_for_window(title_regex, WINDOW_TIMEOUT_MS);
        if (window != 0) focus(window);
        return window;
    }

    // A dialog once it is shown, with the keyboard focus: keys typed before
    // the window system has moved the focus would go to the blocked owner.
    Window wait_for_dialog(const std::string& title_regex) {
        const Window window = x_.wait_for_window(title_regex, WINDOW_TIMEOUT_MS);
        if (window != 0) focus(window);
        return window;
    }

    void focus(Window window) { run_command("xdotool windowfocus --sync " + std::to_string(window)); }

    // File / Open PLG... from the keyboard: Alt opens the menu bar, Down
    // the File menu, O is the item's mnemonic; then the name is typed into
    // the chooser, which starts in objects/.
    void open_by_keyboard(const std::string& typed_name) {
        xdotool("key alt sleep 0.15 key Down sleep 0.15 key o");
        ASSERT_NE(wait_for_dialog("^Open$"), 0u) << "no file chooser";
        xdotool("sleep 0.1 type --delay 15 " + typed_name);
        xdotool("sleep 0.1 key Return");
    }

    std::vector<uint32_t> reference_frame(const std::string& object, const View& view) {
        return ::reference_frame(folder_.path(), object, view);
    }

    size_t frame_mismatches(Window window, const std::vector<uint32_t>& expected, int scale = 1) {
        return ::frame_mismatches(x_, window, expected, scale, folder_.path(), &saved_);
    }

    // Like frame_mismatches, for the top left 100 x 50 pixels only, which a
    // box centred over the window leaves uncovered.
    size_t corner_mismatches(Window window, const std::vector<uint32_t>& expected) {
        size_t mismatches = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FRAME_TIMEOUT_MS);
        do {
            const std::vector<uint32_t> actual = x_.grab_client(window, CLIENT_WIDTH, CLIENT_HEIGHT);
            mismatches = actual.empty() ? 1 : 0;
            for (int y = 0; y < 50 && !actual.empty(); ++y) {
                for (int x = 0; x < 100; ++x) {
                    const size_t at = static_cast<size_t>(y) * CLIENT_WIDTH + x;
                    if (actual[at] != expected[at]) ++mismatches;
                }
            }
            if (mismatches == 0) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return mismatches;
    }

    TempFolder folder_;
    XServer x_;
    ChildProcess viewer_;
    int saved_ = 0;
};

// The person's walk-through of tests/scenarios/walkthrough.txt, which the
// Windows and browser editions replay too.
TEST_F(ViewerWindowTest, ReplaysThePersonsWalkThrough) {
    std::vector<WalkStep> steps;
    std::string error;
    ASSERT_TRUE(read_walkthrough(scenario_path(), &steps, &error)) << error;
    install_environment_map();
    start_viewer();
    const Window window = wait_for_main_window();
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));

    XEdition qt;
    qt.window_timeout_ms = WINDOW_TIMEOUT_MS;
    qt.select_field = "ctrl+a";
    // The chooser started in objects/ and the title holds the whole path.
    qt.object_title = [&](const std::string& name) {
        return "3D Environment map of object: (" + folder_.file("objects/" + name) + ")";
    };
    replay_walkthrough_in_x(steps, qt, {&x_, &viewer_, folder_.path(), window, &saved_});
}

TEST_F(ViewerWindowTest, FileExitEndsWithStatusZero) {
    install_environment_map();
    start_viewer();
    ASSERT_NE(wait_for_main_window(), 0u) << read_file(folder_.file("viewer.err"));
    xdotool("key alt sleep 0.15 key Down sleep 0.15 key x");
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

TEST_F(ViewerWindowTest, AltF4EndsWithStatusZero) {
    install_environment_map();
    start_viewer();
    const Window window = wait_for_main_window();
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    // The About box answers to its button's letter alone; then Alt+F4
    // closes the main window.
    xdotool("key alt+h sleep 0.15 key a");
    ASSERT_NE(wait_for_dialog("^Information$"), 0u) << "no About box";
    xdotool("sleep 0.1 key o");
    ASSERT_TRUE(x_.wait_until_gone("^Information$", WINDOW_TIMEOUT_MS));
    focus(window);
    xdotool("key alt+F4");
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

TEST_F(ViewerWindowTest, MissingEnvironmentMapEndsWithStatusOne) {
    start_viewer();
    const ExitResult result = viewer_.wait(15000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(read_file(folder_.file("viewer.err")).find("Can't read block length."), std::string::npos)
        << read_file(folder_.file("viewer.err"));
}

TEST_F(ViewerWindowTest, MalformedObjectShowsFatalErrorAndEndsWithItsLineAndStatusOne) {
    install_environment_map();
    install_object("missing_vertex.plg");
    start_viewer();
    ASSERT_NE(wait_for_main_window(), 0u) << read_file(folder_.file("viewer.err"));
    open_by_keyboard("missing_vertex.plg");
    const Window box = wait_for_dialog("^Fatal Error!$");
    ASSERT_NE(box, 0u) << "no fatal-error box";
    // The process waits for the box to be dismissed, and paint requests
    // are still served meanwhile: the object counts as loaded, nothing of
    // it was read, so the frame is empty, all background (colour 0, black).
    EXPECT_TRUE(viewer_.running());
    const Window window = x_.wait_for_window(MAIN_TITLE, 0);
    ASSERT_NE(window, 0u);
    std::vector<uint32_t> expected(static_cast<size_t>(CLIENT_WIDTH) * CLIENT_HEIGHT, 0x000000u);
    EXPECT_EQ(corner_mismatches(window, expected), 0u);
    EXPECT_EQ(read_file(folder_.file("viewer.err")), "") << "written before the box was dismissed";
    xdotool("key Return");
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(folder_.file("viewer.err")), "glintvale: " + folder_.file("objects/missing_vertex.plg") +
                                                         ":3: I didn't find the correct number of vertices.\n");
}

TEST_F(ViewerWindowTest, SixteenColourDisplayIsRefusedBeforeTheWindowAppears) {
    install_environment_map();
    start_viewer({{"GLINTVALE_PALETTE_SIZE", "16"}});
    const Window box = wait_for_dialog("^Fatal Error$");
    ASSERT_NE(box, 0u) << "no refusal box";
    EXPECT_EQ(x_.wait_for_window(MAIN_TITLE, 0), 0u) << "the main window appeared";
    xdotool("key Return");
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

TEST_F(ViewerWindowTest, ScaledScreenShowsFramePixelsAsBlocksAndDragsInFramePixels) {
    install_environment_map();
    install_object("torus.plg");
    start_viewer({{"QT_SCALE_FACTOR", "2"}});
    const Window window = wait_for_main_window();
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    open_by_keyboard("torus.plg");
    ASSERT_NE(x_.wait_for_window(OBJECT_TITLE, WINDOW_TIMEOUT_MS), 0u);
    View view = {0, 60, TORUS_DISTANCE, false};
    EXPECT_EQ(frame_mismatches(window, reference_frame("torus.plg", view), 2), 0u);

    // 60 screen pixels to the left are 30 frame pixels: yaw +10.
    int x = 0, y = 0;
    x_.client_origin(window, 2 * CLIENT_HEIGHT, &x, &y);
    auto at = [&](int sx, int sy) { return std::to_string(x + sx) + " " + std::to_string(y + sy); };
    xdotool("mousemove " + at(600, 400) + " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + at(570, 400) +
            " sleep 0.05 mousemove " + at(540, 400) + " sleep 0.05 mouseup 1");
    view.yaw = 10;
    EXPECT_EQ(frame_mismatches(window, reference_frame("torus.plg", view), 2), 0u);
    x_.send_close_request(window);
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
