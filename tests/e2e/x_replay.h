// The X driver of the scenarios (x_walkthrough.h) as one record per replay:
// the session it starts (x_walkthrough.cpp), the dialogs, boxes, drops and
// models it works through (x_replay_dialogs.cpp), and the checks of titles,
// frames and output (x_replay_checks.cpp).
#pragma once

// gtest before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_walkthrough.h"

namespace x_replay {

inline const std::string INPUT_TITLE = "^Input$";
inline const std::string ABOUT_TITLE = "^Information$";
inline const std::string REFUSAL_TITLE = "^Error in input$";
inline const std::string CHOOSER_TITLE = "^Open$";
// The main window, with or without an object open.
inline const std::string MAIN_WINDOW_TITLE = "^(Glintvale$|3D Environment map of object: )";

// The Options popup's items from the top, as the scenario names them.
inline const std::map<std::string, int> OPTION_ITEMS = {{"left-right", 0}, {"up-down", 1}, {"zoom", 2}};

// Where the Input dialog's keyboard focus is: it opens on OK, and typing
// into the number field leaves it there (a refusal box gives it back).
// Where the Input dialog's focus is: in the number field with its text
// selected, as the dialog opens, or in the field after typing or a refusal.
enum class DialogFocus { FIELD_SELECTED, FIELD };

inline std::string data_file(const std::string& name) {
    return std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/" + name;
}

// The first view as an open leaves it: glint render without a distance.
inline constexpr View FIRST_VIEW = {0, 60, -1, false};

// A title as an extended regular expression that matches only itself.
std::string exact_title(const std::string& title);

// The key's X name, from the scenario key table.
const std::string& x_keysym(const std::string& name);

class XReplay {
public:
    XReplay(const Scenario& scenario, const XEdition& edition, XServer* x, const std::string& folder, int* saved)
        : s_(scenario), e_(edition), x_(x), folder_(folder), saved_(saved) {}

    void run();

private:
    std::string pause() const { return " sleep " + std::to_string(e_.pause) + " "; }
    std::string menu_path(const std::string& keys) const { return "key alt" + pause() + keys; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    void focus(Window window) const {
        if (e_.move_focus) run_command("xdotool windowfocus --sync " + std::to_string(window), 5);
    }

    // A dialog once it shows, with the keyboard focus where the edition
    // needs it.
    Window wait_for_dialog(const std::string& title) const;

    // After a dialog has gone: the keys go to the main window again.
    void back_to_main_window() const;

    // The main window once it shows, with the keyboard focus, found once
    // for each start: its width is the frame's at the scale, and the menu
    // bar is above the client area.
    Window main_window();

    // A client point in frame pixels on the screen.
    std::string at(const ScenarioPoint& point);

    // objects/<name> from tests/e2e/data, unless the folder has it.
    void install_object(const std::string& name) const;

    void start(const ScenarioStart& start);

    void play(const ScenarioStep& step, bool refusal_next);

    // The title polled until it is the expected one: a load ends with it.
    void expect_title(const std::string& expected);

    // Pixels of the top left 100 x 50 frame pixels, which a box centred
    // over the window leaves uncovered, that are not the colour (polled).
    size_t corner_mismatches(uint32_t colour);

    // A model of first_view_models.h: the Qt edition opens it through File /
    // Open Model...; one that reads no models opens what glint convert makes
    // of it, which is the frame expected of both. Done when the title names
    // what was opened.
    void open_test_model(const std::string& name);

    // The client area's border of background (the colour of its corner) on
    // every side, in frame pixels, with something inside it.
    void expect_border(int margin);

    // A real drop, as a Linux file manager makes it (XDND,
    // tests/e2e/x_transfer).
    void drop(const ScenarioStep& step);

    void box(const ScenarioStep& step);

    // A box without an owner has no window of the program's that Wine
    // could hand the keys to: it gets the X focus itself.
    void focus_box() const;

    // A message's @PATH (relative to the viewer's folder, @. the folder) as
    // the edition's messages name it.
    std::string whole_paths(const std::string& text) const;

    void expect_stderr(const ScenarioStep& step) const;

    // File / Open PLG... (or the item of that mnemonic), the keys of the
    // choice, then the closing key.
    // Wine's dialog lets a first Enter go by while it is still setting
    // itself up; so should the chooser stay, the closing key is pressed
    // again once it has had ample time to close, at most three times.
    void through_chooser(const std::string& choice, const std::string& closing_key, const std::string& item = "o");

    void about(const std::string& how);

    void answer_dialog(const std::string& how, bool refusal_next);

    const Scenario& s_;
    const XEdition& e_;
    XServer* x_;
    const std::string folder_;
    int* saved_;
    ChildProcess viewer_;
    Window window_ = 0;
    int scale_ = 1;
    std::string env_;       // the env.map the views are drawn with, in the viewer's folder
    std::string object_;    // the object open, in objects/
    std::string argument_;  // the command line's argument it came from, if it did
    Window dialog_ = 0;
    DialogFocus dialog_focus_ = DialogFocus::FIELD_SELECTED;
    Window about_box_ = 0;
    bool about_open_ = false;
    Window box_ = 0;
    std::string box_title_;
    bool models_written_ = false;  // objects/ holds first_view_models.h's models
};

}  // namespace x_replay
