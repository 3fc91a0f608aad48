// The viewer in a real window: each test starts its own Xvfb, starts the
// glintvale binary in a folder of its own and drives it with xdotool as a
// person would (menus by keyboard, the real file chooser, keys, drags).
// Every scenario of tests/scenarios is one test here, its client area
// compared pixel for pixel with `glint render` of each view; the rest are
// the Qt edition's own ways to end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/qt_window_test.h"
#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_session.h"
#include "tests/e2e/x_walkthrough.h"
#include "tests/support/scenario.h"

namespace {

class ViewerWindowTest : public QtWindowTest {
protected:
    // The viewer with the shipped env.map, nothing else.
    void start_viewer() {
        std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/assets/env.map", folder_.file("env.map"));
        std::vector<std::pair<std::string, std::string>> environment;
        add_private_qt_environment(folder_, &environment);
        ASSERT_TRUE(viewer_.start({GLINTVALE_EXE}, folder_.path(), environment, folder_.file("viewer.out"),
                                  folder_.file("viewer.err")));
    }
};

// How the Qt edition is started and shows its titles, for the scenarios.
class QtScenarioTest : public QtWindowTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(QtScenarioTest, Replays) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(read_scenario(scenario_path(GetParam()), &scenario, &error)) << error;
    const std::string reason = exception_for(scenario, "qt");
    if (!reason.empty()) GTEST_SKIP() << reason;

    XEdition qt;
    qt.name = "qt";
    qt.window_timeout_ms = WINDOW_TIMEOUT_MS;
    qt.select_field = "ctrl+a";
    // The title holds the whole path, as the chooser gives it (it starts in
    // objects/) and as an argument relative to the folder opens.
    qt.object_title = [&](const std::string& name, const std::string&) {
        return "3D Environment map of object: (" + folder_.file("objects/" + name) + ")";
    };
    qt.launch = [&](const ScenarioStart& start, ChildProcess* viewer) {
        std::vector<std::pair<std::string, std::string>> environment;
        add_private_qt_environment(folder_, &environment);
        if (start.colours != 0) environment.push_back({"GLINTVALE_PALETTE_SIZE", std::to_string(start.colours)});
        if (start.scale != 1) environment.push_back({"QT_SCALE_FACTOR", std::to_string(start.scale)});
        std::vector<std::string> argv = {GLINTVALE_EXE};
        argv.insert(argv.end(), start.arguments.begin(), start.arguments.end());
        return viewer->start(argv, folder_.path(), environment, folder_.file("viewer.out"), folder_.file("viewer.err"));
    };
    replay_scenario_in_x(scenario, qt, &x_, folder_.path(), &saved_);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, QtScenarioTest, ::testing::ValuesIn(scenario_parameters()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return scenario_test_name(info.param);
                         });

TEST_F(ViewerWindowTest, FileExitEndsWithStatusZero) {
    start_viewer();
    ASSERT_NE(wait_for_window(MAIN_TITLE), 0u) << read_file(folder_.file("viewer.err"));
    xdotool("key alt sleep 0.15 key Down sleep 0.15 key x");
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

TEST_F(ViewerWindowTest, AltF4EndsWithStatusZero) {
    start_viewer();
    const Window window = wait_for_window(MAIN_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    // The About box answers to its button's letter alone; then Alt+F4
    // closes the main window.
    xdotool("key alt+h sleep 0.15 key a");
    ASSERT_NE(wait_for_window("^Information$"), 0u) << "no About box";
    xdotool("sleep 0.1 key o");
    ASSERT_TRUE(x_.wait_until_gone("^Information$", WINDOW_TIMEOUT_MS));
    run_command("xdotool windowfocus --sync " + std::to_string(window));
    xdotool("key alt+F4");
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
