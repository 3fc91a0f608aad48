// What the real-window tests of every edition share once the viewer runs
// under an X server: the client area's size, the view `glint render` draws
// for comparison, and the polled comparison of the screen with that frame.
// Each edition keeps its own way of starting the viewer and of driving its
// dialogs, which differ between Qt and Wine.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/x_session.h"
#include "tests/support/scenario.h"

constexpr int CLIENT_WIDTH = 600;
constexpr int CLIENT_HEIGHT = 400;
// How long a frame may take to catch up with the input before it counts as
// wrong.
constexpr int FRAME_TIMEOUT_MS = 5000;

inline const std::string MAIN_TITLE = "^Glintvale$";
inline const std::string OBJECT_TITLE = "^3D Environment map of object: ";

// tests/e2e/data/torus.plg: extent 400, so the first view is at distance
// 600.
constexpr int TORUS_DISTANCE = 600;

using View = ScenarioView;

// Copies tests/e2e/data/<name> into <folder>/objects/.
void install_test_object(const std::string& folder, const std::string& name);

// Adds what a Qt viewer under test runs with: Qt keeps its file-chooser
// state under HOME, so a private one (<folder>/home, with
// <folder>/runtime for XDG_RUNTIME_DIR, both made by the test) keeps the
// tests from reading or leaving anything there; and the X platform.
void add_private_qt_environment(const TempFolder& folder,
                                std::vector<std::pair<std::string, std::string>>* environment);

// `glint render` of <folder>/objects/<object> with <folder>/<env> at the
// view (a negative distance: the first view's, as glint render takes it
// without --distance), as 0xRRGGBB pixels of the client area's size; empty
// (and the test failed) when glint or the PNG let it down.
std::vector<uint32_t> reference_frame(const std::string& folder, const std::string& object, const View& view,
                                      const std::string& env = "env.map");

// Pixels of the client area that differ from the expected frame once the
// window has caught up (polled, bounded); each frame pixel is a scale x scale
// block on the screen. On a mismatch the screen is saved as
// <folder>/actual_<n>.png, n counted by *saved.
size_t frame_mismatches(const XServer& x, Window window, const std::vector<uint32_t>& expected, int scale,
                        const std::string& folder, int* saved);

// Saves width x height 0xRRGGBB pixels as an RGB PNG, to look at after a
// failure.
void save_screen(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path);

size_t distinct_colours(const std::vector<uint32_t>& pixels);

// xdotool with the arguments; the test fails when it does.
void xdotool(const std::string& arguments);
