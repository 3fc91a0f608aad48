/*
 * Gives each shell test a temporary work folder with a generated env.map and a program state as at
 * start-up. The folder is made once per suite and shared through static members, while the
 * backend, core state and path buffers are reset before each test. The window is then created from
 * inside that folder, where env.map lies. Helpers call the window procedure directly and queue the
 * chooser's answer before sending the open command that uses it.
 */
#include "tests/shell/shell_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "shell/converted_opens.h"
#include "shell/main_window.h"
#include "shell/open_command.h"
#include "tests/support/core_state.h"

std::string ShellEnvironment::work_folder_;
std::string ShellEnvironment::start_folder_;

std::string fixture_path(const std::string& name) {
    // The source folder has to be absolute, as the tests run with the temporary folder as their
    // working folder.
    return std::string(GLINT_SOURCE_DIR) + "/tests/shell/fixtures/" + name;
}

void write_test_env_map(const std::string& path) {
    // 32 bytes of header, 256 palette entries of 3 bytes and 256 x 256 texels: 66336 bytes.
    constexpr int32_t IMAGE_SIZE = 32 + 768 + 65536;
    // length, image, end-of-chain length
    std::vector<uint8_t> bytes(4 + IMAGE_SIZE + 4, 0);
    const uint32_t stored_length = static_cast<uint32_t>(-IMAGE_SIZE);  // negative: a stored block
    // Low byte first: -66336 is 0xFFFEFCE0, written as E0 FC FE FF.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(stored_length >> (8 * i));
    uint8_t* image = bytes.data() + 4;
    uint8_t* palette = image + 32;
    palette[3 * TEST_TEXEL + 0] = TEST_RED;
    palette[3 * TEST_TEXEL + 1] = TEST_GREEN;
    palette[3 * TEST_TEXEL + 2] = TEST_BLUE;
    std::memset(palette + 768, TEST_TEXEL, 65536);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

void expect_same_view(const ViewState& expected, const ViewState& actual) {
    EXPECT_EQ(expected.yaw, actual.yaw);
    EXPECT_EQ(expected.pitch, actual.pitch);
    EXPECT_EQ(expected.distance, actual.distance);
    EXPECT_EQ(expected.step_left_right, actual.step_left_right);
    EXPECT_EQ(expected.step_up_down, actual.step_up_down);
    EXPECT_EQ(expected.step_zoom, actual.step_zoom);
    EXPECT_EQ(expected.wireframe, actual.wireframe);
    EXPECT_EQ(expected.object_loaded, actual.object_loaded);
    EXPECT_EQ(expected.dragging, actual.dragging);
    EXPECT_EQ(expected.anchor_x, actual.anchor_x);
    EXPECT_EQ(expected.anchor_y, actual.anchor_y);
    EXPECT_EQ(expected.anchor_yaw, actual.anchor_yaw);
    EXPECT_EQ(expected.anchor_pitch, actual.anchor_pitch);
}

void ShellEnvironment::SetUpTestSuite() {
    start_folder_ = std::filesystem::current_path().string();
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/glint_shell_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    work_folder_ = name;
    write_test_env_map(work_folder_ + "/env.map");
    std::filesystem::current_path(work_folder_);
}

void ShellEnvironment::TearDownTestSuite() {
    // The process leaves the folder before it is deleted; the error code keeps a failed removal
    // from throwing.
    std::filesystem::current_path(start_folder_);
    std::error_code ignored;
    std::filesystem::remove_all(work_folder_, ignored);
}

void ShellEnvironment::SetUp() {
    scripted_reset();
    reset_core_state();
    std::memset(object_path, 0, sizeof object_path);
    std::memset(model_path, 0, sizeof model_path);
    std::memset(environment_path, 0, sizeof environment_path);
    // A test may have changed the working folder, so it is set again each time.
    std::filesystem::current_path(work_folder_);
}

void ShellTest::SetUp() {
    ShellEnvironment::SetUp();
    ASSERT_NE(register_main_class(scripted_instance()), 0);
    ASSERT_EQ(open_main_window(scripted_instance(), 1), 1);
    window_ = scripted_main_window();
    ASSERT_NE(window_, nullptr);
}

void OpenCubeTest::SetUp() {
    ShellTest::SetUp();
    open_object(fixture_path("cube250.plg"));
    ASSERT_EQ(g_view.distance, 375);
    ASSERT_EQ(g_view.step_zoom, 3);
    // Taken last, so the frame drawn by the open is not counted.
    frames_before_ = scripted_present_count();
}

intptr_t ShellTest::send(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return main_window_procedure(window_, message, wparam, lparam);
}

void ShellTest::open_object(const std::string& path) {
    scripted_queue_chosen_path(path);
    const std::optional<int> status = exit_status_of([&] { command(101); });
    ASSERT_FALSE(status.has_value()) << "opening " << path << " ended the process";
}

std::optional<int> ShellTest::open_expecting_exit(const std::string& path) {
    scripted_queue_chosen_path(path);
    // Nothing is asserted here: an open that returns gives an empty status, which the caller must
    // check.
    return exit_status_of([&] { command(101); });
}
