// The Windows viewer, glintvale.exe, under Wine in an X server of its own:
// every scenario of tests/scenarios, replayed by the same driver as the Qt
// edition's (the real common file dialog, keys, drags, the dialogs), its
// client area compared pixel for pixel with `glint render` of each view;
// and what only this edition has (names outside the code page, the folder
// of the executable, a stray release, the key press, the palette device).
//
// One Wine prefix and one Xvfb serve every case: the first start of a prefix
// takes seconds, the later ones a fraction of that. The cases therefore run
// in one process, one after the other.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_session.h"
#include "tests/e2e/x_walkthrough.h"
#include "tests/support/scenario.h"

namespace {

// The first window of a fresh prefix waits for Wine's desktop process.
constexpr int WINDOW_TIMEOUT_MS = 30000;

bool is_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Wine as Debian installs it (wine64 outside PATH), or as GLINT_WINE names it.
std::string wine_program() {
    if (const char* named = std::getenv("GLINT_WINE"); named != nullptr && named[0] != '\0') return named;
    for (const char* candidate : {"/usr/lib/wine/wine64", "/usr/bin/wine64", "/usr/bin/wine"}) {
        if (is_file(candidate)) return candidate;
    }
    return "";
}

// The server beside the loader: it ends every process of one prefix.
std::string wineserver_program(const std::string& wine) {
    const std::string beside = std::filesystem::path(wine).parent_path() / "wineserver";
    return is_file(beside) ? beside : "wineserver";
}

// How Wine names a Unix path: drive Z: is the root.
std::string windows_path(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// What every case shares: the executable, Wine, a prefix and an X server.
class WineSession : public ::testing::Environment {
public:
    void SetUp() override {
        if (!is_file(GLINTVALE_WINDOWS_EXE)) {
            problem_ = std::string("glintvale.exe is not built (") + GLINTVALE_WINDOWS_EXE +
                       "): cmake --preset windows && cmake --build --preset windows";
            // scripts/test builds it; there a missing exe is a failure.
            required_ = std::getenv("GLINT_REQUIRE_WINDOWS_EXE") != nullptr;
            return;
        }
        wine_ = wine_program();
        if (wine_.empty()) {
            problem_ = "Wine is not installed (scripts/deps installs wine64)";
            required_ = true;
            return;
        }
        if (root_.path().empty()) {
            problem_ = "cannot make a scratch folder";
            required_ = true;
            return;
        }
        std::string error;
        if (!x_.start(root_.file("xvfb.log"), &error)) {
            problem_ = error;
            required_ = true;
            return;
        }
        // A fresh prefix, made once for the whole run.
        std::error_code ignored;
        std::filesystem::create_directories(root_.file("home"), ignored);
        std::filesystem::create_directories(root_.file("prefix"), ignored);
        booted_ = true;
        // One Wine server for the whole run. Left to itself it ends a few
        // seconds after its last program, and a viewer started by the next
        // case while it was ending has been seen to end at once, status 1,
        // without a word; a persistent server (ended in TearDown) cannot
        // be caught ending.
        if (!run_to_end({wineserver_program(wine_), "-p"}, "server", 20000)) return;
        run_to_end({wine_, "wineboot", "-i"}, "wineboot", 180000);
    }

    void TearDown() override {
        if (booted_) {
            // Ends the prefix's own processes (its desktop, its services).
            ChildProcess stop;
            if (stop.start({wineserver_program(wine_), "-k"}, root_.path(), environment(), root_.file("stop.out"),
                           root_.file("stop.err")))
                stop.wait(20000);
            // Kept files are for looking at a failure; the prefix, hundreds
            // of megabytes of Wine's own, is not among them.
            std::error_code ignored;
            std::filesystem::remove_all(root_.file("prefix"), ignored);
        }
        x_.stop();
    }

    // The variables every Wine process of the run gets: the prefix, a home
    // of its own, no debug output, no offer to install Mono or Gecko, no
    // desktop menu entries written for what the prefix holds, and a UTF-8
    // locale, because Wine turns Windows file names into Linux ones by the
    // locale's character set: under the plain C locale of a bare CI
    // environment a name outside ASCII could not reach the disk at all.
    std::vector<std::pair<std::string, std::string>> environment() const {
        return {{"WINEPREFIX", root_.file("prefix")},
                {"LC_ALL", "C.UTF-8"},
                {"WINEARCH", "win64"},
                {"WINEDEBUG", "-all"},
                {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"},
                {"HOME", root_.file("home")},
                {"XDG_CONFIG_HOME", root_.file("home/.config")},
                {"XDG_DATA_HOME", root_.file("home/.local/share")},
                {"XDG_CACHE_HOME", root_.file("home/.cache")}};
    }

    const std::string& problem() const { return problem_; }
    bool required() const { return required_; }
    const std::string& wine() const { return wine_; }
    XServer& x() { return x_; }
    std::string scratch(const std::string& name) const { return root_.file(name); }
    void keep_files() { root_.keep(); }

private:
    // One of Wine's own programs, run to its end with its output in
    // NAME.out and NAME.err; a failure is the session's problem.
    bool run_to_end(const std::vector<std::string>& command, const std::string& name, int timeout_ms) {
        ChildProcess child;
        if (!child.start(command, root_.path(), environment(), root_.file(name + ".out"), root_.file(name + ".err"))) {
            problem_ = "cannot start " + command[0];
            required_ = true;
            return false;
        }
        const ExitResult result = child.wait(timeout_ms);
        if (!result.exited || result.status != 0) {
            std::string line;
            for (const std::string& word : command) line += (line.empty() ? "" : " ") + word;
            problem_ = line + " failed; see " + root_.file(name + ".err");
            required_ = true;
            root_.keep();
            return false;
        }
        return true;
    }

    TempFolder root_;
    XServer x_;
    std::string wine_;
    std::string problem_;
    bool required_ = false;
    bool booted_ = false;  // wineboot was started: the prefix has processes to end
};

WineSession* const g_session = static_cast<WineSession*>(::testing::AddGlobalTestEnvironment(new WineSession));

class WindowsViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_session->problem().empty()) {
            if (g_session->required()) FAIL() << g_session->problem();
            GTEST_SKIP() << g_session->problem();
        }
        folder_ = g_session->scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(std::filesystem::create_directories(folder_ + "/objects"));
        // As the package lays it out: the program beside its data.
        std::filesystem::copy_file(GLINTVALE_WINDOWS_EXE, file("glintvale.exe"));
    }

