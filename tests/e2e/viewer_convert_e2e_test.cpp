// The Qt viewer opening what glint converts for it: models of other formats
// (the command-line argument, a drop, File / Open Model...) and pictures or
// env.map files as the environment (a drop, File / Open Environment...).
// Every frame is compared with what glint convert / glint envmap pack and
// then glint render make of the same file; the progress box, its cancel,
// and refusals that keep what was shown are seen through the real window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/qt_window_test.h"
#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_session.h"
#include "tests/e2e/x_transfer.h"
#include "tools/glint/files/image_io.h"

namespace {

// The first view as an open leaves it (glint render without --distance).
constexpr View FIRST_VIEW = {0, 60, -1, false};
constexpr View TORUS_START = {0, 60, TORUS_DISTANCE, false};

std::string object_title(const std::string& path) { return "3D Environment map of object: (" + path + ")"; }

struct Mesh {
    std::vector<std::string> vertices;       // "x y z"
    std::vector<std::vector<int>> polygons;  // 0-based
};

// tests/e2e/data/torus.plg as points and polygons, to write in other formats.
Mesh torus_mesh() {
    std::istringstream in(read_file(std::string(GLINT_SOURCE_DIR) + "/tests/e2e/data/torus.plg"));
    Mesh mesh;
    std::string name;
    int vertex_count = 0, polygon_count = 0;
    in >> name >> vertex_count >> polygon_count;
    std::string line;
    std::getline(in, line);
    for (int i = 0; i < vertex_count && std::getline(in, line); ++i) mesh.vertices.push_back(line);
    for (int i = 0; i < polygon_count; ++i) {
        int colour = 0, count = 0;
        in >> colour >> count;
        std::vector<int> polygon(static_cast<size_t>(count));
        for (int& index : polygon) in >> index;
        mesh.polygons.push_back(polygon);
    }
    return mesh;
}

std::string as_obj(const Mesh& mesh) {
    std::string text;
    for (const std::string& vertex : mesh.vertices) text += "v " + vertex + "\n";
    for (const auto& polygon : mesh.polygons) {
        text += "f";
        for (int index : polygon) text += " " + std::to_string(index + 1);
        text += "\n";
    }
    return text;
}

std::string as_ply(const Mesh& mesh) {
    std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(mesh.vertices.size()) +
                       "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                       std::to_string(mesh.polygons.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (const std::string& vertex : mesh.vertices) text += vertex + "\n";
    for (const auto& polygon : mesh.polygons) {
        text += std::to_string(polygon.size());
        for (int index : polygon) text += " " + std::to_string(index);
        text += "\n";
    }
    return text;
}

bool process_alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

class ViewerConvertTest : public QtWindowTest {
protected:
    void SetUp() override {
        QtWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mkdir(folder_.file("tmp").c_str(), 0700), 0);
        std::filesystem::copy_file(std::string(GLINT_SOURCE_DIR) + "/assets/env.map", folder_.file("env.map"));
        install_test_object(folder_.path(), "torus.plg");
        const Mesh torus = torus_mesh();
        ASSERT_TRUE(write_file(folder_.file("objects/torus.obj"), as_obj(torus)));
        ASSERT_TRUE(write_file(folder_.file("objects/torus.ply"), as_ply(torus)));
        // A PLY header that never ends: convert refuses it before reading.
        ASSERT_TRUE(write_file(folder_.file("objects/broken.ply"), "ply\nformat ascii 1.0\nelement vertex 3\n"));
    }

    // The viewer (or another copy of it) in the test folder, its temporary
    // files in <folder>/tmp, where the test sees whether any are left.
    void start_viewer(const std::vector<std::string>& arguments, const std::string& program = GLINTVALE_EXE) {
        std::vector<std::pair<std::string, std::string>> environment = {{"TMPDIR", folder_.file("tmp")}};
        add_private_qt_environment(folder_, &environment);
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(
            viewer_.start(argv, folder_.path(), environment, folder_.file("viewer.out"), folder_.file("viewer.err")));
    }

