// gtest before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/x_walkthrough.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/e2e/viewer_session.h"

namespace {

const std::string INPUT_TITLE = "^Input$";
const std::string ABOUT_TITLE = "^Information$";
const std::string REFUSAL_TITLE = "^Error in input$";
const std::string CHOOSER_TITLE = "^Open$";

// The scenario's key names as xdotool's key symbols.
const std::map<std::string, std::string> KEY_SYMBOLS = {
    {"Left", "Left"},   {"Right", "Right"}, {"Up", "Up"}, {"Down", "Down"},
    {"Space", "space"}, {"V", "v"},         {"W", "w"},   {"Escape", "Escape"},
};

// The Options popup's items from the top, as the scenario names them.
const std::map<std::string, int> OPTION_ITEMS = {{"left-right", 0}, {"up-down", 1}, {"zoom", 2}};

// Where the Input dialog's keyboard focus is: it opens on OK, and typing
// into the number field leaves it there (a refusal box gives it back).
// Where the Input dialog's focus is: in the number field with its text
// selected, as the dialog opens, or in the field after typing or a refusal.
enum class DialogFocus { FIELD_SELECTED, FIELD };

class XReplay {
public:
    XReplay(const XEdition& edition, const XViewer& viewer) : e_(edition), v_(viewer) {}

    void run(const std::vector<WalkStep>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const WalkStep& step = steps[i];
            SCOPED_TRACE(walk_step_place(step));
            const bool refusal_next = i + 1 < steps.size() && steps[i + 1].verb == WalkVerb::REFUSED;
            play(step, refusal_next);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

private:
    std::string pause() const { return " sleep " + std::to_string(e_.pause) + " "; }
    std::string menu_path(const std::string& keys) const { return "key alt" + pause() + keys; }

    void focus(Window window) const {
        if (e_.move_focus) run_command("xdotool windowfocus --sync " + std::to_string(window), 5);
    }

    // A dialog once it shows, with the keyboard focus where the edition
    // needs it.
    Window wait_for_dialog(const std::string& title) const {
        const Window window = v_.x->wait_for_window(title, e_.window_timeout_ms);
        if (window != 0) focus(window);
        return window;
    }

    // After a dialog has gone: the keys go to the main window again.
    void back_to_main_window() const {
        if (e_.move_focus)
            focus(v_.window);
        else
            xdotool(pause());
    }

    std::string at(const WalkPoint& point) const {
        int x = 0, y = 0;
        v_.x->client_origin(v_.window, CLIENT_HEIGHT, &x, &y);
        return std::to_string(x + point.x) + " " + std::to_string(y + point.y);
    }

    void play(const WalkStep& step, bool refusal_next) {
        switch (step.verb) {
            case WalkVerb::TITLE: expect_title(step.text); break;
            case WalkVerb::OBJECT_TITLE: expect_title(e_.object_title(step.name)); break;
            case WalkVerb::BLANK: {
                const std::vector<uint32_t> client = v_.x->grab_client(v_.window, CLIENT_WIDTH, CLIENT_HEIGHT);
                ASSERT_FALSE(client.empty()) << "no client area";
                EXPECT_EQ(distinct_colours(client), 1u) << "the client area is not one colour";
                break;
            }
            case WalkVerb::OPEN:
                if (!std::filesystem::exists(v_.folder + "/objects/" + step.name))
                    install_test_object(v_.folder, step.name);
                object_ = step.name;
                through_chooser("type --delay 15 '" + step.name + "'", "Return");
                break;
            case WalkVerb::OPEN_CANCEL: through_chooser("", "Escape"); break;
            case WalkVerb::REOPEN: through_chooser("", "Return"); break;
            case WalkVerb::KEY:
            case WalkVerb::HOLD: {
                // The X server drops a synthetic press of a key that is
                // already down, so a held key cannot be played as presses
                // without releases; its repeats reach the viewer as presses
                // all the same.
                std::string keys;
                for (int i = 0; i < step.count; ++i) keys += " " + KEY_SYMBOLS.at(step.name);
                xdotool("key --delay 40" + keys);
                break;
            }
            case WalkVerb::DRAG: {
                const WalkPoint half = {(step.from.x + step.to.x) / 2, (step.from.y + step.to.y) / 2};
                xdotool("mousemove " + at(step.from) + " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + at(half) +
                        " sleep 0.05 mousemove " + at(step.to) + " sleep 0.05 mouseup 1");
                break;
            }
            case WalkVerb::DRAG_OUT: {
                const WalkPoint outside = {CLIENT_WIDTH + 60, step.to.y};
                xdotool("mousemove " + at(step.from) + " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + at(step.to) +
                        " sleep 0.05 mousemove " + at(outside) + " sleep 0.05 mouseup 1 sleep 0.05 mousemove " +
                        at(step.to));
                break;
            }
            case WalkVerb::CLICK:
                xdotool("mousemove " + at(step.to) + " sleep 0.05 mousedown 1 sleep 0.05 mouseup 1");
                break;
            case WalkVerb::MOVE: xdotool("mousemove " + at(step.to) + " sleep 0.05"); break;
            case WalkVerb::WHEEL:
                // Buttons 4 and 5 are X's wheel notches away from and
                // towards the user.
                xdotool("mousemove " + at(step.to) + " sleep 0.05 click --repeat " +
                        std::to_string(step.count > 0 ? step.count : -step.count) + " --delay 40 " +
                        (step.count > 0 ? "4" : "5"));
                break;
            case WalkVerb::MENUBAR:
                xdotool("key " + std::string(step.name == "F10" ? "F10" : "alt") + pause() + "key Escape" + pause());
                break;
            case WalkVerb::ABOUT: about(step.name); break;
            case WalkVerb::OPTIONS: {
                std::string keys = menu_path("key Right" + pause() + "key Down");
                for (int i = 0; i < OPTION_ITEMS.at(step.name); ++i) keys += pause() + "key Down";
                xdotool(keys + pause() + "key Return");
                dialog_ = wait_for_dialog(INPUT_TITLE);
                ASSERT_NE(dialog_, 0u) << "no Input dialog";
                dialog_focus_ = DialogFocus::FIELD_SELECTED;
                break;
            }
            case WalkVerb::FIELD_SHOWS:
                // The field's text cannot be read through X; the browser's
                // driver checks it.
                break;
            case WalkVerb::FIELD_TYPE: {
                // Tab order: the number field, OK, Cancel. The dialog opens
                // with the field's text selected, so a number typed at once
                // replaces it; later, back and forth from the field selects
                // its text again.
                const std::string select = e_.select_field.empty() ? "" : " sleep 0.05 key " + e_.select_field;
                const std::string reach = dialog_focus_ == DialogFocus::FIELD_SELECTED
                                              ? ""
                                              : "key shift+Tab sleep 0.1 key Tab" + select + " ";
                xdotool("sleep 0.1 " + reach + "sleep 0.1 type '" + step.text + "'");
                dialog_focus_ = DialogFocus::FIELD;
                break;
            }
            case WalkVerb::DIALOG: answer_dialog(step.name, refusal_next); break;
            case WalkVerb::REFUSED: {
                ASSERT_NE(wait_for_dialog(REFUSAL_TITLE), 0u) << "no refusal box";
                xdotool("sleep 0.1 key Return");
                ASSERT_TRUE(v_.x->wait_until_gone(REFUSAL_TITLE, e_.window_timeout_ms));
                ASSERT_NE(v_.x->wait_for_window(INPUT_TITLE, 0), 0u) << "the Input dialog closed with the box";
                focus(dialog_);
                dialog_focus_ = DialogFocus::FIELD;
                break;
            }
            case WalkVerb::VIEW:
                EXPECT_EQ(frame_mismatches(*v_.x, v_.window, reference_frame(v_.folder, object_, step.view), 1,
                                           v_.folder, v_.saved_screens),
                          0u)
                    << "view yaw " << step.view.yaw << " pitch " << step.view.pitch << " distance "
                    << step.view.distance << (step.view.wireframe ? " wireframe" : " solid");
                break;
            case WalkVerb::EXIT: {
                if (step.name == "menu")
                    xdotool(menu_path("key Down" + pause() + "key x"));
                else
                    v_.x->send_close_request(v_.window);
                const ExitResult result = v_.process->wait(e_.window_timeout_ms);
                ASSERT_TRUE(result.exited) << "exit " << step.name << " did not end the program";
                EXPECT_EQ(result.status, 0);
                break;
            }
            case WalkVerb::OUTPUT: {
                const std::string output = read_file(v_.folder + "/viewer.out");
                EXPECT_NE(output.find(step.text + e_.line_end), std::string::npos) << output;
                break;
            }
        }
    }

    // The title polled until it is the expected one: a load ends with it.
    void expect_title(const std::string& expected) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e_.window_timeout_ms);
        std::string title = v_.x->window_title(v_.window);
        while (title != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            title = v_.x->window_title(v_.window);
        }
        EXPECT_EQ(title, expected);
    }

