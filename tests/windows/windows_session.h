// What the Windows edition's cases share: Wine, its prefix and X server for
// the whole run, and the fixtures that start glintvale.exe in a folder of
// its own and compare its client area with the frames expected.
#pragma once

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

namespace windows_test {

// The first window of a fresh prefix waits for Wine's desktop process.
inline constexpr int WINDOW_TIMEOUT_MS = 30000;

inline bool is_file(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Wine as Debian installs it (wine64 outside PATH), or as GLINT_WINE names it.
inline std::string wine_program() {
    if (const char* named = std::getenv("GLINT_WINE"); named != nullptr && named[0] != '\0') return named;
    for (const char* candidate : {"/usr/lib/wine/wine64", "/usr/bin/wine64", "/usr/bin/wine"}) {
        if (is_file(candidate)) return candidate;
    }
    return "";
}

// The server beside the loader: it ends every process of one prefix.
inline std::string wineserver_program(const std::string& wine) {
    const std::string beside = std::filesystem::path(wine).parent_path() / "wineserver";
    return is_file(beside) ? beside : "wineserver";
}

// How Wine names a Unix path: drive Z: is the root.
inline std::string windows_path(const std::string& unix_path) {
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

// The one session of the run (windows_viewer_test.cpp).
extern WineSession* const g_session;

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

// Where Wine keeps the display's dots per inch.
inline constexpr const char* DPI_KEY = "HKCU\\Control Panel\\Desktop";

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

}  // namespace windows_test
