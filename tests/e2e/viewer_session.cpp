// gtest before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/viewer_session.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "tests/support/png_files.h"
#include "tools/glint/files/image_io.h"

// Supplies the steps by which a real-window test compares the viewer's screen with what the
// command-line renderer draws. A test puts its object into the folder first, since the renderer is
// run there and reads it from objects/. The resulting palette PNG is unpacked to packed RGB
// pixels, which the polled comparison then holds against grabs of the client area. When the two
// never agree in time, the last grab is written out as a PNG.
void install_test_object(const std::string& folder, const std::string& name) {
    // Without an overwrite option copy_file throws if the target exists, so an object can be
    // installed once per folder, and objects/ must already be there.
    std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/" + name, folder + "/objects/" + name);
}

void add_private_qt_environment(const TempFolder& folder,
                                std::vector<std::pair<std::string, std::string>>* environment) {
    environment->push_back({"HOME", folder.file("home")});
    environment->push_back({"XDG_RUNTIME_DIR", folder.file("runtime")});
    environment->push_back({"QT_QPA_PLATFORM", "xcb"});
}

std::vector<uint32_t> reference_frame(const std::string& folder, const std::string& object, const View& view,
                                      const std::string& env) {
    const std::string distance = view.distance >= 0 ? " --distance " + std::to_string(view.distance) : "";
    // The whole command is wrapped in double quotes for sh -c with the paths in single quotes, so
    // folder, object and env must contain neither kind.
    const std::string command = "cd '" + folder + "' && '" + GLINT_EXE + "' render objects/" + object +
                                " -o reference.png --env '" + env + "' --yaw " + std::to_string(view.yaw) +
                                " --pitch " + std::to_string(view.pitch) + distance +
                                (view.wireframe ? " --wireframe" : "") + " > glint.out 2>&1";
    EXPECT_EQ(run_command("sh -c \"" + command + "\""), 0) << read_file(folder + "/glint.out");
    std::vector<uint8_t> indices, palette;
    int32_t width = 0, height = 0;
    std::string error;
    std::vector<uint32_t> rgb;
    if (!read_indexed_png((folder + "/reference.png").c_str(), &indices, &width, &height, &palette, &error)) {
        ADD_FAILURE() << error;
        return rgb;
    }
    EXPECT_EQ(width, CLIENT_WIDTH);
    EXPECT_EQ(height, CLIENT_HEIGHT);
    for (uint8_t index : indices) {
        // Palette entries are three bytes each: index 2 starts at byte 6, and bytes 0x12, 0x34,
        // 0x56 there become 0x123456.
        const size_t at = static_cast<size_t>(index) * 3;
        rgb.push_back(static_cast<uint32_t>(palette[at]) << 16 | static_cast<uint32_t>(palette[at + 1]) << 8 |
                      palette[at + 2]);
    }
    return rgb;
}

size_t frame_mismatches(const XServer& x, Window window, const std::vector<uint32_t>& expected, int scale,
                        const std::string& folder, int* saved) {
    // An expected frame of the wrong size, such as the empty one of a failed render, gives at
    // least 1 and so cannot pass as a match.
    if (expected.size() != static_cast<size_t>(CLIENT_WIDTH) * CLIENT_HEIGHT) return expected.size() + 1;
    const int width = CLIENT_WIDTH * scale;
    const int height = CLIENT_HEIGHT * scale;
    std::vector<uint32_t> actual;
    size_t mismatches = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FRAME_TIMEOUT_MS);
    do {
        actual = x.grab_client(window, width, height);
        // A failed grab counts as a whole frame of mismatches, so polling goes on.
        mismatches = actual.empty() ? expected.size() : 0;
        for (int row = 0; row < height && !actual.empty(); ++row) {
            for (int column = 0; column < width; ++column) {
                // At scale 2, screen row 3, column 5 is compared with frame row 1, column 2, which
                // is index 602.
                if (actual[static_cast<size_t>(row) * width + column] !=
                    expected[static_cast<size_t>(row / scale) * CLIENT_WIDTH + column / scale])
                    ++mismatches;
            }
        }
        if (mismatches == 0) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    save_screen(actual, width, height, folder + "/actual_" + std::to_string(++*saved) + ".png");
    return mismatches;
}

void save_screen(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path) {
    // An empty last grab ends here, leaving no file although its number is used up.
    if (pixels.size() != static_cast<size_t>(width) * height) return;
    std::vector<uint8_t> rgb;
    for (uint32_t pixel : pixels) {
        rgb.push_back(static_cast<uint8_t>(pixel >> 16));
        rgb.push_back(static_cast<uint8_t>(pixel >> 8));
        rgb.push_back(static_cast<uint8_t>(pixel));
    }
    std::string error;
    write_rgb_png(path.c_str(), rgb.data(), width, height, &error);
    std::cerr << "screen saved as " << path << "\n";
}

size_t distinct_colours(const std::vector<uint32_t>& pixels) {
    std::vector<uint32_t> sorted = pixels;
    std::sort(sorted.begin(), sorted.end());
    // unique drops only adjacent repeats, hence the sort before it.
    return static_cast<size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

// ASSERT_EQ returns from this helper only; the calling test runs on.
void xdotool(const std::string& arguments) { ASSERT_EQ(run_command("xdotool " + arguments), 0) << arguments; }
