// gtest before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/x_walkthrough.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_transfer.h"

namespace {

const std::string INPUT_TITLE = "^Input$";
const std::string ABOUT_TITLE = "^Information$";
const std::string REFUSAL_TITLE = "^Error in input$";
const std::string CHOOSER_TITLE = "^Open$";
// The main window, with or without an object open.
const std::string MAIN_WINDOW_TITLE = "^(Glintvale$|3D Environment map of object: )";

// The Options popup's items from the top, as the scenario names them.
const std::map<std::string, int> OPTION_ITEMS = {{"left-right", 0}, {"up-down", 1}, {"zoom", 2}};

// Where the Input dialog's keyboard focus is: it opens on OK, and typing
// into the number field leaves it there (a refusal box gives it back).
// Where the Input dialog's focus is: in the number field with its text
// selected, as the dialog opens, or in the field after typing or a refusal.
enum class DialogFocus { FIELD_SELECTED, FIELD };

std::string data_file(const std::string& name) { return std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/" + name; }

// The first view as an open leaves it: glint render without a distance.
constexpr View FIRST_VIEW = {0, 60, -1, false};

// A title as an extended regular expression that matches only itself.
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

class XReplay {
public:
    XReplay(const Scenario& scenario, const XEdition& edition, XServer* x, const std::string& folder, int* saved)
        : s_(scenario), e_(edition), x_(x), folder_(folder), saved_(saved) {}

    void run() {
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

private:
    std::string pause() const { return " sleep " + std::to_string(e_.pause) + " "; }
    std::string menu_path(const std::string& keys) const { return "key alt" + pause() + keys; }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

    void focus(Window window) const {
        if (e_.move_focus) run_command("xdotool windowfocus --sync " + std::to_string(window), 5);
    }

    // A dialog once it shows, with the keyboard focus where the edition
    // needs it.
    Window wait_for_dialog(const std::string& title) const {
        const Window window = x_->wait_for_window(title, e_.window_timeout_ms);
        if (window != 0) focus(window);
        return window;
    }

    // After a dialog has gone: the keys go to the main window again.
    void back_to_main_window() const {
        if (e_.move_focus)
            focus(window_);
        else
            xdotool(pause());
    }

    // The main window once it shows, with the keyboard focus, found once
    // for each start: its width is the frame's at the scale, and the menu
    // bar is above the client area.
    Window main_window() {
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

    // A client point in frame pixels on the screen.
    std::string at(const ScenarioPoint& point) {
        int x = 0, y = 0;
        x_->client_origin(main_window(), scale_ * CLIENT_HEIGHT, &x, &y);
        return std::to_string(x + scale_ * point.x) + " " + std::to_string(y + scale_ * point.y);
    }

    // objects/<name> from tests/e2e/data, unless the folder has it.
    void install_object(const std::string& name) const {
        if (!std::filesystem::exists(file("objects/" + name)) && std::filesystem::exists(data_file(name)))
            install_test_object(folder_, name);
    }

    void start(const ScenarioStart& start) {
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

    void play(const ScenarioStep& step, bool refusal_next) {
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
                                           file("objects/" + step.name),
                                           std::filesystem::copy_options::overwrite_existing);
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
                const std::string reach = dialog_focus_ == DialogFocus::FIELD_SELECTED
                                              ? ""
                                              : "key shift+Tab sleep 0.1 key Tab" + select + " ";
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
                EXPECT_EQ(frame_mismatches(*x_, window, reference_frame(folder_, object_, step.view, env_), scale_,
                                           folder_, saved_),
                          0u)
                    << "view yaw " << step.view.yaw << " pitch " << step.view.pitch << " distance "
                    << step.view.distance << (step.view.wireframe ? " wireframe" : " solid");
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

    // The title polled until it is the expected one: a load ends with it.
    void expect_title(const std::string& expected) {
        const Window window = main_window();
        ASSERT_NE(window, 0u);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e_.window_timeout_ms);
        std::string title = x_->window_title(window);
        while (title != expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            title = x_->window_title(window);
        }
        EXPECT_EQ(title, expected);
    }

    // Pixels of the top left 100 x 50 frame pixels, which a box centred
    // over the window leaves uncovered, that are not the colour (polled).
    size_t corner_mismatches(uint32_t colour) {
        const Window window = main_window();
        const int width = scale_ * CLIENT_WIDTH;
        size_t mismatches = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FRAME_TIMEOUT_MS);
        do {
            const std::vector<uint32_t> actual = x_->grab_client(window, width, scale_ * CLIENT_HEIGHT);
            mismatches = actual.empty() ? 1 : 0;
            for (int y = 0; y < scale_ * 50 && !actual.empty(); ++y) {
                for (int x = 0; x < scale_ * 100; ++x)
                    mismatches += actual[static_cast<size_t>(y) * width + x] != colour;
            }
            if (mismatches == 0) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return mismatches;
    }

    // A model of first_view_models.h: the Qt edition opens it through File /
    // Open Model...; one that reads no models opens what glint convert makes
    // of it, which is the frame expected of both. Done when the title names
    // what was opened.
    void open_test_model(const std::string& name) {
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

    // The client area's border of background (the colour of its corner) on
    // every side, in frame pixels, with something inside it.
    void expect_border(int margin) {
        const Window window = main_window();
        ASSERT_NE(window, 0u);
        const int width = scale_ * CLIENT_WIDTH, height = scale_ * CLIENT_HEIGHT;
        const std::vector<uint32_t> client = x_->grab_client(window, width, height);
        ASSERT_EQ(client.size(), static_cast<size_t>(width) * height) << "no client area";
        const uint32_t background = client[0];
        int left = width, right = -1, top = height, bottom = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (client[static_cast<size_t>(y) * width + x] == background) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
        ASSERT_GE(right, 0) << "nothing shows: the client area is all background";
        EXPECT_GE(left / scale_, margin) << "left";
        EXPECT_GE((width - 1 - right) / scale_, margin) << "right";
        EXPECT_GE(top / scale_, margin) << "top";
        EXPECT_GE((height - 1 - bottom) / scale_, margin) << "bottom";
    }

    // A real drop, as a Linux file manager makes it (XDND,
    // tests/e2e/x_transfer).
    void drop(const ScenarioStep& step) {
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

    void box(const ScenarioStep& step) {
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
                run_command(
                    "xdotool windowfocus " + std::string(e_.move_focus ? "--sync " : "") + std::to_string(window_), 5);
            return;
        }
        box_title_ = exact_title(step.text);
        box_ = x_->wait_for_window(box_title_, e_.window_timeout_ms);
        ASSERT_NE(box_, 0u) << "no box titled " << step.text;
        focus_box();
    }

    // A box without an owner has no window of the program's that Wine
    // could hand the keys to: it gets the X focus itself.
    void focus_box() const {
        run_command("xdotool windowfocus " + std::string(e_.move_focus ? "--sync " : "") + std::to_string(box_), 5);
    }

    // A message's @PATH (relative to the viewer's folder, @. the folder) as
    // the edition's messages name it.
    std::string whole_paths(const std::string& text) const {
        std::string written;
        for (size_t at = 0; at < text.size();) {
            const size_t mark = text.find('@', at);
            written += text.substr(at, mark - at);
            if (mark == std::string::npos) break;
            const size_t end = std::min(text.find_first_of(": \t", mark), text.size());
            const std::string path = text.substr(mark + 1, end - mark - 1);
            written += e_.whole_path(path == "." ? folder_ : file(path));
            at = end;
        }
        return written;
    }

    void expect_stderr(const ScenarioStep& step) const {
        const std::string err = read_file(file("viewer.err"));
        const std::string text = whole_paths(step.text);
        if (step.name == "has")
            EXPECT_NE(err.find(text), std::string::npos) << err;
        else if (step.name == "starts")
            EXPECT_EQ(err.rfind(text, 0), 0u) << err;
        else if (step.name == "one-line")
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        else if (step.name == "empty")
            EXPECT_EQ(err, "");
        else
            EXPECT_EQ(err.find("glintvale:"), std::string::npos) << err;
    }

    // File / Open PLG... (or the item of that mnemonic), the keys of the
    // choice, then the closing key.
    // Wine's dialog lets a first Enter go by while it is still setting
    // itself up; so should the chooser stay, the closing key is pressed
    // again once it has had ample time to close, at most three times.
    void through_chooser(const std::string& choice, const std::string& closing_key, const std::string& item = "o") {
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

    void about(const std::string& how) {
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
            x_->send_close_request(dialog_);
        }
        ASSERT_TRUE(x_->wait_until_gone(INPUT_TITLE, e_.window_timeout_ms)) << "the Input dialog stayed";
        dialog_ = 0;
        back_to_main_window();
    }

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

}  // namespace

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