    // What glint makes of the model, in objects/<plg>: the viewer must show
    // exactly this object.
    void convert_with_glint(const std::string& model, const std::string& plg) {
        glint_in_folder("convert '" + model + "' -o 'objects/" + plg + "'");
    }

    // glint with the arguments, run in the test folder.
    void glint_in_folder(const std::string& arguments) {
        const std::string command =
            "cd '" + folder_.path() + "' && '" + GLINT_EXE + "' " + arguments + " > glint.out 2>&1";
        ASSERT_EQ(run_command("sh -c \"" + command + "\"", 60), 0)
            << arguments << ": " << read_file(folder_.file("glint.out"));
    }

    size_t mismatches(Window window, const std::string& object, const View& view, const std::string& env = "env.map") {
        return frame_mismatches(x_, window, reference_frame(folder_.path(), object, view, env), 1, folder_.path(),
                                &saved_);
    }

    void drop(Window window, const std::string& file) {
        int x = 0, y = 0;
        x_.client_origin(window, CLIENT_HEIGHT, &x, &y);
        const DropOutcome outcome = drop_files(window, x + 300, y + 200, {file}, 5000);
        EXPECT_TRUE(outcome.accepted) << file;
    }

    // A File menu item by its mnemonic, then the path typed into the chooser.
    void choose_from_file_menu(const char* mnemonic, const std::string& path) {
        xdotool(std::string("key alt sleep 0.15 key Down sleep 0.15 key ") + mnemonic);
        const Window chooser = wait_for_window("^Open$");
        ASSERT_NE(chooser, 0u) << "no file chooser";
        xdotool("sleep 0.1 type --delay 15 '" + path + "'");
        xdotool("sleep 0.1 key Return");
    }

    // Right turns the object by one step from view, and the frame follows.
    void expect_turn_right(Window window, const std::string& object, View view, const std::string& env = "env.map") {
        xdotool("key Right");
        view.yaw += 2;
        EXPECT_EQ(mismatches(window, object, view, env), 0u) << "after Right";
    }

    // A box of this title is up; Enter dismisses it.
    void dismiss_box(const std::string& title_regex) {
        ASSERT_NE(wait_for_window(title_regex), 0u) << "no box " << title_regex;
        xdotool("key Return");
        ASSERT_TRUE(x_.wait_until_gone(title_regex, WINDOW_TIMEOUT_MS));
    }

    // Nothing the conversions made is left in the private temporary folder.
    void expect_no_temporaries() {
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.file("tmp")))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << left.front();
    }

    // A copy of the viewer in bin/ with a stand-in glint beside it that
    // writes its pid and its arguments (a line each) to standin.pid and
    // standin.arguments, says one stage and then waits.
    void install_slow_converter() {
        ASSERT_EQ(mkdir(folder_.file("bin").c_str(), 0755), 0);
        std::filesystem::copy_file(GLINTVALE_EXE, folder_.file("bin/glintvale"));
        ASSERT_TRUE(write_file(folder_.file("bin/glint"),
                               "#!/bin/sh\n"
                               "echo $$ > '" +
                                   folder_.file("standin.pid") +
                                   "'\n"
                                   "for a in \"$@\"; do echo \"$a\"; done > '" +
                                   folder_.file("standin.arguments") +
                                   "'\n"
                                   "echo 'progress: reading the model 40%' >&2\n"
                                   "exec sleep 60\n"));
        ASSERT_EQ(chmod(folder_.file("bin/glint").c_str(), 0755), 0);
    }
};