    // File / Open PLG..., the keys of the choice, then the closing key.
    // Wine's dialog lets a first Enter go by while it is still setting
    // itself up; so should the chooser stay, the closing key is pressed
    // again once it has had ample time to close, at most three times.
    void through_chooser(const std::string& choice, const std::string& closing_key) {
        xdotool(menu_path("key Down" + pause() + "key o"));
        ASSERT_NE(wait_for_dialog(CHOOSER_TITLE), 0u) << "no file chooser";
        xdotool("sleep " + std::to_string(e_.chooser_settle) + " " + choice);
        bool gone = false;
        for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
            xdotool("sleep 0.2 key " + closing_key);
            gone = v_.x->wait_until_gone(CHOOSER_TITLE, 6000);
        }
        ASSERT_TRUE(gone) << "the file chooser stayed open";
        back_to_main_window();
    }

    void about(const std::string& how) {
        xdotool("key alt+h" + pause() + "key a");
        const Window box = wait_for_dialog(ABOUT_TITLE);
        ASSERT_NE(box, 0u) << "no About box";
        if (how == "enter")
            xdotool("sleep 0.1 key Return");
        else
            v_.x->send_close_request(box);
        ASSERT_TRUE(v_.x->wait_until_gone(ABOUT_TITLE, e_.window_timeout_ms)) << "the About box stayed";
        back_to_main_window();
    }

    void answer_dialog(const std::string& how, bool refusal_next) {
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
            v_.x->send_close_request(dialog_);
        }
        ASSERT_TRUE(v_.x->wait_until_gone(INPUT_TITLE, e_.window_timeout_ms)) << "the Input dialog stayed";
        dialog_ = 0;
        back_to_main_window();
    }

    const XEdition& e_;
    const XViewer& v_;
    std::string object_;
    Window dialog_ = 0;
    DialogFocus dialog_focus_ = DialogFocus::FIELD_SELECTED;
};

}  // namespace

void replay_walkthrough_in_x(const std::vector<WalkStep>& steps, const XEdition& edition, const XViewer& viewer) {
    XReplay(edition, viewer).run(steps);
}
