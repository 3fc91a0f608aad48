// What only the Qt edition has to show with a file named on its command
// line (a decimal-comma locale, a screen scaled by one and a half, its
// window icon); the scenarios of tests/scenarios hold what every edition
// does. Each test starts its own Xvfb and the glintvale binary in a folder
// of its own, and compares the client area with `glint render` of the same
// view.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/qt_window_test.h"
#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_session.h"
#include "tests/e2e/x_transfer.h"

namespace {

// torus.plg opens at yaw 0, pitch 60, distance 600.
constexpr View TORUS_START = {0, 60, TORUS_DISTANCE, false};

std::string object_title(const std::string& path) { return "3D Environment map of object: (" + path + ")"; }

class ViewerOpenTest : public QtWindowTest {
protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The shipped env.map: any map will do, glint renders with the same.
        std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/assets/env.map", folder_.file("env.map"));
        install_test_object(folder_.path(), "torus.plg");
    }

    void start_viewer(const std::vector<std::string>& arguments,
                      std::vector<std::pair<std::string, std::string>> environment = {}) {
        add_private_qt_environment(folder_, &environment);
        std::vector<std::string> argv = {GLINTVALE_EXE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(
            viewer_.start(argv, folder_.path(), environment, folder_.file("viewer.out"), folder_.file("viewer.err")));
    }

    std::vector<uint32_t> reference(const View& view) { return reference_frame(folder_.path(), "torus.plg", view); }

    size_t mismatches(Window window, const View& view, int scale = 1) {
        return frame_mismatches(x_, window, reference(view), scale, folder_.path(), &saved_);
    }

    // Screen pixels of the client area at a scale that differ from the frame
    // shown by the nearest-neighbour rule (device pixel d shows frame pixel
    // d / scale, rounded down), polled until the frame is there; on a
    // mismatch the screen is saved.
    size_t scaled_mismatches(Window window, const View& view, double scale) {
        const std::vector<uint32_t> expected = reference(view);
        const int width = static_cast<int>(CLIENT_WIDTH * scale), height = static_cast<int>(CLIENT_HEIGHT * scale);
        size_t best = expected.size();
        std::vector<uint32_t> actual;
        for (int attempt = 0; attempt < 100 && best != 0; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            actual = x_.grab_client(window, width, height);
            if (actual.empty()) continue;
            size_t mismatches = 0;
            for (int y = 0; y < height; ++y) {
                const int frame_y = static_cast<int>(y / scale);
                for (int x = 0; x < width; ++x) {
                    mismatches += actual[static_cast<size_t>(y) * width + x] !=
                                  expected[static_cast<size_t>(frame_y) * CLIENT_WIDTH + static_cast<int>(x / scale)];
                }
            }
            best = std::min(best, mismatches);
        }
        if (best != 0) save_screen(actual, width, height, folder_.file("actual_" + std::to_string(++saved_) + ".png"));
        return best;
    }
};

// Qt hands the user's locale to the C library; under one that writes a
// decimal comma, the reader's sscanf would stop at "399.0"'s point and the
// file be refused. The same torus with ".0" after every coordinate shows the
// torus's own first frame.
TEST_F(ViewerOpenTest, UnderADecimalCommaLocaleCoordinatesWithAPointStillRead) {
    const std::string locales = folder_.file("locales");
    ASSERT_EQ(mkdir(locales.c_str(), 0755), 0);
    ASSERT_EQ(run_command("localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1", 60), 0)
        << "localedef could not make the de_DE.UTF-8 locale (Debian package locales)";
    std::string torus = read_file(std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/torus.plg");
    std::string decimal;
    bool in_vertices = false;
    int line_number = 0;
    size_t start = 0;
    while (start < torus.size()) {
        const size_t end = torus.find('\n', start);
        const std::string line = torus.substr(start, end - start);
        start = end == std::string::npos ? torus.size() : end + 1;
        // Line 1 is the header; the 391 vertex lines follow it.
        in_vertices = line_number >= 1 && line_number <= 391;
        ++line_number;
        if (!in_vertices) {
            decimal += line + "\n";
            continue;
        }
        std::string written;
        size_t word = 0;
        while (word < line.size()) {
            const size_t space = line.find(' ', word);
            written += line.substr(word, space - word) + ".0";
            if (space == std::string::npos) break;
            written += ' ';
            word = space + 1;
        }
        decimal += written + "\n";
    }
    ASSERT_TRUE(write_file(folder_.file("objects/decimal.plg"), decimal));

    start_viewer({"objects/decimal.plg"}, {{"LOCPATH", locales}, {"LC_ALL", "de_DE.UTF-8"}});
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    EXPECT_EQ(x_.window_title(window), object_title(folder_.file("objects/decimal.plg")));
    EXPECT_EQ(mismatches(window, TORUS_START), 0u);
    close_expecting_status_zero(window);
}

// A name longer than the open command takes gets the same box as a file it
// cannot read (start_with_unreadable_file.txt holds those): the window is up
// first, then the box, then one line on standard error and status 1.
TEST_F(ViewerOpenTest, AnArgumentLongerThanTheOpenCommandTakesEndsWithItsBox) {
    start_viewer({"objects/" + std::string(4100, 'n') + ".plg"});
    ASSERT_NE(x_.wait_for_window(MAIN_TITLE, WINDOW_TIMEOUT_MS), 0u) << read_file(folder_.file("viewer.err"));
    ASSERT_NE(wait_for_window("^Fatal Error!$"), 0u) << "no fatal-error box";
    EXPECT_TRUE(viewer_.running());
    xdotool("key Return");
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    const std::string err = read_file(folder_.file("viewer.err"));
    EXPECT_EQ(err.rfind("glintvale: cannot open a file whose name is longer than ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

// --help and --version need no display at all: answered on standard output
// with status 0 even where no X server can be reached (help_and_version.txt
// holds what they answer with a display).
TEST_F(ViewerOpenTest, HelpAndVersionNeedNoDisplay) {
    for (const char* option : {"--help", "--version"}) {
        start_viewer({option}, {{"DISPLAY", ":99999"}});
        const ExitResult result = viewer_.wait(10000);
        ASSERT_TRUE(result.exited) << option;
        EXPECT_EQ(result.status, 0) << option;
        EXPECT_NE(read_file(folder_.file("viewer.out")), "") << option;
        EXPECT_EQ(read_file(folder_.file("viewer.err")), "") << option;
    }
}

// A name that is not UTF-8 arrives as the file manager escapes its bytes
// (%FC): the drop opens that file, not one named with U+FFFD. (drop.txt
// holds what every edition does with a drop.)
TEST_F(ViewerOpenTest, ADroppedNameThatIsNotUtf8OpensThatFile) {
    start_viewer({});
    const Window window = wait_for_window(MAIN_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    int x = 0, y = 0;
    x_.client_origin(window, CLIENT_HEIGHT, &x, &y);
    const std::string latin1 = folder_.file(std::string("objects/W") + '\xFC' + "rfel.plg");
    std::filesystem::copy_file(folder_.file("objects/torus.plg"), latin1);
    const DropOutcome latin1_drop = drop_files(window, x + 300, y + 200, {latin1}, 5000);
    EXPECT_TRUE(latin1_drop.accepted);
    ASSERT_NE(x_.wait_for_window("rfel\\.plg\\)$", WINDOW_TIMEOUT_MS), 0u) << read_file(folder_.file("viewer.err"));
    EXPECT_TRUE(viewer_.running()) << "no fatal box for a file that is there";
    EXPECT_EQ(mismatches(window, TORUS_START), 0u);
    close_expecting_status_zero(window);
}

// 600 frame pixels over 900 device pixels cannot all be the same width:
// drawn nearest-neighbour, frame pixels are alternately two and one device
// pixels wide (and high), each still one hard-edged colour of the frame,
// never a blend of two. The client area starts on a whole device pixel, so
// device row r shows frame row r / 1.5 as column c shows column c / 1.5, all
// 400 rows and 600 columns of the frame within its 900 x 600.
TEST_F(ViewerOpenTest, OnAOneAndAHalfScaleScreenEveryScreenPixelIsOneFramePixel) {
    start_viewer({"objects/torus.plg"}, {{"QT_SCALE_FACTOR", "1.5"}});
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x_.display(), window, &attributes));
    EXPECT_EQ(attributes.width, 900);
    EXPECT_EQ(scaled_mismatches(window, TORUS_START, 1.5), 0u);
    close_expecting_status_zero(window);
}

// A pointer maps to the frame pixel whose block of device pixels holds it,
// in either part of the block: drags that start in one part of a block and
// end in the other, each of which a mapping half a pixel off would turn one
// degree more or less (three frame pixels a degree).
TEST_F(ViewerOpenTest, OnScaledScreensAPointerIsInTheFramePixelWhoseBlockHoldsIt) {
    for (const double scale : {2.0, 1.5}) {
        SCOPED_TRACE(scale);
        start_viewer({"objects/torus.plg"}, {{"QT_SCALE_FACTOR", scale == 2.0 ? "2" : "1.5"}});
        const Window window = wait_for_window(OBJECT_TITLE);
        ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
        int x = 0, y = 0;
        x_.client_origin(window, static_cast<int>(CLIENT_HEIGHT * scale), &x, &y);
        // The device pixels of frame pixel f: from the first to the last.
        const auto first = [&](int f) { return static_cast<int>(std::ceil(f * scale)); };
        const auto last = [&](int f) { return static_cast<int>(std::ceil((f + 1) * scale)) - 1; };
        const auto drag = [&](int from_x, int from_y, int to_x, int to_y) {
            xdotool("mousemove " + std::to_string(x + from_x) + " " + std::to_string(y + from_y) +
                    " sleep 0.05 mousedown 1 sleep 0.05 mousemove " + std::to_string(x + to_x) + " " +
                    std::to_string(y + to_y) + " sleep 0.05 mouseup 1 sleep 0.05");
        };
        View view = TORUS_START;
        // Two frame pixels left: no turn.
        drag(last(302), first(200), first(300), first(200));
        EXPECT_EQ(scaled_mismatches(window, view, scale), 0u) << "two pixels, from a block's last to a first";
        // Three frame pixels left: one degree.
        drag(first(303), first(200), last(300), first(200));
        view.yaw += 1;
        EXPECT_EQ(scaled_mismatches(window, view, scale), 0u) << "three pixels, from a block's first to a last";
        // The same upwards, for the pitch.
        drag(first(300), last(202), first(300), first(200));
        EXPECT_EQ(scaled_mismatches(window, view, scale), 0u) << "two rows, from a block's last to a first";
        drag(first(300), first(203), first(300), last(200));
        view.pitch += 1;
        EXPECT_EQ(scaled_mismatches(window, view, scale), 0u) << "three rows, from a block's first to a last";
        close_expecting_status_zero(window);
    }
}

TEST_F(ViewerOpenTest, TheWindowIconIsTheSvgRenderedAtSeveralSizes) {
    start_viewer({});
    const Window window = wait_for_window(MAIN_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(x_.display(), "_NET_WM_ICON", False);
    ASSERT_EQ(XGetWindowProperty(x_.display(), window, icon, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count,
                                 &after, &data),
              Success);
    ASSERT_NE(data, nullptr) << "no icon";
    // width, height, then width x height ARGB words, for each size.
    const auto* words = reinterpret_cast<const unsigned long*>(data);
    std::set<unsigned long> sizes;
    bool opaque_centre = true, clear_corner = true;
    for (unsigned long at = 0; at + 2 <= count;) {
        const unsigned long width = words[at], height = words[at + 1];
        if (width == 0 || at + 2 + width * height > count) break;
        sizes.insert(width);
        const unsigned long centre = words[at + 2 + (height / 2) * width + width / 2];
        opaque_centre = opaque_centre && ((centre >> 24) & 0xFF) == 0xFF;
        clear_corner = clear_corner && ((words[at + 2] >> 24) & 0xFF) == 0;
        at += 2 + width * height;
    }
    XFree(data);
    for (const unsigned long size : {16ul, 32ul, 48ul}) EXPECT_EQ(sizes.count(size), 1u) << size;
    // The ball fills the middle of every size; the corners are transparent.
    EXPECT_TRUE(opaque_centre);
    EXPECT_TRUE(clear_corner);
    close_expecting_status_zero(window);
}

}  // namespace
