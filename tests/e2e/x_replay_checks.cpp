// The checks of a replay under X: titles, the frame and its border, the
// colour of a corner, and what the viewer wrote to its standard error.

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

// The title is read once before the loop, so a match costs no sleep. The last one read goes into
// the EXPECT, so a timeout reports the title the window really had.
void XReplay::expect_title(const std::string& expected) {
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

// Each round grabs a new frame and counts from zero, so the result belongs to the last grab and is
// not a sum over the rounds.
size_t XReplay::corner_mismatches(uint32_t colour) {
    const Window window = main_window();
    const int width = scale_ * CLIENT_WIDTH;
    size_t mismatches = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FRAME_TIMEOUT_MS);
    do {
        const std::vector<uint32_t> actual = x_->grab_client(window, width, scale_ * CLIENT_HEIGHT);
        // An empty grab counts as one mismatch, so a window that cannot be read is tried again and
        // does not pass as a match.
        mismatches = actual.empty() ? 1 : 0;
        // At scale 2 this covers rows 0 to 99 and columns 0 to 199. The index still steps by the
        // full client width for each row.
        for (int y = 0; y < scale_ * 50 && !actual.empty(); ++y) {
            for (int x = 0; x < scale_ * 100; ++x) mismatches += actual[static_cast<size_t>(y) * width + x] != colour;
        }
        if (mismatches == 0) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return mismatches;
}

void XReplay::expect_border(int margin) {
    const Window window = main_window();
    ASSERT_NE(window, 0u);
    const int width = scale_ * CLIENT_WIDTH, height = scale_ * CLIENT_HEIGHT;
    const std::vector<uint32_t> client = x_->grab_client(window, width, height);
    ASSERT_EQ(client.size(), static_cast<size_t>(width) * height) << "no client area";
    const uint32_t background = client[0];
    // The limits start inverted so that the first differing pixel sets all four. If there is none,
    // right stays -1, which the assertion after the loop catches.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (client[static_cast<size_t>(y) * width + x] == background) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, 0) << "nothing shows: the client area is all background";
    // The division rounds down to whole frame pixels: at scale 2, 9 free device pixels count as 4
    // and fail a margin of 5.
    EXPECT_GE(left / scale_, margin) << "left";
    EXPECT_GE((width - 1 - right) / scale_, margin) << "right";
    EXPECT_GE(top / scale_, margin) << "top";
    EXPECT_GE((height - 1 - bottom) / scale_, margin) << "bottom";
}

// With "bad @a.plg: x", "bad " is copied, "a.plg" is replaced by its whole path, and the loop goes
// on at the colon, which is therefore kept.
std::string XReplay::whole_paths(const std::string& text) const {
    std::string written;
    for (size_t at = 0; at < text.size();) {
        const size_t mark = text.find('@', at);
        // Without a further mark the count is huge and substr cuts it to the rest of the text, so
        // the tail is copied before the break.
        written += text.substr(at, mark - at);
        if (mark == std::string::npos) break;
        const size_t end = std::min(text.find_first_of(": \t", mark), text.size());
        const std::string path = text.substr(mark + 1, end - mark - 1);
        written += e_.whole_path(path == "." ? folder_ : file(path));
        at = end;
    }
    return written;
}

// rfind(text, 0) can match only at position 0, which makes it a prefix test. A step name outside
// the four compared here lands in the last branch.
void XReplay::expect_stderr(const ScenarioStep& step) const {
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

}  // namespace x_replay