    void TearDown() override {
        viewer_.kill_now();
        if (HasFailure()) {
            g_session->keep_files();
            std::cerr << "test files kept in " << folder_ << "\n";
        }
    }

    std::string file(const std::string& name) const { return folder_ + "/" + name; }
    XServer& x() { return g_session->x(); }

    void install_environment_map() {
        std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/assets/env.map", file("env.map"));
    }

    void install_object(const std::string& name) { install_test_object(folder_, name); }

    void start_viewer(std::vector<std::pair<std::string, std::string>> extra = {}) { start_viewer_in(folder_, extra); }

    void start_viewer_in(const std::string& working_folder, std::vector<std::pair<std::string, std::string>> extra = {},
                         const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command = {g_session->wine(), file("glintvale.exe")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::pair<std::string, std::string>> environment = g_session->environment();
        environment.insert(environment.end(), extra.begin(), extra.end());
        ASSERT_TRUE(viewer_.start(command, working_folder, environment, file("viewer.out"), file("viewer.err")));
    }

    // File / Exit from the keyboard, and the program's end with status 0.
    void exit_by_menu() {
        xdotool("key alt sleep 0.2 key Down sleep 0.2 key x");
        const ExitResult result = viewer_.wait(15000);
        ASSERT_TRUE(result.exited) << "File / Exit did not end the program";
        EXPECT_EQ(result.status, 0);
    }

    // The main window with the keyboard focus. Without a window manager the
    // focus stays on it; Wine hands the keys to whichever of the program's
    // windows is active, dialogs included.
    Window wait_for_main_window() { return wait_for_focused(MAIN_TITLE); }

    // The first window whose title matches, with the keyboard focus.
    Window wait_for_focused(const std::string& title_regex) {
        const Window window = x().wait_for_window(title_regex, WINDOW_TIMEOUT_MS);
        if (window != 0) run_command("xdotool windowfocus --sync " + std::to_string(window), 5);
        return window;
    }

    // A box or dialog once it shows, given the X focus: a box without an
    // owner has no window of the program's to receive the keys for it.
    Window wait_for_box(const std::string& title_regex) {
        const Window window = x().wait_for_window(title_regex, WINDOW_TIMEOUT_MS);
        if (window != 0) run_command("xdotool windowfocus " + std::to_string(window), 5);
        return window;
    }

    // File / Open PLG... from the keyboard, then the name typed into the
    // common dialog, which starts in objects\.
    void open_by_keyboard(const std::string& typed_name) {
        open_through_dialog("type --delay 15 '" + typed_name + "'");
    }

    // The same with the first file the dialog lists: Shift+Tab goes from
    // the name field to the list, Home selects its first entry, which the
    // dialog copies into the name field. Nothing is typed, so no key map is
    // changed for letters the keyboard lacks.
    void open_first_listed() { open_through_dialog("key shift+Tab sleep 0.3 key Home"); }

    // Wine's dialog shows before it has finished setting itself up (it
    // lists the folder meanwhile); keys typed then arrive, but the first
    // Enter goes by without opening. So the keys wait a second, and should
    // that be too short on a busy machine, Enter is pressed again once the
    // dialog has had ample time to close, at most three times in all.
    void open_through_dialog(const std::string& choice) {
        xdotool("key alt sleep 0.2 key Down sleep 0.2 key o");
        ASSERT_NE(x().wait_for_window("^Open$", WINDOW_TIMEOUT_MS), 0u) << "no file dialog";
        xdotool("sleep 1 " + choice);
        bool gone = false;
        for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
            xdotool("sleep 0.2 key Return");
            gone = x().wait_until_gone("^Open$", 6000);
        }
        ASSERT_TRUE(gone) << "the file dialog stayed open";
    }

