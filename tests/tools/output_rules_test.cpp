// How every glint command that writes a file treats the file it replaces:
// the old file survives every failure (a full disk, a file the user may not
// write, an interruption), links are followed, devices and FIFOs are written
// into, "-" is standard output, and an input is never overwritten.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/tools/glint_child.h"
#include "tests/tools/tool_support.h"
#include "tools/glint/files/image_io.h"

namespace {

namespace fs = std::filesystem;
using glint_child::Child;
using glint_child::Finished;
using glint_child::Limits;
using glint_child::run;
using glint_child::start_glint;
using glint_child::wait_for;
using tool_support::read_file;
using tool_support::scratch_folder;
using tool_support::write_file;

const std::string OLD = "the old file\n";

std::vector<std::string> temporaries_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".glint-", 0) == 0) names.push_back(name);
    }
    return names;
}

// One writing command: its arguments with OUT where the output goes, and
// the input that must never be written (empty when it reads none).
struct Writer {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    // The first bytes every output of the command starts with.
    std::string signature;
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

std::vector<std::string> with_output(const Writer& writer, const std::string& output) {
    std::vector<std::string> arguments = writer.arguments;
    for (std::string& argument : arguments) {
        if (argument == "OUT") argument = output;
    }
    return arguments;
}

const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";
const std::string ENV_MAP_START = "";  // a chain starts with a block length of any value

std::vector<Writer> writers() {
    return {
        {"render", {"render", "cube.plg", "-o", "OUT"}, "cube.plg", PNG_SIGNATURE},
        {"turntable", {"turntable", "cube.plg", "--frames", "2", "-o", "OUT"}, "env.map", "GIF89a"},
        {"shape", {"shape", "uv-sphere", "-o", "OUT"}, "", "uv-sphere "},
        {"envmap_pack", {"envmap", "pack", "picture.png", "-o", "OUT"}, "picture.png", ENV_MAP_START},
        {"envmap_unpack", {"envmap", "unpack", "env.map", "-o", "OUT"}, "env.map", PNG_SIGNATURE},
        {"envmap_scene", {"envmap", "scene", "--size", "256", "-o", "OUT"}, "", PNG_SIGNATURE},
        {"convert", {"convert", "grid.obj", "-o", "OUT"}, "grid.obj", "grid "},
        {"thumbnail", {"thumbnail", "cube.plg", "--verbose", "-o", "OUT"}, "cube.plg", PNG_SIGNATURE},
    };
}

// A folder with everything the writers read.
fs::path writer_folder(const std::string& name) {
    const fs::path folder = tool_support::folder_with_cube(name);
    std::vector<uint8_t> rgb(48 * 32 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 37 % 251);
    std::string error;
    EXPECT_TRUE(write_rgb_png((folder / "picture.png").c_str(), rgb.data(), 48, 32, &error)) << error;
    // A bumpy 20 x 20 grid: a PLG of some kilobytes.
    std::string obj;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            obj += "v " + std::to_string(x) + " " + std::to_string((x * y) % 7) + " " + std::to_string(y) + "\n";
    for (int y = 0; y + 1 < 20; ++y)
        for (int x = 0; x + 1 < 20; ++x) {
            const int a = y * 20 + x + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(a + 20) + " " + std::to_string(a + 1) + "\n";
        }
    write_file(folder / "grid.obj", obj);
    return folder;
}

class EveryWriter : public ::testing::TestWithParam<Writer> {};

TEST_P(EveryWriter, ReplacesTheFileWholeAndKeepsItsPermissions) {
    const Writer& writer = GetParam();
    const fs::path folder = writer_folder("replace");
    write_file(folder / "out", OLD);
    chmod((folder / "out").c_str(), 0640);
    const Finished result = run(folder, with_output(writer, "out"));
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string written = read_file(folder / "out");
    EXPECT_EQ(written.rfind(writer.signature, 0), 0u);
    EXPECT_GT(written.size(), OLD.size());
    struct stat status;
    ASSERT_EQ(stat((folder / "out").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_TRUE(temporaries_in(folder).empty());
    // The last line the command prints names what it wrote.
    const size_t last = result.out.rfind('\n', result.out.size() - 2);
    EXPECT_EQ(result.out.substr(last == std::string::npos ? 0 : last + 1).rfind("Wrote out", 0), 0u) << result.out;
}

TEST_P(EveryWriter, AFullDiskLeavesTheOldFileAndSaysWhy) {
    const Writer& writer = GetParam();
    const fs::path folder = writer_folder("full_disk");
    write_file(folder / "out", OLD);
    Limits limits;
    limits.file_size = 512;
    const Finished result = run(folder, with_output(writer, "out"), limits);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("out: cannot write: File too large"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(folder / "out"), OLD);
    EXPECT_TRUE(temporaries_in(folder).empty());
}

// As a shell's ulimit -f sets it up: the signal at its default, which
// would end the process in the middle of a write.
TEST_P(EveryWriter, AFileSizeLimitEndsWithAMessageAndNoTemporary) {
    const Writer& writer = GetParam();
    const fs::path folder = writer_folder("file_size_limit");
    write_file(folder / "out", OLD);
    Limits limits;
    limits.file_size = 512;
    limits.file_size_signal_default = true;
    const Finished result = run(folder, with_output(writer, "out"), limits);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("out: cannot write: File too large"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(folder / "out"), OLD);
    EXPECT_TRUE(temporaries_in(folder).empty());
}

TEST_P(EveryWriter, AFileTheUserMayNotWriteIsKept) {
    const Writer& writer = GetParam();
    const fs::path folder = writer_folder("read_only");
    // The folder is writable by all, so only the file's own bits can stop
    // a rename over it.
    chmod(folder.c_str(), 0777);
    for (const auto& entry : fs::directory_iterator(folder)) chmod(entry.path().c_str(), 0644);
    write_file(folder / "out", OLD);
    chmod((folder / "out").c_str(), 0444);
    Limits limits;
    limits.as_nobody = true;  // root may write anything
    const Finished result = run(folder, with_output(writer, "out"), limits);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("out: cannot write: Permission denied"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(folder / "out"), OLD);
    EXPECT_TRUE(temporaries_in(folder).empty());
}

TEST_P(EveryWriter, WritesThroughALinkToItsTarget) {
    const Writer& writer = GetParam();
    const fs::path folder = writer_folder("link");
    fs::create_directory(folder / "elsewhere");
    write_file(folder / "elsewhere" / "target", OLD);
    fs::create_symlink("elsewhere/target", folder / "link");
    const Finished result = run(folder, with_output(writer, "link"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(folder / "link"));
    EXPECT_EQ(read_file(folder / "elsewhere" / "target").rfind(writer.signature, 0), 0u);
    EXPECT_NE(read_file(folder / "elsewhere" / "target"), OLD);
    EXPECT_TRUE(temporaries_in(folder / "elsewhere").empty());
}

// The link's target is relative to the link's own folder, not to where
// glint runs: a link in a subfolder tells the two apart.
TEST_P(EveryWriter, ARelativeLinkIsFollowedFromItsOwnFolder) {
    const Writer& writer = GetParam();
    const fs::path folder = writer_folder("relative_link");
    fs::create_directories(folder / "sub" / "elsewhere");
    write_file(folder / "sub" / "elsewhere" / "target", OLD);
    fs::create_symlink("elsewhere/target", folder / "sub" / "link");
    const Finished result = run(folder, with_output(writer, "sub/link"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(folder / "sub" / "link"));
    EXPECT_EQ(read_file(folder / "sub" / "elsewhere" / "target").rfind(writer.signature, 0), 0u);
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
    EXPECT_TRUE(temporaries_in(folder / "sub" / "elsewhere").empty());
    EXPECT_TRUE(temporaries_in(folder / "sub").empty());
}

TEST_P(EveryWriter, WritesIntoAFifoWithoutReplacingIt) {
    const Writer& writer = GetParam();
    const fs::path folder = writer_folder("fifo");
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::string received;
    std::thread reader([&] {
        const int descriptor = open(fifo.c_str(), O_RDONLY);
        char buffer[65536];
        ssize_t got = 0;
        while ((got = read(descriptor, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(got));
        close(descriptor);
    });
    const Finished result = run(folder, with_output(writer, "pipe"));
    // Should glint never have opened the FIFO, the reader still waits for a
    // writer; this one lets it go.
    const int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (release >= 0) close(release);
    reader.join();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(received.rfind(writer.signature, 0), 0u);
    EXPECT_GT(received.size(), 100u);
    struct stat status;
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_P(EveryWriter, ADeviceThatFailsIsAFaultAndStaysADevice) {
    const Finished result = run(writer_folder("dev_full"), with_output(GetParam(), "/dev/full"));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("/dev/full: cannot write: No space left on device"), std::string::npos) << result.err;
    struct stat status;
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST_P(EveryWriter, DashIsStandardOutputAndTheCommandsLinesGoToStandardError) {
    const Writer& writer = GetParam();
    const fs::path folder = writer_folder("stdout");
    const Finished result = run(folder, with_output(writer, "-"));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind(writer.signature, 0), 0u);
    EXPECT_GT(result.out.size(), 100u);
    // Same bytes as written to a file (the scene and shapes are made alike
    // every time; frames and conversions too).
    ASSERT_EQ(run(folder, with_output(writer, "file")).status, 0);
    EXPECT_EQ(result.out, read_file(folder / "file"));
    EXPECT_FALSE(fs::exists(folder / "-"));
    // /dev/stdout is the same, also when standard output is a regular file.
    const Finished named = run(folder, with_output(writer, "/dev/stdout"));
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, result.out);
}

TEST_P(EveryWriter, RefusesToWriteOverItsInputUnderAnyName) {
    const Writer& writer = GetParam();
    if (writer.input.empty()) GTEST_SKIP() << "reads no file";
    const fs::path folder = writer_folder("same_file");
    const std::string before = read_file(folder / writer.input);
    fs::create_hard_link(folder / writer.input, folder / "alias");
    for (const std::string& output : {writer.input, std::string("alias"), "./" + writer.input}) {
        const Finished result = run(folder, with_output(writer, output));
        EXPECT_EQ(result.status, 1) << output;
        EXPECT_NE(result.err.find("is the same file as the input"), std::string::npos) << result.err;
        EXPECT_EQ(read_file(folder / writer.input), before) << output;
    }
}

// The input named through a symbolic link is still the file it points at.
TEST_P(EveryWriter, RefusesToWriteOverAnInputNamedThroughALink) {
    const Writer& writer = GetParam();
    const auto named = std::find(writer.arguments.begin(), writer.arguments.end(), writer.input);
    if (writer.input.empty() || named == writer.arguments.end()) GTEST_SKIP() << "names no input on its command line";
    std::vector<std::string> arguments = with_output(writer, writer.input);
    arguments[named - writer.arguments.begin()] = "input-link";
    const fs::path folder = writer_folder("input_link");
    const std::string before = read_file(folder / writer.input);
    fs::create_symlink(writer.input, folder / "input-link");
    const Finished result = run(folder, arguments);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("is the same file as the input input-link"), std::string::npos) << result.err;
    EXPECT_EQ(read_file(folder / writer.input), before);
    EXPECT_TRUE(fs::is_symlink(folder / "input-link"));
}

TEST_P(EveryWriter, AFolderAsOutputIsRefusedAndKept) {
    const fs::path folder = writer_folder("folder_output");
    fs::create_directory(folder / "empty");
    const Finished result = run(folder, with_output(GetParam(), "empty"));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("empty: is a folder"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_directory(folder / "empty"));
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryWriter, ::testing::ValuesIn(writers()),
                         [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

TEST(OutputRules, ANameAsLongAsTheFileSystemAllowsStillWorks) {
    const fs::path folder = writer_folder("long_name");
    const std::string name = std::string(250, 'n') + ".plg";  // 254 bytes
    const Finished result = run(folder, {"shape", "cube", "-o", name});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(folder / name).rfind("cube ", 0), 0u);
}

// A turntable long enough to be interrupted while it writes.
class InterruptedTurntable : public ::testing::TestWithParam<int> {};

TEST_P(InterruptedTurntable, LeavesTheOldFileAndNoTemporary) {
    const fs::path folder = writer_folder("interrupted");
    write_file(folder / "spin.gif", OLD);
    // SIGQUIT dumps core; not of a test's child into its folder.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const Child child = start_glint(
        folder, {"turntable", tool_support::sample_object("torus15k.plg"), "--frames", "3600", "-o", "spin.gif"});
    // Wait until frames are being written into the temporary file.
    bool writing = false;
    for (int i = 0; i < 500 && !writing; ++i) {
        for (const std::string& name : temporaries_in(folder)) {
            std::error_code ignored;
            if (fs::file_size(folder / name, ignored) > 10000) writing = true;
        }
        if (!writing) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(writing);
    kill(child.pid, GetParam());
    const Finished result = wait_for(folder, child);
    EXPECT_EQ(result.status, -GetParam()) << result.err;
    EXPECT_EQ(read_file(folder / "spin.gif"), OLD);
    EXPECT_TRUE(temporaries_in(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedTurntable, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

}  // namespace