// The argument, a drop and the menu: each shows the first frame glint
// convert + glint render give, with the model's name in the title, and
// takes keys from there.
TEST_F(ViewerConvertTest, AModelOpensAsGlintConvertThenRenderShowsIt) {
    convert_with_glint("objects/torus.obj", "from_obj.plg");
    convert_with_glint(folder_.file("objects/torus.ply"), "from_ply.plg");
    start_viewer({"objects/torus.obj"});
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    EXPECT_EQ(x_.window_title(window), object_title(folder_.file("objects/torus.obj")));
    EXPECT_EQ(mismatches(window, "from_obj.plg", FIRST_VIEW), 0u);
    expect_turn_right(window, "from_obj.plg", FIRST_VIEW);
    expect_no_temporaries();

    drop(window, folder_.file("objects/torus.ply"));
    ASSERT_NE(x_.wait_for_window("torus\\.ply\\)$", WINDOW_TIMEOUT_MS), 0u);
    EXPECT_EQ(x_.window_title(window), object_title(folder_.file("objects/torus.ply")));
    EXPECT_EQ(mismatches(window, "from_ply.plg", FIRST_VIEW), 0u);

    choose_from_file_menu("m", folder_.file("objects/torus.obj"));
    ASSERT_NE(x_.wait_for_window("torus\\.obj\\)$", WINDOW_TIMEOUT_MS), 0u);
    EXPECT_EQ(mismatches(window, "from_obj.plg", FIRST_VIEW), 0u);
    expect_no_temporaries();
    close_expecting_status_zero(window);
}

// A name is bytes: one that is not UTF-8 (Latin-1 from an old archive)
// reaches glint as it is, as a PLG file of that name reaches the reader.
TEST_F(ViewerConvertTest, AModelWhoseNameIsNotUtf8OpensAsGlintConvertShowsIt) {
    convert_with_glint("objects/torus.obj", "from_obj.plg");
    const std::string latin1 = "objects/\xe9t\xe9.obj";
    std::filesystem::copy_file(folder_.file("objects/torus.obj"), folder_.file(latin1));
    start_viewer({latin1});
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    EXPECT_EQ(mismatches(window, "from_obj.plg", FIRST_VIEW), 0u);
    expect_no_temporaries();
    close_expecting_status_zero(window);
}

// A model the converter refuses: a box (glint's own message, which X does
// not let the test read), and the object that was open stays, frame and
// title.
TEST_F(ViewerConvertTest, ARefusedModelShowsABoxAndKeepsTheObjectThatWasOpen) {
    start_viewer({"objects/torus.plg"});
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    ASSERT_EQ(mismatches(window, "torus.plg", TORUS_START), 0u);
    drop(window, folder_.file("objects/broken.ply"));
    dismiss_box("^Open Model$");
    EXPECT_EQ(x_.window_title(window), object_title(folder_.file("objects/torus.plg")));
    EXPECT_EQ(mismatches(window, "torus.plg", TORUS_START), 0u);
    expect_turn_right(window, "torus.plg", TORUS_START);
    expect_no_temporaries();
    close_expecting_status_zero(window);
}

// A viewer outside its build folder (as installed) runs only the glint
// beside it: a program where the build tree's glint would stand relative to
// it (for /usr/bin/glintvale, a folder outside the installation) is never
// run, and with no glint beside it the model gets a box and the object stays.
TEST_F(ViewerConvertTest, AViewerOutsideItsBuildFolderRunsNoGlintButTheOneBesideIt) {
    const std::string build_place = folder_.file("inner/qt/" GLINTVALE_GLINT_FROM_VIEWER);
    std::filesystem::create_directories(folder_.file("inner/qt"));
    std::filesystem::create_directories(std::filesystem::path(build_place).parent_path());
    std::filesystem::copy_file(GLINTVALE_EXE, folder_.file("inner/qt/glintvale"));
    ASSERT_TRUE(write_file(build_place, "#!/bin/sh\ntouch '" + folder_.file("stranger.ran") + "'\nexit 1\n"));
    ASSERT_EQ(chmod(build_place.c_str(), 0755), 0);
    start_viewer({"objects/torus.plg"}, folder_.file("inner/qt/glintvale"));
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    drop(window, folder_.file("objects/torus.obj"));
    dismiss_box("^Open Model$");
    EXPECT_FALSE(std::filesystem::exists(folder_.file("stranger.ran")));
    EXPECT_EQ(x_.window_title(window), object_title(folder_.file("objects/torus.plg")));
    EXPECT_EQ(mismatches(window, "torus.plg", TORUS_START), 0u);
    close_expecting_status_zero(window);
}