    std::vector<uint32_t> reference_frame(const std::string& object, const View& view) {
        return ::reference_frame(folder_, object, view);
    }

    // Pixels of the client area (the bottom 600 x 400 of the window Wine
    // shows, under the menu bar) that differ from the expected ones, once
    // the window has caught up; on a mismatch the screen is saved.
    size_t mismatches(Window window, const std::vector<uint32_t>& expected) {
        return frame_mismatches(x(), window, expected, 1, folder_, &saved_);
    }

    std::string folder_;
    ChildProcess viewer_;
    int saved_ = 0;
};

// The ANSI calls speak UTF-8 by the executable's manifest, so a name
// outside the old code pages goes from the dialog through fopen into the
// title unchanged; without it the name would come back with '?' for what
// the code page lacks and fail to open.
TEST_F(WindowsViewerTest, ANameOutsideTheAnsiCodePageOpensAndTitlesTheWindow) {
    install_environment_map();
    const std::string name = "tore-\u00e9t\u00e9-\u0442\u043e\u0440.plg";
    std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/torus.plg", file("objects/" + name));
    start_viewer();
    const Window window = wait_for_main_window();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    open_first_listed();
    ASSERT_NE(x().wait_for_window(OBJECT_TITLE, WINDOW_TIMEOUT_MS), 0u) << "the object did not open";
    EXPECT_EQ(x().window_title(window),
              "3D Environment map of object: (" + windows_path(file("objects/" + name)) + ")");
    exit_by_menu();
}

