// The scenarios of tests/scenarios replayed under an X server with xdotool,
// as a person at the keyboard and mouse would: the Qt edition's and the
// Windows edition's (under Wine) driver. What differs between the two is
// said once, in an XEdition; everything the steps do is in the scenario
// files.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/x_session.h"
#include "tests/support/scenario.h"

struct XEdition {
    std::string name;  // as a scenario names it: qt or windows
    int window_timeout_ms = 15000;
    // Seconds between the keys of a menu path, for each menu to open.
    double pause = 0.15;
    // Seconds a file chooser gets before the keys: Wine's lists the folder
    // after it shows, and a key pressed meanwhile goes by.
    double chooser_settle = 0.1;
    // Qt's windows need the X focus given to each dialog and back to the
    // main window; Wine hands the keys to the program's active window
    // itself, and a focus moved under it can confuse that.
    bool move_focus = true;
    // Keys that select the number field's text once Tab has reached it (a
    // Win32 edit control selects it on Tab by itself).
    std::string select_field;
    // Qt refuses a drop it will ignore in the drag protocol itself; Wine
    // takes every drop and hands it to the program, which ignores it.
    bool refuses_ignored_drops = true;
    // The edition opens models through File / Open Model... (the Qt
    // edition); else a `model` step opens what glint convert makes of it.
    bool opens_models = true;
    // The main window's title with objects/<name> open; `argument` is the
    // command line's argument when the object came from there, else empty.
    std::function<std::string(const std::string& name, const std::string& argument)> object_title;
    // A file's whole path as the edition's messages name it, from its
    // path on this machine (the Qt edition's own; Wine's drive Z:).
    std::function<std::string(const std::string& path)> whole_path = [](const std::string& path) { return path; };
    // How the viewer's standard output ends a line.
    std::string line_end = "\n";
    // Starts the viewer in its folder as a `start` step says, the folder
    // already holding what the step asks for (env.map, the objects); its
    // standard output and error go to viewer.out and viewer.err there.
    std::function<bool(const ScenarioStart& start, ChildProcess* viewer)> launch;
};

// Replays the scenario against the edition in FOLDER (its env.map and
// objects/ made there), under the X server; every failure names its line of
// the scenario. Stops at the first step that cannot go on. Screens that
// differ from the frame expected are saved in the folder, counted by
// *saved.
void replay_scenario_in_x(const Scenario& scenario, const XEdition& edition, XServer* x, const std::string& folder,
                          int* saved);

// The scenario files as test parameters, and a test's name for each
// (walkthrough.txt: walkthrough).
std::vector<std::string> scenario_parameters();
std::string scenario_test_name(const std::string& file);
