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

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_walkthrough.h"
#include "tests/support/scenario.h"
#include "tests/windows/windows_session.h"

namespace windows_test {

WineSession* const g_session = static_cast<WineSession*>(::testing::AddGlobalTestEnvironment(new WineSession));

namespace {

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

}  // namespace
}  // namespace windows_test
