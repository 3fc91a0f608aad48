// The frames window managers give the viewer's windows: the main window can
// be minimised but neither resized nor maximised; its dialogs and message
// boxes can be neither resized nor maximised, and under xfwm4 not minimised
// either. What a window manager offers is read from the actions it
// publishes on each window (_NET_WM_ALLOWED_ACTIONS), which is what its
// title-bar buttons and menus act on.
//
// openbox offers minimising on every dialog whatever its hints (it also
// draws a maximise button on fixed-size windows, one that does nothing: the
// action is withdrawn, which is what is checked here).
#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x_session.h"

namespace {

constexpr int WINDOW_TIMEOUT_MS = 15000;
// Longer than a session bus's 25-second call timeout, which a window
// manager's start may wait out once.
constexpr int WINDOW_MANAGER_TIMEOUT_MS = 40000;

struct WindowManager {
    const char* name;
    std::vector<std::string> command;
    bool dialogs_can_minimise;
};

void PrintTo(const WindowManager& manager, std::ostream* out) { *out << manager.name; }

const WindowManager MANAGERS[] = {
    {"openbox", {"/usr/bin/openbox", "--sm-disable"}, true},
    // xfwm4 keeps its settings in xfconf, which it reaches over a session bus.
    {"xfwm4", {"/usr/bin/dbus-run-session", "--", "/usr/bin/xfwm4", "--compositor=off", "--sm-client-disable"}, false},
};

class WindowFrameTest : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override {
        ASSERT_NE(std::string(GLINTVALE_EXE), "") << "the viewer is not part of this build";
        std::string error;
        ASSERT_TRUE(x_.start(folder_.file("xvfb.log"), &error)) << error;
        ASSERT_EQ(mkdir(folder_.file("home").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder_.file("runtime").c_str(), 0700), 0);
        ASSERT_TRUE(manager_.start(GetParam().command, folder_.path(), private_environment(), folder_.file("wm.out"),
                                   folder_.file("wm.err")));
        ASSERT_TRUE(wait_for_window_manager())
            << GetParam().name << " did not start: " << read_file(folder_.file("wm.err"));
    }

    void TearDown() override {
        viewer_.kill_now();
        x_.stop();
        // Without its display the window manager ends, and with it the
        // session bus that dbus-run-session started for it.
        manager_.wait(5000);
        if (HasFailure()) {
            folder_.keep();
            std::cerr << "test files kept in " << folder_.path() << "\n";
        }
    }

    std::vector<std::pair<std::string, std::string>> private_environment() const {
        return {{"HOME", folder_.file("home")},
                {"XDG_RUNTIME_DIR", folder_.file("runtime")},
                {"XDG_CONFIG_HOME", folder_.file("home/.config")},
                {"NO_AT_BRIDGE", "1"}};
    }

    // A window manager announces itself on the root window before it is
    // done starting: xfwm4 then still asks xfconf over its session bus for
    // its settings (on a loaded machine, seconds), and a window mapped
    // meanwhile gets no frame in time. Ready is a probe window the manager
    // has framed (reparented into a frame of its own).
    bool wait_for_window_manager() {
        Display* display = x_.display();
        const Window root = DefaultRootWindow(display);
        const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, probe);
        XFlush(display);
        bool framed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WINDOW_MANAGER_TIMEOUT_MS);
        do {
            Window probe_root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display, probe, &probe_root, &parent, &children, &count) != 0) {
                if (children != nullptr) XFree(children);
                framed = parent != root;
            }
            if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (!framed && std::chrono::steady_clock::now() < deadline);
        XDestroyWindow(display, probe);
        XSync(display, False);
        return framed;
    }

    std::vector<unsigned long> property_atoms(Window window, Atom property, Atom type) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(x_.display(), window, property, 0, 1024, False, type, &actual, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                const auto* items = reinterpret_cast<const unsigned long*>(data);
                values.assign(items, items + count);
            }
            XFree(data);
        }
        return values;
    }

    // The actions the window manager offers on the window, without the
    // _NET_WM_ACTION_ prefix, once it has published them.
    std::set<std::string> allowed_actions(Window window) {
        const Atom property = XInternAtom(x_.display(), "_NET_WM_ALLOWED_ACTIONS", False);
        std::set<std::string> names;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WINDOW_TIMEOUT_MS);
        do {
            for (unsigned long atom : property_atoms(window, property, XA_ATOM)) {
                char* name = XGetAtomName(x_.display(), static_cast<Atom>(atom));
                if (name == nullptr) continue;
                std::string text = name;
                XFree(name);
                const std::string prefix = "_NET_WM_ACTION_";
                if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
                names.insert(text);
            }
            if (!names.empty()) return names;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < deadline);
        return names;
    }

    void expect_fixed_frame(Window window, bool can_minimise, const std::string& what) {
        ASSERT_NE(window, 0u) << what << " did not appear";
        const std::set<std::string> actions = allowed_actions(window);
        ASSERT_FALSE(actions.empty()) << GetParam().name << " published no actions for " << what;
        EXPECT_TRUE(actions.count("CLOSE")) << what;
        EXPECT_TRUE(actions.count("MOVE")) << what;
        EXPECT_FALSE(actions.count("RESIZE")) << what << " can be resized";
        EXPECT_FALSE(actions.count("MAXIMIZE_HORZ") || actions.count("MAXIMIZE_VERT")) << what << " can be maximised";
        EXPECT_EQ(actions.count("MINIMIZE") != 0, can_minimise) << what;
    }

    Window wait_for(const std::string& title_regex) {
        const Window window = x_.wait_for_window(title_regex, WINDOW_TIMEOUT_MS);
        if (window != 0) run_command("xdotool windowfocus --sync " + std::to_string(window));
        return window;
    }

    void xdotool(const std::string& arguments) { ASSERT_EQ(run_command("xdotool " + arguments), 0) << arguments; }

    TempFolder folder_;
    XServer x_;
    ChildProcess manager_;
    ChildProcess viewer_;
};

