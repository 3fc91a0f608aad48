// Scratch folders, a small env.map and running the glint binary, for the
// tests of glint's commands.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tool_support {

inline std::filesystem::path process_scratch_root() {
    return std::filesystem::path(::testing::TempDir()) / ("glint_tools." + std::to_string(getpid()));
}

// The scratch folders stay for a look when a test failed and go otherwise.
struct RemoveScratchWhenAllPassed : ::testing::Environment {
    void TearDown() override {
        if (::testing::UnitTest::GetInstance()->Passed()) {
            std::error_code ignored;
            std::filesystem::remove_all(process_scratch_root(), ignored);
        }
    }
};
inline ::testing::Environment* const g_remove_scratch =
    ::testing::AddGlobalTestEnvironment(new RemoveScratchWhenAllPassed);

// A fresh empty folder per call, under the test's temporary folder; the
// process id keeps a release and a sanitizer run apart.
inline std::filesystem::path scratch_folder(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path folder =
        process_scratch_root() / (std::string(info->test_suite_name()) + "." + info->name() + "." + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Map colour i of the fixture's env.map.
inline void fixture_colour(int32_t i, uint8_t rgb[3]) {
    rgb[0] = static_cast<uint8_t>(i);
    rgb[1] = static_cast<uint8_t>(255 - i);
    rgb[2] = static_cast<uint8_t>((i * 7) & 255);
}

// An env.map of one stored block (the 32-byte header, the palette, the
// texture) and the closing zero length. Its texture is 8 x 8 tiles of
// colours 0 to 63, so frames show the shape of the object clearly.
inline void write_fixture_env_map(const std::filesystem::path& path) {
    std::string image(66336, '\0');
    for (int32_t i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        fixture_colour(i, rgb);
        for (int32_t c = 0; c < 3; ++c) image[32 + 3 * i + c] = static_cast<char>(rgb[c]);
    }
    for (int32_t v = 0; v < 256; ++v)
        for (int32_t u = 0; u < 256; ++u) image[800 + v * 256 + u] = static_cast<char>((v >> 5) * 8 + (u >> 5));
    const int32_t length = -static_cast<int32_t>(image.size());
    std::string file(reinterpret_cast<const char*>(&length), 4);
    file += image;
    file += std::string(4, '\0');
    write_file(path, file);
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs glint with the arguments (each single-quoted; no argument may hold a
// quote) in the folder, capturing its output.
inline RunResult run_glint(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    std::string command = "cd '" + folder.string() + "' && '" + std::string(GLINT_EXE) + "'";
    for (const std::string& argument : arguments) command += " '" + argument + "'";
    command += " > glint.out 2> glint.err";
    const int raw = std::system(command.c_str());
    RunResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = read_file(folder / "glint.out");
    result.err = read_file(folder / "glint.err");
    return result;
}

inline std::string sample_object(const std::string& name) {
    return std::string(GLINT_SOURCE_DIR) + "/assets/objects/" + name;
}

// A scratch folder with what the frame commands read by default: the
// fixture env.map and cube.plg.
inline std::filesystem::path folder_with_cube(const std::string& name) {
    const std::filesystem::path folder = scratch_folder(name);
    write_fixture_env_map(folder / "env.map");
    std::filesystem::copy_file(sample_object("cube.plg"), folder / "cube.plg");
    return folder;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace tool_support
