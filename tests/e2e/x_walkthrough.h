// The walk-through replayed under an X server with xdotool, as a person at
// the keyboard and mouse would: the Qt edition's and the Windows edition's
// (under Wine) drivers. What differs between the two is said once, in an
// XEdition; everything the steps do is in tests/scenarios/walkthrough.txt.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/walkthrough.h"
#include "tests/e2e/x_session.h"

struct XEdition {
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
    // The main window's title with objects/<name> open.
    std::function<std::string(const std::string& name)> object_title;
    // How the viewer's standard output ends a line.
    std::string line_end = "\n";
};

// The viewer being driven: its X server, process, folder (with env.map and
// objects/ beside it, viewer.out inside) and main window.
struct XViewer {
    XServer* x = nullptr;
    ChildProcess* process = nullptr;
    std::string folder;
    Window window = 0;
    int* saved_screens = nullptr;
};

// Replays the steps against the viewer; every failure names its line of the
// scenario. Stops at the first step that cannot go on.
void replay_walkthrough_in_x(const std::vector<WalkStep>& steps, const XEdition& edition, const XViewer& viewer);
