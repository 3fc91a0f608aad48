// The frame of every real-window test of the Qt edition: an X server and a
// folder of its own (home/ and runtime/ for Qt's state, objects/ for the
// files the test opens), the viewer as a child process, and the folder kept
// for a look when the test fails.
#pragma once

// gtest before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>
#include <string>

#include "tests/e2e/x_session.h"

class QtWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::string(GLINTVALE_EXE), "") << "the viewer is not part of this build";
        ASSERT_FALSE(folder_.path().empty());
        std::string error;
        ASSERT_TRUE(x_.start(folder_.file("xvfb.log"), &error)) << error;
        ASSERT_EQ(mkdir(folder_.file("home").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder_.file("runtime").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder_.file("objects").c_str(), 0755), 0);
    }

    void TearDown() override {
        viewer_.kill_now();
        x_.stop();
        if (HasFailure()) {
            folder_.keep();
            std::cerr << "test files kept in " << folder_.path() << "\n";
        }
    }

    // A window once it is shown, with the keyboard focus: keys typed before
    // the window system has moved the focus would go elsewhere.
    Window wait_for_window(const std::string& title_regex) {
        const Window window = x_.wait_for_window(title_regex, WINDOW_TIMEOUT_MS);
        if (window != 0) run_command("xdotool windowfocus --sync " + std::to_string(window));
        return window;
    }

    // The close box; the viewer ends with status 0.
    void close_expecting_status_zero(Window window) {
        x_.send_close_request(window);
        const ExitResult result = viewer_.wait(10000);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
    }

    static constexpr int WINDOW_TIMEOUT_MS = 15000;
    TempFolder folder_;
    XServer x_;
    ChildProcess viewer_;
    int saved_ = 0;
};
