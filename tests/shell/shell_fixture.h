// Shared set-up of the shell tests: a working folder holding an env.map, the
// scripted backend reset, the view at its program-start state, and helpers
// that act on the main window the way the user would.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/scripted/scripted.h"
#include "view/view_state.h"

// The colour number every texel of the test env.map holds, and its colour.
constexpr uint8_t TEST_TEXEL = 5;
constexpr uint8_t TEST_RED = 200, TEST_GREEN = 100, TEST_BLUE = 50;

std::string fixture_path(const std::string& name);

// Writes an env.map of one stored block: a 256 x 256 texture of TEST_TEXEL
// whose palette gives that number the test colour.
void write_test_env_map(const std::string& path);

// Field by field, so padding never matters.
void expect_same_view(const ViewState& expected, const ViewState& actual);

// Runs action; returns the exit status when it ended the process, nothing
// when it returned.
template <typename Action>
std::optional<int> exit_status_of(Action action) {
    try {
        action();
    } catch (const ScriptedExit& exit) {
        return exit.status;
    }
    return std::nullopt;
}

// No window yet: the working folder and a fresh backend.
class ShellEnvironment : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static std::string work_folder_;
    static std::string start_folder_;
};

// The main window created and shown, as after start-up.
class ShellTest : public ShellEnvironment {
protected:
    void SetUp() override;

    intptr_t send(uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
    void key(uint32_t code) { send(MSG_KEY_DOWN, code); }
    void press(uint16_t x, uint16_t y) { send(MSG_BUTTON_DOWN, 0, pack_point(x, y)); }
    void move(uint16_t x, uint16_t y) { send(MSG_MOUSE_MOVE, 0, pack_point(x, y)); }
    void release(uint16_t x, uint16_t y) { send(MSG_BUTTON_UP, 0, pack_point(x, y)); }
    intptr_t command(uintptr_t id) { return send(MSG_COMMAND, id); }

    // File / Open answered with path; the open must not end the process.
    void open_object(const std::string& path);
    // File / Open answered with path, expected to end the process.
    std::optional<int> open_expecting_exit(const std::string& path);

    WindowHandle window_ = nullptr;
};

// The view right after opening cube250.plg: extent 250, so distance 375 and
// a zoom step of 3; the angle steps are 2. The frames count from there.
class OpenCubeTest : public ShellTest {
protected:
    void SetUp() override;

    int frames_since_setup() const { return scripted_present_count() - frames_before_; }
    int frames_before_ = 0;
};