// Started in another folder, say from a shortcut, the viewer that finds no
// env.map there reads the one beside the executable and offers its objects.
TEST_F(WindowsViewerTest, StartedElsewhereUsesTheFolderOfTheExecutable) {
    install_environment_map();
    install_object("torus.plg");
    ASSERT_TRUE(std::filesystem::create_directory(file("elsewhere")));
    start_viewer_in(file("elsewhere"));
    const Window window = wait_for_main_window();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    open_by_keyboard("torus.plg");
    ASSERT_NE(x().wait_for_window(OBJECT_TITLE, WINDOW_TIMEOUT_MS), 0u) << "the object did not open";
    EXPECT_EQ(x().window_title(window),
              "3D Environment map of object: (" + windows_path(file("objects/torus.plg")) + ")");
    // The close box, as a window manager asks for it, ends it like File / Exit.
    x().send_close_request(window);
    const ExitResult result = viewer_.wait(15000);
    ASSERT_TRUE(result.exited) << "the close request did not end the program";
    EXPECT_EQ(result.status, 0);
}

// The same with the executable at the root of a drive, started in a folder
// of that drive: the drive's root is the folder "R:\\", not "R:", which
// names the drive's current folder, here the one it was started in.
TEST_F(WindowsViewerTest, StartedElsewhereOnItsDriveFindsTheDataAtTheDrivesRoot) {
    install_environment_map();
    install_object("torus.plg");
    ASSERT_TRUE(std::filesystem::create_directory(file("sub")));
    // Drive R: is this case's folder, for Wine as for Windows.
    const std::string drive = g_session->scratch("prefix/dosdevices/r:");
    std::error_code ignored;
    std::filesystem::remove(drive, ignored);
    std::filesystem::create_directory_symlink(folder_, drive);
    struct DriveGone {
        std::string link;
        ~DriveGone() {
            std::error_code ignored;
            std::filesystem::remove(link, ignored);
        }
    } drive_gone{drive};
    start_viewer_in(file("sub"));
    const Window window = wait_for_main_window();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    open_by_keyboard("torus.plg");
    ASSERT_NE(x().wait_for_window(OBJECT_TITLE, WINDOW_TIMEOUT_MS), 0u) << "the object did not open";
    EXPECT_EQ(x().window_title(window), "3D Environment map of object: (R:\\objects\\torus.plg)");
    x().send_close_request(window);
    const ExitResult result = viewer_.wait(15000);
    ASSERT_TRUE(result.exited) << "the close request did not end the program";
    EXPECT_EQ(result.status, 0);
}

// Where Wine keeps the display's dots per inch.
const char* const DPI_KEY = "HKCU\\Control Panel\\Desktop";

// What the edition takes besides its menu: a file named on the command
// line or dropped on the window, the wheel, a scaled display; and the edges
// its users meet (a box where a console user would read standard error, a
// stray button release, the key press, the display's palette).
class WindowsEditionTest : public WindowsViewerTest {
protected:
    void start_with_arguments(const std::vector<std::string>& arguments,
                              std::vector<std::pair<std::string, std::string>> extra = {}) {
        start_viewer_in(folder_, extra, arguments);
    }

    // The torus named as the viewer's one argument, relative to its working
    // folder and spelled as a Windows user would; its window once it shows
    // the object.
    Window start_on_torus(std::vector<std::pair<std::string, std::string>> extra = {}) {
        install_environment_map();
        install_object("torus.plg");
        return start_on_installed_torus(extra);
    }

    // The same, with the torus and env.map already in place.
    Window start_on_installed_torus(std::vector<std::pair<std::string, std::string>> extra = {}) {
        start_with_arguments({"objects\\torus.plg"}, extra);
        return wait_for_focused(OBJECT_TITLE);
    }