TEST_P(WindowFrameTest, MainWindowMinimisesOnlyAndBoxesNeitherResizeNorMaximise) {
    // The installed default env.map; the frames do not depend on it.
    ASSERT_TRUE(write_file(folder_.file("env.map"), read_file(std::string(GLINT_SOURCE_DIR) + "/assets/env.map")));
    std::vector<std::pair<std::string, std::string>> environment = private_environment();
    environment.push_back({"QT_QPA_PLATFORM", "xcb"});
    ASSERT_TRUE(viewer_.start({GLINTVALE_EXE}, folder_.path(), environment, folder_.file("viewer.out"),
                              folder_.file("viewer.err")));
    const bool dialogs_minimise = GetParam().dialogs_can_minimise;

    expect_fixed_frame(wait_for("^Glintvale$"), true, "the main window");

    // Help's first item is Keys..., a message box like the others.
    xdotool("key alt+h sleep 0.15 key Return");
    expect_fixed_frame(wait_for("^Keys$"), dialogs_minimise, "the Keys box");
    xdotool("key Return");
    ASSERT_TRUE(x_.wait_until_gone("^Keys$", WINDOW_TIMEOUT_MS));

    xdotool("key alt+h sleep 0.15 key a");
    expect_fixed_frame(wait_for("^Information$"), dialogs_minimise, "the About box");
    xdotool("key Return");
    ASSERT_TRUE(x_.wait_until_gone("^Information$", WINDOW_TIMEOUT_MS));

    // Options / Left/Right Step... answered with 0 brings the message box.
    xdotool("key alt sleep 0.15 key Right sleep 0.15 key Down sleep 0.15 key Return");
    expect_fixed_frame(wait_for("^Input$"), dialogs_minimise, "the input dialog");
    // The dialog opens with the field's text selected: 0 replaces it.
    xdotool("sleep 0.1 type 0");
    xdotool("key Return");
    expect_fixed_frame(wait_for("^Error in input$"), dialogs_minimise, "the message box");
    xdotool("key Return");
    ASSERT_TRUE(x_.wait_until_gone("^Error in input$", WINDOW_TIMEOUT_MS));
    xdotool("sleep 0.1 key Escape");
    ASSERT_TRUE(x_.wait_until_gone("^Input$", WINDOW_TIMEOUT_MS));
}

// Where a window is on the screen: its centre, in root coordinates.
struct Centre {
    int x = 0, y = 0;
};

Centre centre_of(Display* display, Window window) {
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0, y = 0;
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0)
        return {};
    return {x + attributes.width / 2, y + attributes.height / 2};
}

// A file named at start-up that cannot be opened: the open command's box
// comes up centred on the main window where the window manager placed it,
// not where the window was before it was placed.
TEST_P(WindowFrameTest, TheBoxForAFileNamedAtStartUpIsCentredOnTheWindowAsPlaced) {
    ASSERT_TRUE(write_file(folder_.file("env.map"), read_file(std::string(GLINT_SOURCE_DIR) + "/assets/env.map")));
    std::vector<std::pair<std::string, std::string>> environment = private_environment();
    environment.push_back({"QT_QPA_PLATFORM", "xcb"});
    ASSERT_TRUE(viewer_.start({GLINTVALE_EXE, "none.plg"}, folder_.path(), environment, folder_.file("viewer.out"),
                              folder_.file("viewer.err")));
    const Window box = wait_for("^Fatal Error!$");
    ASSERT_NE(box, 0u) << "no box";
    const Window main = x_.wait_for_window("^Glintvale$", WINDOW_TIMEOUT_MS);
    ASSERT_NE(main, 0u);
    // The box as it settles after being mapped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Centre window_centre = centre_of(x_.display(), main);
    const Centre box_centre = centre_of(x_.display(), box);
    EXPECT_NEAR(box_centre.x, window_centre.x, 40) << GetParam().name;
    EXPECT_NEAR(box_centre.y, window_centre.y, 60) << GetParam().name;
    xdotool("key Return");
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowFrameTest, ::testing::ValuesIn(MANAGERS),
                         [](const testing::TestParamInfo<WindowManager>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