// A converter that takes its time: a copy of the viewer with a stand-in
// glint beside it that says one stage and then waits. The progress box is
// up while the window keeps painting (moved off the box, the window shows
// its whole frame); Esc cancels, the stand-in is ended, and the object that
// was open stays. The stand-in also shows what the viewer ran: glint's own
// arguments, the name as it is (no shell read it), after "--".
TEST_F(ViewerConvertTest, TheProgressBoxShowsWhileTheWindowPaintsAndCancelEndsTheConverter) {
    ASSERT_NO_FATAL_FAILURE(install_slow_converter());
    const std::string pid_file = folder_.file("standin.pid");
    const std::string arguments_file = folder_.file("standin.arguments");
    const std::string odd = folder_.file("objects/slow $(touch pwned) -o.obj");
    std::filesystem::copy_file(folder_.file("objects/torus.obj"), odd);

    start_viewer({"objects/torus.plg"}, folder_.file("bin/glintvale"));
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    ASSERT_EQ(mismatches(window, "torus.plg", TORUS_START), 0u);
    drop(window, odd);
    const Window box = x_.wait_for_window("^Converting slow ", WINDOW_TIMEOUT_MS);
    ASSERT_NE(box, 0u) << "no progress box";
    xdotool("windowmove " + std::to_string(box) + " 1000 800");
    EXPECT_EQ(mismatches(window, "torus.plg", TORUS_START), 0u) << "the window did not paint under the progress box";

    const std::vector<std::string> expected = {"convert", "--progress", "-o", "", "--", odd};
    std::vector<std::string> given;
    std::istringstream lines(read_file(arguments_file));
    for (std::string line; std::getline(lines, line);) given.push_back(line);
    ASSERT_EQ(given.size(), expected.size()) << read_file(arguments_file);
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i == 3) {
            EXPECT_EQ(given[i].rfind(folder_.file("tmp/glintvale-"), 0), 0u) << given[i];
        } else {
            EXPECT_EQ(given[i], expected[i]);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.file("pwned")));
    const pid_t standin = static_cast<pid_t>(std::stol(read_file(pid_file)));
    EXPECT_TRUE(process_alive(standin));

    run_command("xdotool windowfocus --sync " + std::to_string(box));
    xdotool("key Escape");
    ASSERT_TRUE(x_.wait_until_gone("^Converting slow ", WINDOW_TIMEOUT_MS));
    for (int i = 0; i < 100 && process_alive(standin); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(process_alive(standin)) << "the converter still runs after the cancel";
    EXPECT_EQ(x_.window_title(window), object_title(folder_.file("objects/torus.plg")));
    EXPECT_EQ(mismatches(window, "torus.plg", TORUS_START), 0u);
    expect_no_temporaries();
    close_expecting_status_zero(window);
}