    void release_after_a_press_on_the_about_box(Window window);

public:
    // One of Wine's own programs in the session's prefix, run to its end.
    bool run_wine(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {g_session->wine()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess child;
        if (!child.start(command, folder_, g_session->environment(), file("wine.out"), file("wine.err"))) return false;
        const ExitResult result = child.wait(60000);
        return result.exited && result.status == 0;
    }

    // Wine's dots per inch for the programs started from now on, and back
    // to its usual 96.
    bool set_dots_per_inch(int dpi) {
        return run_wine({"reg", "add", DPI_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"});
    }
    void usual_dots_per_inch() { run_wine({"reg", "delete", DPI_KEY, "/v", "LogPixels", "/f"}); }

protected:
    // The screen position of a client position, frame pixels times scale.
    std::string screen_at(Window window, int client_height, int cx, int cy) {
        int x0 = 0, y0 = 0;
        x().client_origin(window, client_height, &x0, &y0);
        return std::to_string(x0 + cx) + " " + std::to_string(y0 + cy);
    }
};

// Windows passes the command line in UTF-16; a name outside the old code
// pages reaches the open command and the title unchanged.
TEST_F(WindowsEditionTest, AnArgumentOutsideTheAnsiCodePageOpens) {
    install_environment_map();
    const std::string name = "tore-\u00e9t\u00e9-\u0442\u043e\u0440.plg";
    std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/torus.plg", file("objects/" + name));
    start_with_arguments({"objects\\" + name});
    const Window window = wait_for_focused(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    EXPECT_EQ(x().window_title(window),
              "3D Environment map of object: (" + windows_path(file("objects/" + name)) + ")");
    exit_by_menu();
}

// A file made CR LF twice (lines ending CR CR LF) with a blank line at its
// end: glint and the Qt viewer refuse it there, the line holding a CR once
// the reader has dropped the CR before its LF. The Windows edition reads the
// same bytes (no text mode of the C library turning CR LF into LF first):
// named on its command line, it ends as the open command does with a file it
// cannot read (start_with_unreadable_file.txt holds the others).
TEST_F(WindowsEditionTest, AFileMadeCrLfTwiceIsRefusedAsOnLinux) {
    install_environment_map();
    std::string twice;
    for (const char c : read_file(std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/torus.plg") + "\n")
        twice += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
    ASSERT_TRUE(write_file(file("objects/twice_crlf.plg"), twice));
    const int checked = std::system(
        ("'" + std::string(GLINT_EXE) + "' check '" + file("objects/twice_crlf.plg") + "' > /dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(checked) && WEXITSTATUS(checked) == 1) << "glint check does not refuse it";
    start_with_arguments({"objects\\twice_crlf.plg"});
    ASSERT_NE(wait_for_box("^Fatal Error!$"), 0u) << "no fatal-error box";
    // After start-up: the main window is there behind the box.
    EXPECT_NE(x().wait_for_window(MAIN_TITLE, 0), 0u);
    xdotool("key Return");
    const ExitResult result = viewer_.wait(15000);
    ASSERT_TRUE(result.exited);
    // The box, then the line naming the whole path, and status 1.
    EXPECT_EQ(result.status, 1);
    const std::string err = read_file(file("viewer.err"));
    EXPECT_EQ(err.rfind("glintvale: " + windows_path(file("objects/twice_crlf.plg")) + ":", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The scenarios of tests/scenarios, each from a fresh start of the viewer
// in a folder of its own, in the session's prefix.
class WindowsScenarioTest : public WindowsEditionTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WindowsScenarioTest, Replays) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(read_scenario(scenario_path(GetParam()), &scenario, &error)) << error;
    // Not a skip: one skipped case would report the whole run as skipped.
    const std::string reason = exception_for(scenario, "windows");
    if (!reason.empty()) {
        std::cout << GetParam() << " is not played in the Windows edition: " << reason << "\n";
        return;
    }
    XEdition windows;
    windows.name = "windows";
    windows.window_timeout_ms = WINDOW_TIMEOUT_MS;
    windows.pause = 0.2;
    windows.chooser_settle = 1;
    windows.move_focus = false;
    windows.refuses_ignored_drops = false;
    windows.opens_models = false;
    // The dialog starts in objects\ and the title holds the whole path,
    // also of an object named relative on the command line.
    windows.object_title = [&](const std::string& name, const std::string&) {
        return "3D Environment map of object: (" + windows_path(file("objects/" + name)) + ")";
    };
    windows.whole_path = [&](const std::string& path) { return windows_path(path); };
    // Standard output is in text mode, as on Windows: lines end in CR LF.
    windows.line_end = "\r\n";
    // The next cases run at the usual 96 dots per inch whatever happens.
    struct Restore {
        WindowsEditionTest* test;
        bool scaled = false;
        ~Restore() {
            if (scaled) test->usual_dots_per_inch();
        }
    } restore{this};
    windows.launch = [&](const ScenarioStart& start, ChildProcess* viewer) {
        if (start.scale != 1 || restore.scaled) {
            // 96 dots per inch a device pixel per frame pixel.
            if (!set_dots_per_inch(96 * start.scale)) return false;
            restore.scaled = true;
        }
        std::vector<std::pair<std::string, std::string>> extra;
        if (start.colours != 0) extra.push_back({"GLINTVALE_PALETTE_SIZE", std::to_string(start.colours)});
        // Spelled as a Windows user would.
        std::vector<std::string> arguments = start.arguments;
        for (std::string& argument : arguments) std::replace(argument.begin(), argument.end(), '/', '\\');
        std::vector<std::string> command = {g_session->wine(), file("glintvale.exe")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<std::pair<std::string, std::string>> environment = g_session->environment();
        environment.insert(environment.end(), extra.begin(), extra.end());
        return viewer->start(command, folder_, environment, file("viewer.out"), file("viewer.err"));
    };
    replay_scenario_in_x(scenario, windows, &x(), folder_, &saved_);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WindowsScenarioTest, ::testing::ValuesIn(scenario_parameters()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return scenario_test_name(info.param);
                         });

// Takes the dots per inch back to Wine's usual 96 when a case ends, so the
// next cases run unscaled whatever happened in it.
struct UsualDpiAfterwards {
    WindowsEditionTest* test;
    ~UsualDpiAfterwards() { test->usual_dots_per_inch(); }
};

// At 144 dots per inch (150 %) the frame is drawn at the whole factor below,
// 1: as on an unscaled display (the scenario scale.txt holds 200 %).
TEST_F(WindowsEditionTest, AOneAndAHalfScaleDisplayShowsTheFrameUnscaled) {
    const UsualDpiAfterwards restore{this};
    install_environment_map();
    install_object("torus.plg");
    ASSERT_TRUE(set_dots_per_inch(144)) << read_file(file("wine.err"));
    const Window window = start_on_installed_torus();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x().display(), window, &attributes));
    EXPECT_EQ(attributes.width, CLIENT_WIDTH);
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", {0, 60, TORUS_DISTANCE, false})), 0u) << "first frame";
    exit_by_menu();
}

// Whether the window shows the top left of `expected` (as many frame pixels
// as it shows whole) with each frame pixel a block of `scale` screen pixels,
// wherever its client area begins: the screen cannot hold the whole client
// area at large scales, and Wine then cuts the window to the screen.
bool shows_top_left_at_scale(const XServer& x, Window window, const std::vector<uint32_t>& expected, int scale) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display(), window, &attributes)) return false;
    // The part of the window on the screen, taken from the screen itself.
    Display* display = x.display();
    const Window root = DefaultRootWindow(display);
    int origin_x = 0, origin_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &origin_x, &origin_y, &child);
    origin_x = std::max(origin_x, 0);
    origin_y = std::max(origin_y, 0);
    const int width = std::min(attributes.width, DisplayWidth(display, DefaultScreen(display)) - origin_x);
    const int height = std::min(attributes.height, DisplayHeight(display, DefaultScreen(display)) - origin_y);
    if (width <= 0 || height <= 0) return false;
    XImage* image = XGetImage(display, root, origin_x, origin_y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    std::vector<uint32_t> shown(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x0 = 0; x0 < width; ++x0)
            shown[static_cast<size_t>(y) * width + x0] =
                static_cast<uint32_t>(image->f.get_pixel(image, x0, y)) & 0xFFFFFFu;
    image->f.destroy_image(image);  // XDestroyImage, whose header's macros gtest's names would meet
    // Frame pixels judged: the top left 100 x 60, by the middle of each
    // block, every edge pixel of a block as well, at each start the menu
    // bar and border leave.
    const int columns = 100, rows = 60;
    for (int top = 0; top + rows * scale <= height && top < 300; ++top) {
        for (int left = 0; left + columns * scale <= width && left < 40; ++left) {
            bool all = true;
            for (int fy = 0; fy < rows && all; ++fy) {
                for (int fx = 0; fx < columns && all; ++fx) {
                    const uint32_t want = expected[static_cast<size_t>(fy) * CLIENT_WIDTH + fx];
                    for (const int d : {0, scale / 2, scale - 1}) {
                        const size_t at = static_cast<size_t>(top + fy * scale + d) * width + left + fx * scale + d;
                        if (shown[at] != want) all = false;
                    }
                }
            }
            if (all) return true;
        }
    }
    return false;
}

// The scale stops at 8 frame pixels: at 768 dots per inch and past it, each
// frame pixel is an 8 x 8 block. Zoomed in, the torus fills the top left the
// screen shows.
TEST_F(WindowsEditionTest, TheScaleStopsAtEight) {
    const UsualDpiAfterwards restore{this};
    install_environment_map();
    install_object("torus.plg");
    for (const int dpi : {768, 960}) {
        SCOPED_TRACE(dpi);
        ASSERT_TRUE(set_dots_per_inch(dpi)) << read_file(file("wine.err"));
        const Window window = start_on_installed_torus();
        ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(x().display(), window, &attributes));
        int root_x = 0, root_y = 0;
        Window child = 0;
        XTranslateCoordinates(x().display(), window, DefaultRootWindow(x().display()), attributes.width / 2,
                              attributes.height / 2, &root_x, &root_y, &child);
        // Ten notches toward the screen, each a tenth of the distance nearer.
        int distance = TORUS_DISTANCE;
        std::string notches = "mousemove " + std::to_string(root_x) + " " + std::to_string(root_y);
        for (int i = 0; i < 10; ++i) {
            notches += " sleep 0.05 click 4";
            distance -= distance / 10;
        }
        xdotool(notches);
        const std::vector<uint32_t> expected = reference_frame("torus.plg", {0, 60, distance, false});
        std::vector<uint32_t> corner;
        for (int y = 0; y < 60; ++y)
            corner.insert(corner.end(), expected.begin() + y * CLIENT_WIDTH, expected.begin() + y * CLIENT_WIDTH + 100);
        ASSERT_GT(distinct_colours(corner), 20u) << "the top left shows too little to tell a scale by";
        bool shown = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            shown = shows_top_left_at_scale(x(), window, expected, 8);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_TRUE(shown) << "no 8 x 8 blocks of the frame";
        exit_by_menu();
    }
}

// A press on a window that goes away before its release, as the second
// click of a double click that closes the file dialog: X then sends the
// release to the window under the pointer, the main window. The About box
// closed by Enter with the button held makes the same sequence every time.
// Taken as the end of a drag, that release would turn the object as a drag
// from (0, 0).
TEST_F(WindowsEditionTest, AReleaseWithoutAPressInTheClientAreaIsNoDrag) {
    const Window window = start_on_torus();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    ASSERT_NO_FATAL_FAILURE(release_after_a_press_on_the_about_box(window));
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", {0, 60, TORUS_DISTANCE, true})), 0u)
        << "the release turned the object";
    exit_by_menu();
}

// The same after a drag of the viewer's own has ended: its release ends
// the press too, so a later stray release is no drag either.
TEST_F(WindowsEditionTest, AReleaseAfterADragHasEndedIsNoDragEither) {
    const Window window = start_on_torus();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    // 30 frame pixels right and up: -10 yaw, +10 pitch.
    xdotool("mousemove " + screen_at(window, CLIENT_HEIGHT, 300, 200) +
            " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + screen_at(window, CLIENT_HEIGHT, 315, 185) +
            " sleep 0.05 mousemove " + screen_at(window, CLIENT_HEIGHT, 330, 170) + " sleep 0.05 mouseup 1");
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", {350, 70, TORUS_DISTANCE, false})), 0u)
        << "after the drag";
    ASSERT_NO_FATAL_FAILURE(release_after_a_press_on_the_about_box(window));
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", {350, 70, TORUS_DISTANCE, true})), 0u)
        << "the stray release turned the object";
    exit_by_menu();
}

// Presses the button on the About box, closes the box by Enter with the
// button held, lets the button go over the client area, then presses W.
void WindowsEditionTest::release_after_a_press_on_the_about_box(Window window) {
    xdotool("key alt+h sleep 0.2 key a");
    const Window box = wait_for_box("^Information$");
    ASSERT_NE(box, 0u) << "no About box";
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x().display(), box, &attributes));
    int box_x = 0, box_y = 0;
    Window child = 0;
    XTranslateCoordinates(x().display(), box, DefaultRootWindow(x().display()), 0, 0, &box_x, &box_y, &child);
    // Inside its frame of text, above its button.
    const std::string on_box =
        std::to_string(box_x + attributes.width / 2) + " " + std::to_string(box_y + attributes.height * 2 / 5);
    xdotool("mousemove " + on_box + " sleep 0.2 mousedown 1 sleep 0.2 key Return");
    ASSERT_TRUE(x().wait_until_gone("^Information$", WINDOW_TIMEOUT_MS));
    xdotool("sleep 0.2 mousemove " + screen_at(window, CLIENT_HEIGHT, 450, 330) + " sleep 0.2 mouseup 1");
    // W comes after the release: once the wireframe shows, the release has
    // been handled.
    xdotool("sleep 0.2 key w");
}

// A key acts when it goes down; its release does nothing. Auto-repeat is
// off meanwhile, so a held key is one press.
TEST_F(WindowsEditionTest, AKeyActsOnItsPressNotItsRelease) {
    const Window window = start_on_torus();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    XAutoRepeatOff(x().display());
    XFlush(x().display());
    struct RepeatOn {
        Display* display;
        ~RepeatOn() {
            XAutoRepeatOn(display);
            XFlush(display);
        }
    } repeat_on{x().display()};
    xdotool("keydown Right");
    View view = {2, 60, TORUS_DISTANCE, false};
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", view)), 0u) << "the press did nothing";
    xdotool("keyup Right sleep 0.2 key w");
    view.wireframe = true;
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", view)), 0u) << "the release acted too";
    exit_by_menu();
}

// The refusal follows the display device's palette size only when the
// device has a palette; a true-colour device's SIZEPALETTE means nothing.
TEST_F(WindowsEditionTest, ThePaletteSizeCountsOnlyOnAPaletteDevice) {
    install_environment_map();
    struct Case {
        const char* device;
        bool refused;
    };
    for (const Case& c : {Case{"palette:16", true}, Case{"true-colour:16", false}, Case{"palette:256", false}}) {
        SCOPED_TRACE(c.device);
        start_with_arguments({}, {{"GLINTVALE_DISPLAY_DEVICE", c.device}});
        if (c.refused) {
            ASSERT_NE(wait_for_box("^Fatal Error$"), 0u) << "no refusal box";
            EXPECT_EQ(x().wait_for_window(MAIN_TITLE, 0), 0u) << "the main window appeared";
            xdotool("key Return");
        } else {
            const Window window = wait_for_main_window();
            ASSERT_NE(window, 0u) << "refused";
            EXPECT_EQ(x().wait_for_window("^Fatal Error$", 0), 0u);
            x().send_close_request(window);
        }
        const ExitResult result = viewer_.wait(15000);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
    }
}

}  // namespace
