// The scenarios replayed under X: each start, the main window found with its
// focus, and every step handed to what plays it.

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

std::string exact_title(const std::string& title) {
    std::string pattern = "^";
    for (const char c : title) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

const std::string& x_keysym(const std::string& name) {
    for (const ScenarioKey& key : scenario_keys()) {
        if (key.name == name) return key.x_keysym;
    }
    static const std::string none;
    ADD_FAILURE() << "no key " << name << " in keys.table";
    return none;
}

void XReplay::run() {
    std::vector<const ScenarioStep*> played;
    for (const ScenarioStep& step : s_.steps) {
        if (plays_step(step, e_.name)) played.push_back(&step);
    }
    for (size_t i = 0; i < played.size(); ++i) {
        SCOPED_TRACE(scenario_step_place(s_, *played[i]));
        const bool refusal_next = i + 1 < played.size() && played[i + 1]->verb == ScenarioVerb::REFUSED;
        play(*played[i], refusal_next);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

Window XReplay::wait_for_dialog(const std::string& title) const {
    const Window window = x_->wait_for_window(title, e_.window_timeout_ms);
    if (window != 0) focus(window);
    return window;
}

void XReplay::back_to_main_window() const {
    if (e_.move_focus)
        focus(window_);
    else
        xdotool(pause());
}

Window XReplay::main_window() {
    if (window_ != 0) return window_;
    window_ = x_->wait_for_window(MAIN_WINDOW_TITLE, e_.window_timeout_ms);
    if (window_ == 0) {
        ADD_FAILURE() << "no main window; standard error:\n" << read_file(file("viewer.err"));
        return 0;
    }
    // Given the focus in every edition: without a window manager
    // nothing else gives it one.
    run_command("xdotool windowfocus --sync " + std::to_string(window_), 5);
    XWindowAttributes attributes;
    EXPECT_TRUE(XGetWindowAttributes(x_->display(), window_, &attributes));
    EXPECT_EQ(attributes.width, scale_ * CLIENT_WIDTH) << "the main window's width";
    EXPECT_GT(attributes.height, scale_ * CLIENT_HEIGHT) << "the main window's height";
    return window_;
}

std::string XReplay::at(const ScenarioPoint& point) {
    int x = 0, y = 0;
    x_->client_origin(main_window(), scale_ * CLIENT_HEIGHT, &x, &y);
    return std::to_string(x + scale_ * point.x) + " " + std::to_string(y + scale_ * point.y);
}

void XReplay::install_object(const std::string& name) const {
    if (!std::filesystem::exists(file("objects/" + name)) && std::filesystem::exists(data_file(name)))
        install_test_object(folder_, name);
}

void XReplay::start(const ScenarioStart& start) {
    viewer_.kill_now();
    window_ = 0;
    dialog_ = 0;
    box_ = 0;
    about_open_ = false;
    scale_ = start.scale;
    std::error_code ignored;
    std::filesystem::remove(file("env.map"), ignored);
    if (start.env_map.empty())
        std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/assets/env.map", file("env.map"));
    else if (start.env_map != "none")
        std::filesystem::copy_file(data_file(start.env_map), file("env.map"));
    argument_ = start.has_file ? start.arguments[0] : "";
    object_ = "";
    env_ = "env.map";
    const std::string objects = "objects/";
    if (argument_.rfind(objects, 0) == 0) {
        object_ = argument_.substr(objects.size());
        install_object(object_);
    }
    ASSERT_TRUE(e_.launch(start, &viewer_)) << "the viewer did not start";
}

void XReplay::play(const ScenarioStep& step, bool refusal_next) {
    switch (step.verb) {
        case ScenarioVerb::START: start(step.start); break;
        case ScenarioVerb::TITLE: expect_title(step.text); break;
        case ScenarioVerb::OBJECT_TITLE: expect_title(e_.object_title(step.name, argument_)); break;
        case ScenarioVerb::BLANK: {
            const std::vector<uint32_t> client =
                x_->grab_client(main_window(), scale_ * CLIENT_WIDTH, scale_ * CLIENT_HEIGHT);
            ASSERT_FALSE(client.empty()) << "no client area";
            EXPECT_EQ(distinct_colours(client), 1u) << "the client area is not one colour";
            break;
        }
        case ScenarioVerb::CORNER:
            EXPECT_EQ(corner_mismatches(static_cast<uint32_t>(std::stoul(step.text, nullptr, 16))), 0u);
            break;
        case ScenarioVerb::OPEN:
            install_object(step.name);
            object_ = step.name;
            argument_ = "";
            through_chooser("type --delay 15 '" + step.name + "'", "Return");
            break;
        case ScenarioVerb::SAMPLE:
            std::filesystem::create_directories(file("objects"));
            std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/assets/objects/" + step.name,
                                       file("objects/" + step.name), std::filesystem::copy_options::overwrite_existing);
            object_ = step.name;
            argument_ = "";
            through_chooser("type --delay 15 '" + step.name + "'", "Return");
            break;
        case ScenarioVerb::TEST_MODEL: open_test_model(step.name); break;
        case ScenarioVerb::FIRST_VIEW: {
            const Window window = main_window();
            ASSERT_NE(window, 0u);
            EXPECT_EQ(frame_mismatches(*x_, window, reference_frame(folder_, object_, FIRST_VIEW, env_), scale_,
                                       folder_, saved_),
                      0u)
                << "the first view of " << object_;
            break;
        }
        case ScenarioVerb::BORDER: expect_border(step.count); break;
        case ScenarioVerb::OPEN_CANCEL: through_chooser("", "Escape"); break;
        case ScenarioVerb::REOPEN: through_chooser("", "Return"); break;
        case ScenarioVerb::COPY:
            std::filesystem::copy_file(data_file(step.name), file("objects/" + step.text),
                                       std::filesystem::copy_options::overwrite_existing);
            break;
        case ScenarioVerb::DROP: drop(step); break;
        case ScenarioVerb::ENVIRONMENT:
            // Offered beside the viewer's own env.map, where the
            // chooser of File / Open Environment... starts.
            std::filesystem::copy_file(data_file(step.name), file(step.name),
                                       std::filesystem::copy_options::overwrite_existing);
            through_chooser("type --delay 15 '" + step.name + "'", "Return", "e");
            if (step.text != "refused") env_ = step.name;
            break;
        case ScenarioVerb::MODEL:
            // What the edition makes of it is the next steps' business:
            // the views of a converted model are not drawn here.
            install_object(step.name);
            through_chooser("type --delay 15 '" + step.name + "'", "Return", "m");
            break;
        case ScenarioVerb::KEY:
        case ScenarioVerb::HOLD: {
            // The X server drops a synthetic press of a key that is
            // already down, so a held key cannot be played as presses
            // without releases; its repeats reach the viewer as presses
            // all the same.
            std::string keys;
            for (int i = 0; i < step.count; ++i) keys += " " + x_keysym(step.name);
            main_window();
            xdotool("key --delay 40" + keys);
            break;
        }
        case ScenarioVerb::DRAG: {
            const ScenarioPoint half = {(step.from.x + step.to.x) / 2, (step.from.y + step.to.y) / 2};
            xdotool("mousemove " + at(step.from) + " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + at(half) +
                    " sleep 0.05 mousemove " + at(step.to) + " sleep 0.05 mouseup 1");
            break;
        }
        case ScenarioVerb::DRAG_OUT: {
            const ScenarioPoint outside = {CLIENT_WIDTH + 60, step.to.y};
            xdotool("mousemove " + at(step.from) + " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + at(step.to) +
                    " sleep 0.05 mousemove " + at(outside) + " sleep 0.05 mouseup 1 sleep 0.05 mousemove " +
                    at(step.to));
            break;
        }
        case ScenarioVerb::CLICK:
            xdotool("mousemove " + at(step.to) + " sleep 0.05 mousedown 1 sleep 0.05 mouseup 1");
            break;
        case ScenarioVerb::MOVE: xdotool("mousemove " + at(step.to) + " sleep 0.05"); break;
        case ScenarioVerb::WHEEL:
            // Buttons 4 and 5 are X's wheel notches away from and
            // towards the user.
            xdotool("mousemove " + at(step.to) + " sleep 0.1 click --repeat " +
                    std::to_string(step.count > 0 ? step.count : -step.count) + " --delay 40 " +
                    (step.count > 0 ? "4" : "5"));
            break;
        case ScenarioVerb::MENUBAR:
            main_window();
            xdotool("key " + std::string(step.name == "F10" ? "F10" : "alt") + pause() + "key Escape" + pause());
            break;
        case ScenarioVerb::ABOUT: about(step.name); break;
        // Help / Keys... by its letter; the box it opens is the next
        // step's to find.
        case ScenarioVerb::HELP:
            ASSERT_NE(main_window(), 0u);
            xdotool("key alt+h" + pause() + "key k");
            break;
        case ScenarioVerb::OPTIONS: {
            main_window();
            std::string keys = menu_path("key Right" + pause() + "key Down");
            for (int i = 0; i < OPTION_ITEMS.at(step.name); ++i) keys += pause() + "key Down";
            xdotool(keys + pause() + "key Return");
            dialog_ = wait_for_dialog(INPUT_TITLE);
            ASSERT_NE(dialog_, 0u) << "no Input dialog";
            dialog_focus_ = DialogFocus::FIELD_SELECTED;
            break;
        }
        case ScenarioVerb::FIELD_SHOWS:
            FAIL() << "a field's text cannot be read through X: play the step where it can (browser: ...)";
        case ScenarioVerb::FIELD_TYPE: {
            // Tab order: the number field, OK, Cancel. The dialog opens
            // with the field's text selected, so a number typed at once
            // replaces it; later, back and forth from the field selects
            // its text again.
            const std::string select = e_.select_field.empty() ? "" : " sleep 0.05 key " + e_.select_field;
            const std::string reach =
                dialog_focus_ == DialogFocus::FIELD_SELECTED ? "" : "key shift+Tab sleep 0.1 key Tab" + select + " ";
            xdotool("sleep 0.1 " + reach + "sleep 0.1 type '" + step.text + "'");
            dialog_focus_ = DialogFocus::FIELD;
            break;
        }
        case ScenarioVerb::DIALOG: answer_dialog(step.name, refusal_next); break;
        case ScenarioVerb::REFUSED: {
            ASSERT_NE(wait_for_dialog(REFUSAL_TITLE), 0u) << "no refusal box";
            xdotool("sleep 0.1 key Return");
            ASSERT_TRUE(x_->wait_until_gone(REFUSAL_TITLE, e_.window_timeout_ms));
            ASSERT_NE(x_->wait_for_window(INPUT_TITLE, 0), 0u) << "the Input dialog closed with the box";
            focus(dialog_);
            dialog_focus_ = DialogFocus::FIELD;
            break;
        }
        case ScenarioVerb::BOX: box(step); break;
        case ScenarioVerb::RUNNING: EXPECT_TRUE(viewer_.running()) << "the program has ended"; break;
        case ScenarioVerb::NO_WINDOW:
            EXPECT_EQ(x_->wait_for_window(MAIN_WINDOW_TITLE, 0), 0u) << "the main window appeared";
            break;
        case ScenarioVerb::NO_WINDOWS: EXPECT_EQ(x_->wait_for_window(".", 0), 0u) << "a window appeared"; break;
        case ScenarioVerb::ENDED: {
            const ExitResult result = viewer_.wait(e_.window_timeout_ms);
            window_ = 0;
            ASSERT_TRUE(result.exited) << "the program did not end";
            EXPECT_EQ(result.status, step.count);
            break;
        }
        case ScenarioVerb::VIEW: {
            const Window window = main_window();
            ASSERT_NE(window, 0u);
            EXPECT_EQ(frame_mismatches(*x_, window, reference_frame(folder_, object_, step.view, env_), scale_, folder_,
                                       saved_),
                      0u)
                << "view yaw " << step.view.yaw << " pitch " << step.view.pitch << " distance " << step.view.distance
                << (step.view.wireframe ? " wireframe" : " solid");
            break;
        }
        case ScenarioVerb::MARK: break;
        case ScenarioVerb::EXIT: {
            const Window window = main_window();
            ASSERT_NE(window, 0u);
            if (step.name == "menu")
                xdotool(menu_path("key Down" + pause() + "key x"));
            else
                x_->send_close_request(window);
            const ExitResult result = viewer_.wait(e_.window_timeout_ms);
            window_ = 0;
            ASSERT_TRUE(result.exited) << "exit " << step.name << " did not end the program";
            EXPECT_EQ(result.status, 0);
            break;
        }
        case ScenarioVerb::OUTPUT:
        case ScenarioVerb::OUTPUT_ONCE: {
            const std::string output = read_file(file("viewer.out"));
            const std::string line = step.text + e_.line_end;
            const size_t first = output.find(line);
            EXPECT_NE(first, std::string::npos) << output;
            if (step.verb == ScenarioVerb::OUTPUT_ONCE && first != std::string::npos) {
                EXPECT_EQ(output.find(line, first + 1), std::string::npos) << "printed more than once:\n" << output;
            }
            break;
        }
        case ScenarioVerb::STDOUT: {
            const std::string out = read_file(file("viewer.out"));
            if (step.name == "empty")
                EXPECT_EQ(out, "");
            else
                EXPECT_EQ(out.rfind(step.text, 0), 0u) << out;
            break;
        }
        case ScenarioVerb::STDERR: expect_stderr(step); break;
        case ScenarioVerb::NOTICE:
            FAIL() << "this edition has no notice line: play the step where it shows (browser: ...)";
    }
}

}  // namespace x_replay

using x_replay::XReplay;

void replay_scenario_in_x(const Scenario& scenario, const XEdition& edition, XServer* x, const std::string& folder,
                          int* saved) {
    XReplay(scenario, edition, x, folder, saved).run();
}

std::vector<std::string> scenario_parameters() { return scenario_files(); }

std::string scenario_test_name(const std::string& file) {
    std::string name = file.substr(0, file.rfind('.'));
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}
