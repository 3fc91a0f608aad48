// The Windows edition on displays of its own: a scaled display (the frame at
// the whole factor below, up to eight) and a palette device's size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/viewer_session.h"
#include "tests/windows/windows_session.h"

namespace windows_test {
namespace {

// Takes the dots per inch back to Wine's usual 96 when a case ends, so the
// next cases run unscaled whatever happened in it.
struct UsualDpiAfterwards {
    WindowsEditionTest* test;
    ~UsualDpiAfterwards() { test->usual_dots_per_inch(); }
};

// At 144 dots per inch (150 %) the frame is drawn at the whole factor below,
// 1: as on an unscaled display (the scenario scale.txt holds 200 %).
TEST_F(WindowsEditionTest, AOneAndAHalfScaleDisplayShowsTheFrameUnscaled) {
    const UsualDpiAfterwards restore{this};
    install_environment_map();
    install_object("torus.plg");
    ASSERT_TRUE(set_dots_per_inch(144)) << read_file(file("wine.err"));
    const Window window = start_on_installed_torus();
    ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(x().display(), window, &attributes));
    EXPECT_EQ(attributes.width, CLIENT_WIDTH);
    EXPECT_EQ(mismatches(window, reference_frame("torus.plg", {0, 60, TORUS_DISTANCE, false})), 0u) << "first frame";
    exit_by_menu();
}

// Whether the window shows the top left of `expected` (as many frame pixels
// as it shows whole) with each frame pixel a block of `scale` screen pixels,
// wherever its client area begins: the screen cannot hold the whole client
// area at large scales, and Wine then cuts the window to the screen.
bool shows_top_left_at_scale(const XServer& x, Window window, const std::vector<uint32_t>& expected, int scale) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display(), window, &attributes)) return false;
    // The part of the window on the screen, taken from the screen itself.
    Display* display = x.display();
    const Window root = DefaultRootWindow(display);
    int origin_x = 0, origin_y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &origin_x, &origin_y, &child);
    origin_x = std::max(origin_x, 0);
    origin_y = std::max(origin_y, 0);
    const int width = std::min(attributes.width, DisplayWidth(display, DefaultScreen(display)) - origin_x);
    const int height = std::min(attributes.height, DisplayHeight(display, DefaultScreen(display)) - origin_y);
    if (width <= 0 || height <= 0) return false;
    XImage* image = XGetImage(display, root, origin_x, origin_y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    std::vector<uint32_t> shown(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x0 = 0; x0 < width; ++x0)
            shown[static_cast<size_t>(y) * width + x0] =
                static_cast<uint32_t>(image->f.get_pixel(image, x0, y)) & 0xFFFFFFu;
    image->f.destroy_image(image);  // XDestroyImage, whose header's macros gtest's names would meet
    // Frame pixels judged: the top left 100 x 60, by the middle of each
    // block, every edge pixel of a block as well, at each start the menu
    // bar and border leave.
    const int columns = 100, rows = 60;
    for (int top = 0; top + rows * scale <= height && top < 300; ++top) {
        for (int left = 0; left + columns * scale <= width && left < 40; ++left) {
            bool all = true;
            for (int fy = 0; fy < rows && all; ++fy) {
                for (int fx = 0; fx < columns && all; ++fx) {
                    const uint32_t want = expected[static_cast<size_t>(fy) * CLIENT_WIDTH + fx];
                    for (const int d : {0, scale / 2, scale - 1}) {
                        const size_t at = static_cast<size_t>(top + fy * scale + d) * width + left + fx * scale + d;
                        if (shown[at] != want) all = false;
                    }
                }
            }
            if (all) return true;
        }
    }
    return false;
}

// The scale stops at 8 frame pixels: at 768 dots per inch and past it, each
// frame pixel is an 8 x 8 block. Zoomed in, the torus fills the top left the
// screen shows.
TEST_F(WindowsEditionTest, TheScaleStopsAtEight) {
    const UsualDpiAfterwards restore{this};
    install_environment_map();
    install_object("torus.plg");
    for (const int dpi : {768, 960}) {
        SCOPED_TRACE(dpi);
        ASSERT_TRUE(set_dots_per_inch(dpi)) << read_file(file("wine.err"));
        const Window window = start_on_installed_torus();
        ASSERT_NE(window, 0u) << read_file(file("viewer.err"));
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(x().display(), window, &attributes));
        int root_x = 0, root_y = 0;
        Window child = 0;
        XTranslateCoordinates(x().display(), window, DefaultRootWindow(x().display()), attributes.width / 2,
                              attributes.height / 2, &root_x, &root_y, &child);
        // Ten notches toward the screen, each a tenth of the distance nearer.
        int distance = TORUS_DISTANCE;
        std::string notches = "mousemove " + std::to_string(root_x) + " " + std::to_string(root_y);
        for (int i = 0; i < 10; ++i) {
            notches += " sleep 0.05 click 4";
            distance -= distance / 10;
        }
        xdotool(notches);
        const std::vector<uint32_t> expected = reference_frame("torus.plg", {0, 60, distance, false});
        std::vector<uint32_t> corner;
        for (int y = 0; y < 60; ++y)
            corner.insert(corner.end(), expected.begin() + y * CLIENT_WIDTH, expected.begin() + y * CLIENT_WIDTH + 100);
        ASSERT_GT(distinct_colours(corner), 20u) << "the top left shows too little to tell a scale by";
        bool shown = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            shown = shows_top_left_at_scale(x(), window, expected, 8);
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_TRUE(shown) << "no 8 x 8 blocks of the frame";
        exit_by_menu();
    }
}

// The refusal follows the display device's palette size only when the
// device has a palette; a true-colour device's SIZEPALETTE means nothing.
TEST_F(WindowsEditionTest, ThePaletteSizeCountsOnlyOnAPaletteDevice) {
    install_environment_map();
    struct Case {
        const char* device;
        bool refused;
    };
    for (const Case& c : {Case{"palette:16", true}, Case{"true-colour:16", false}, Case{"palette:256", false}}) {
        SCOPED_TRACE(c.device);
        start_with_arguments({}, {{"GLINTVALE_DISPLAY_DEVICE", c.device}});
        if (c.refused) {
            ASSERT_NE(wait_for_box("^Fatal Error$"), 0u) << "no refusal box";
            EXPECT_EQ(x().wait_for_window(MAIN_TITLE, 0), 0u) << "the main window appeared";
            xdotool("key Return");
        } else {
            const Window window = wait_for_main_window();
            ASSERT_NE(window, 0u) << "refused";
            EXPECT_EQ(x().wait_for_window("^Fatal Error$", 0), 0u);
            x().send_close_request(window);
        }
        const ExitResult result = viewer_.wait(15000);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
    }
}

}  // namespace
}  // namespace windows_test