// The box's text is the name as it is: one that reads as markup ("<u>",
// "&") is not taken for it, which would also join the stage's line to the
// heading's. Seen as the box's height, which the stage's own line adds to.
TEST_F(ViewerConvertTest, TheProgressBoxShowsANameThatLooksLikeMarkupAsItIs) {
    ASSERT_NO_FATAL_FAILURE(install_slow_converter());
    for (const char* name : {"slow.obj", "<u>slow & fast.obj"})
        std::filesystem::copy_file(folder_.file("objects/torus.obj"), folder_.file(std::string("objects/") + name));
    start_viewer({"objects/torus.plg"}, folder_.file("bin/glintvale"));
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    // The box's height once the stand-in has said its stage (it writes its
    // arguments just before) and the box has had time to show it; then Esc.
    const auto box_height = [&](const std::string& name, const std::string& title_regex) {
        const std::string said = folder_.file("standin.arguments");
        std::filesystem::remove(said);
        drop(window, folder_.file("objects/" + name));
        const Window box = x_.wait_for_window(title_regex, WINDOW_TIMEOUT_MS);
        EXPECT_NE(box, 0u) << "no progress box " << title_regex;
        if (box == 0) return 0;
        for (int i = 0; i < 200 && !std::filesystem::exists(said); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        XWindowAttributes attributes = {};
        XSync(x_.display(), False);
        if (XGetWindowAttributes(x_.display(), box, &attributes) == 0) return 0;
        run_command("xdotool windowfocus --sync " + std::to_string(box));
        xdotool("key Escape");
        EXPECT_TRUE(x_.wait_until_gone(title_regex, WINDOW_TIMEOUT_MS));
        return attributes.height;
    };
    const int plain = box_height("slow.obj", "^Converting slow\\.obj$");
    const int marked = box_height("<u>slow & fast.obj", "^Converting <u>slow & fast\\.obj$");
    EXPECT_GT(plain, 0);
    EXPECT_EQ(marked, plain) << "the name was read as markup";
    expect_no_temporaries();
    close_expecting_status_zero(window);
}

// Pictures are packed as glint envmap pack --auto-panorama packs them: a
// square one as it is, a 2:1 one as --panorama; the next frame is glint
// render --env with that map. The menu and a drop take them alike.
TEST_F(ViewerConvertTest, APictureAsTheEnvironmentGivesTheFramesOfPackThenRender) {
    std::vector<uint8_t> panorama(256 * 128 * 3);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            uint8_t* rgb = &panorama[(static_cast<size_t>(y) * 256 + x) * 3];
            rgb[0] = static_cast<uint8_t>(x);
            rgb[1] = static_cast<uint8_t>(y * 2);
            rgb[2] = static_cast<uint8_t>((x / 32 + y / 32) % 2 ? 220 : 40);
        }
    }
    std::string error;
    ASSERT_TRUE(write_rgb_png(folder_.file("wide.png").c_str(), panorama.data(), 256, 128, &error)) << error;
    glint_in_folder("envmap scene --size 256 -o studio.png");
    glint_in_folder("envmap pack studio.png -o studio.map");
    glint_in_folder("envmap pack --panorama wide.png -o wide.map");

    start_viewer({"objects/torus.plg"});
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    choose_from_file_menu("e", folder_.file("studio.png"));
    EXPECT_EQ(mismatches(window, "torus.plg", TORUS_START, "studio.map"), 0u);
    expect_turn_right(window, "torus.plg", TORUS_START, "studio.map");
    View turned = TORUS_START;
    turned.yaw = 2;
    drop(window, folder_.file("wide.png"));
    EXPECT_EQ(mismatches(window, "torus.plg", turned, "wide.map"), 0u);
    EXPECT_EQ(x_.window_title(window), object_title(folder_.file("objects/torus.plg")));
    expect_no_temporaries();
    close_expecting_status_zero(window);
}

// An env.map dropped replaces the environment; a damaged one gets a box and
// the environment stays; a model opened afterwards is lit by the new one.
TEST_F(ViewerConvertTest, AnEnvMapReplacesTheEnvironmentAndADamagedOneKeepsIt) {
    glint_in_folder("envmap scene --size 256 -o studio.png");
    glint_in_folder("envmap pack --half-turn studio.png -o turned.map");
    const std::string whole = read_file(folder_.file("turned.map"));
    ASSERT_GT(whole.size(), 100u);
    ASSERT_TRUE(write_file(folder_.file("cut.map"), whole.substr(0, whole.size() / 2)));
    convert_with_glint("objects/torus.obj", "from_obj.plg");

    start_viewer({"objects/torus.plg"});
    const Window window = wait_for_window(OBJECT_TITLE);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));
    drop(window, folder_.file("turned.map"));
    EXPECT_EQ(mismatches(window, "torus.plg", TORUS_START, "turned.map"), 0u);
    drop(window, folder_.file("cut.map"));
    dismiss_box("^Open Environment$");
    EXPECT_EQ(mismatches(window, "torus.plg", TORUS_START, "turned.map"), 0u);
    drop(window, folder_.file("objects/torus.obj"));
    ASSERT_NE(x_.wait_for_window("torus\\.obj\\)$", WINDOW_TIMEOUT_MS), 0u);
    EXPECT_EQ(mismatches(window, "from_obj.plg", FIRST_VIEW, "turned.map"), 0u);
    close_expecting_status_zero(window);
}

}  // namespace
