// The steps of a replay under X that work through a window of their own:
// the Input dialog, About, message boxes, the file chooser, drops and models.

// gtest before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_replay.h"
#include "tests/e2e/x_transfer.h"

namespace x_replay {

void XReplay::open_test_model(const std::string& name) {
    if (!models_written_) {
        ASSERT_EQ(run_command("'" + std::string(GLINT_FIRST_VIEW_MODELS) + "' '" + file("objects") + "'"), 0)
            << "first_view_models did not write the models";
        models_written_ = true;
    }
    const std::string plg = name + ".plg";
    const std::string command = "cd '" + folder_ + "' && '" + GLINT_EXE + "' convert 'objects/" + name +
                                "' -o 'objects/" + plg + "' > glint.out 2>&1";
    ASSERT_EQ(run_command("sh -c \"" + command + "\"", 60), 0) << read_file(file("glint.out"));
    object_ = plg;
    argument_ = "";
    if (e_.opens_models) {
        through_chooser("type --delay 15 '" + file("objects/" + name) + "'", "Return", "m");
        expect_title(e_.object_title(name, ""));
    } else {
        through_chooser("type --delay 15 '" + plg + "'", "Return");
        expect_title(e_.object_title(plg, ""));
    }
}

void XReplay::drop(const ScenarioStep& step) {
    std::vector<std::string> paths;
    for (const std::string& name : step.files) {
        install_object(name);
        paths.push_back(file("objects/" + name));
    }
    const Window window = main_window();
    ASSERT_NE(window, 0u);
    int x = 0, y = 0;
    x_->client_origin(window, scale_ * CLIENT_HEIGHT, &x, &y);
    const DropOutcome outcome =
        drop_files(window, x + scale_ * step.to.x, y + scale_ * step.to.y, paths, e_.window_timeout_ms);
    EXPECT_TRUE(outcome.aware) << "the window takes no drops (no XdndAware)";
    if (step.name != "opens") {
        if (e_.refuses_ignored_drops) {
            EXPECT_FALSE(outcome.accepted) << "a drop to be ignored was accepted";
        } else {
            EXPECT_TRUE(outcome.finished) << "no XdndFinished after the drop";
        }
        return;
    }
    EXPECT_TRUE(outcome.accepted && outcome.finished) << "the drop was not taken";
    // A dropped env.map opens as the environment of the views after it.
    const std::string& first = step.files[0];
    if (first.size() > 4 && first.compare(first.size() - 4, 4, ".map") == 0) {
        env_ = "objects/" + first;
    } else {
        object_ = first;
        argument_ = "";
    }
}

void XReplay::box(const ScenarioStep& step) {
    if (step.name == "ok") {
        ASSERT_NE(box_, 0u) << "no box is showing";
        // Steps since may have moved the focus to the main window.
        focus_box();
        xdotool("sleep 0.1 key Return");
        EXPECT_TRUE(x_->wait_until_gone(box_title_, e_.window_timeout_ms)) << "the box stayed";
        box_ = 0;
        // The box was given the X focus itself (focus_box); with it
        // gone, X hands the focus to no window of the program's, so it
        // goes back to the main window the same way.
        if (viewer_.running() && window_ != 0)
            run_command("xdotool windowfocus " + std::string(e_.move_focus ? "--sync " : "") + std::to_string(window_),
                        5);
        return;
    }
    box_title_ = exact_title(step.text);
    box_ = x_->wait_for_window(box_title_, e_.window_timeout_ms);
    ASSERT_NE(box_, 0u) << "no box titled " << step.text;
    focus_box();
}

void XReplay::focus_box() const {
    run_command("xdotool windowfocus " + std::string(e_.move_focus ? "--sync " : "") + std::to_string(box_), 5);
}

void XReplay::through_chooser(const std::string& choice, const std::string& closing_key, const std::string& item) {
    ASSERT_NE(main_window(), 0u);
    xdotool(menu_path("key Down" + pause() + "key " + item));
    ASSERT_NE(wait_for_dialog(CHOOSER_TITLE), 0u) << "no file chooser";
    xdotool("sleep " + std::to_string(e_.chooser_settle) + " " + choice);
    bool gone = false;
    for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
        xdotool("sleep 0.2 key " + closing_key);
        gone = x_->wait_until_gone(CHOOSER_TITLE, 6000);
    }
    ASSERT_TRUE(gone) << "the file chooser stayed open";
    back_to_main_window();
}

void XReplay::about(const std::string& how) {
    if (!about_open_) {
        ASSERT_NE(main_window(), 0u);
        xdotool("key alt+h" + pause() + "key a");
        about_box_ = wait_for_dialog(ABOUT_TITLE);
        ASSERT_NE(about_box_, 0u) << "no About box";
        about_open_ = true;
    }
    if (how == "open") return;
    if (how == "enter")
        xdotool("sleep 0.1 key Return");
    else
        x_->send_close_request(about_box_);
    ASSERT_TRUE(x_->wait_until_gone(ABOUT_TITLE, e_.window_timeout_ms)) << "the About box stayed";
    about_open_ = false;
    back_to_main_window();
}

void XReplay::answer_dialog(const std::string& how, bool refusal_next) {
    ASSERT_NE(dialog_, 0u) << "no Input dialog is open";
    if (how == "ok" || how == "enter") {
        // OK is the default button: Enter in the field presses it.
        xdotool("sleep 0.1 key Return");
        if (refusal_next) return;
    } else if (how == "cancel") {
        // Cancel is the tab stop before the field.
        xdotool("sleep 0.1 key shift+Tab sleep 0.1 key space");
    } else if (how == "esc") {
        xdotool("sleep 0.1 key Escape");
    } else {
        x_->send_close_request(dialog_);
    }
    ASSERT_TRUE(x_->wait_until_gone(INPUT_TITLE, e_.window_timeout_ms)) << "the Input dialog stayed";
    dialog_ = 0;
    back_to_main_window();
}

}  // namespace x_replay
