// `cmake --install` into a scratch prefix, then the viewer started the way
// a desktop starts it: the entry's program in the entry's working folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "resources/file_kinds.h"
#include "tests/e2e/x_session.h"

namespace {

std::map<std::string, std::string> desktop_entry_fields(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos && line[0] != '[' && line[0] != '#')
            fields[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return fields;
}

bool is_executable(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
}

// Installs this build under `prefix`; false with the log when that fails.
::testing::AssertionResult install_into(const TempFolder& folder, const std::string& prefix) {
    const int status = run_command("'" + std::string(GLINT_CMAKE_COMMAND) + "' --install '" + GLINT_BINARY_DIR +
                                       "' --prefix '" + prefix + "' > '" + folder.file("install.log") + "' 2>&1",
                                   120);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << read_file(folder.file("install.log"));
}

TEST(Install, DesktopEntryStartsTheViewerInTheInstalledDataFolder) {
    ASSERT_NE(std::string(GLINTVALE_EXE), "") << "the viewer is not part of this build";
    TempFolder folder;
    const std::string prefix = folder.file("prefix with space");
    ASSERT_TRUE(install_into(folder, prefix));

    EXPECT_TRUE(is_executable(prefix + "/bin/glintvale"));
    EXPECT_TRUE(is_executable(prefix + "/bin/glint"));
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/share/icons/hicolor/scalable/apps/glintvale.svg"));

    const std::string entry = read_file(prefix + "/share/applications/glintvale.desktop");
    ASSERT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    const auto fields = desktop_entry_fields(entry);
    EXPECT_EQ(fields.at("Type"), "Application");
    EXPECT_EQ(fields.at("Icon"), "glintvale");
    // The program is quoted, so a prefix with a space still names it; %f is
    // the file a file manager opens with it.
    EXPECT_EQ(fields.at("Exec"), "\"" + prefix + "/bin/glintvale\" %f");
    const std::string data = fields.at("Path");
    EXPECT_EQ(data, prefix + "/share/glintvale");
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/env.map"));
    EXPECT_TRUE(std::filesystem::is_directory(data + "/objects"));

    // Started there, the installed viewer reads the installed env.map and
    // shows its window; File / Exit ends it with status 0.
    XServer x;
    std::string error;
    ASSERT_TRUE(x.start(folder.file("xvfb.log"), &error)) << error;
    ASSERT_EQ(mkdir(folder.file("home").c_str(), 0700), 0);
    ChildProcess viewer;
    ASSERT_TRUE(viewer.start(
        {prefix + "/bin/glintvale"}, data,
        {{"HOME", folder.file("home")}, {"XDG_RUNTIME_DIR", folder.file("home")}, {"QT_QPA_PLATFORM", "xcb"}},
        folder.file("viewer.out"), folder.file("viewer.err")));
    const Window window = x.wait_for_window("^Glintvale$", 15000);
    ASSERT_NE(window, 0u) << read_file(folder.file("viewer.err"));
    run_command("xdotool windowfocus --sync " + std::to_string(window));
    ASSERT_EQ(run_command("xdotool key alt sleep 0.15 key Down sleep 0.15 key x"), 0);
    const ExitResult result = viewer.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

// Every key of the first group of a desktop-style file, for checks that
// want the whole file, not only the fields.
std::string first_group(const std::string& text) {
    const size_t end = text.find("\n[", 1);
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The MIME types the shared database gives the endings of the models the
// converter reads: what the desktop entry offers to open beside PLG files.
// Left out are the other formats that share an ending with a model format
// (a tgif drawing, a Nintendo 3DS image, COBOL, a Panasonic raw
// photograph, a Godot scene, a StarOffice mail, a Genesis cartridge).
std::set<std::string> converted_model_types() {
    const std::set<std::string> other_formats = {
        "application/x-tgif",       "application/x-nintendo-3ds-rom", "text/x-cobol",
        "image/x-panasonic-rw",     "application/x-godot-scene",      "application/vnd.stardivision.mail",
        "application/x-genesis-rom"};
    std::set<std::string> endings;
    for (size_t i = 0; i < MODEL_ENDING_COUNT; ++i) endings.insert(std::string("*.") + MODEL_ENDINGS[i]);
    // globs2 lines: weight:type:pattern
    std::istringstream globs(read_file("/usr/share/mime/globs2"));
    std::set<std::string> types;
    for (std::string line; std::getline(globs, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string type = line.substr(first + 1, second - first - 1);
        std::string pattern = line.substr(second + 1);
        pattern = pattern.substr(0, pattern.find(':'));
        if (endings.count(pattern) != 0 && other_formats.count(type) == 0) types.insert(type);
    }
    return types;
}

// "a;b;" as a set.
std::set<std::string> listed_types(const std::string& list) {
    std::set<std::string> types;
    std::istringstream in(list);
    for (std::string type; std::getline(in, type, ';');) types.insert(type);
    return types;
}

TEST(Install, DesktopFilesPassTheirCheckersAndTheThumbnailerDrawsAnObject) {
    TempFolder folder;
    const std::string prefix = folder.file("prefix");
    ASSERT_TRUE(install_into(folder, prefix));
    const std::string share = prefix + "/share";

    // The desktop entry, with the MIME type of PLG files and those of the
    // models the viewer converts.
    const std::string entry_path = share + "/applications/glintvale.desktop";
    EXPECT_EQ(command_output("desktop-file-validate '" + entry_path + "' 2>&1"), "");
    const auto entry = desktop_entry_fields(read_file(entry_path));
    const std::string types = entry.at("MimeType");
    EXPECT_EQ(types.rfind("model/x-plg;", 0), 0u) << types;
    std::set<std::string> expected = converted_model_types();
    ASSERT_TRUE(expected.count("model/obj") == 1) << "no shared MIME database (shared-mime-info)";
    expected.insert("model/x-plg");
    EXPECT_EQ(listed_types(types), expected) << types;

    // The MIME package: well-formed, and a database built from it alone
    // knows *.plg.
    const std::string mime_xml = share + "/mime/packages/glintvale.xml";
    EXPECT_EQ(command_output("xmllint --noout '" + mime_xml + "' 2>&1"), "");
    const std::string database = folder.file("mime");
    ASSERT_EQ(run_command("mkdir -p '" + database + "/packages' && cp '" + mime_xml + "' '" + database + "/packages/'"),
              0);
    // It warns about a database outside the search path; this one is the
    // search path. Any other word from it is a fault in the package.
    EXPECT_EQ(command_output("env XDG_DATA_HOME='" + folder.path() + "' XDG_DATA_DIRS='" + folder.path() +
                             "' update-mime-database '" + database + "' 2>&1"),
              "");
    EXPECT_NE(read_file(database + "/globs2").find("model/x-plg:*.plg"), std::string::npos)
        << read_file(database + "/globs2");

    // The thumbnailer, run as a file manager runs it: %s, %i and %o filled
    // in, from a folder of its own that has no env.map.
    const std::string thumbnailer_path = share + "/thumbnailers/glintvale.thumbnailer";
    const std::string thumbnailer = read_file(thumbnailer_path);
    ASSERT_EQ(thumbnailer.rfind("[Thumbnailer Entry]\n", 0), 0u) << thumbnailer;
    const auto fields = desktop_entry_fields(first_group(thumbnailer));
    EXPECT_TRUE(is_executable(fields.at("TryExec"))) << fields.at("TryExec");
    EXPECT_EQ(fields.at("MimeType"), "model/x-plg;");
    std::string exec = fields.at("Exec");
    for (const auto& [code, value] :
         std::vector<std::pair<std::string, std::string>>{{"%s", "128"},
                                                          {"%i", "'" + share + "/glintvale/objects/knot.plg'"},
                                                          {"%o", "'" + folder.file("knot thumbnail.png") + "'"}}) {
        const size_t at = exec.find(code);
        ASSERT_NE(at, std::string::npos) << code << " in " << exec;
        exec.replace(at, 2, value);
    }
    ASSERT_EQ(mkdir(folder.file("file manager").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(folder.file("thumbnail.sh"), "cd '" + folder.file("file manager") + "' && " + exec + "\n"));
    EXPECT_EQ(run_command("sh '" + folder.file("thumbnail.sh") + "' > '" + folder.file("thumbnail.log") + "' 2>&1"), 0)
        << read_file(folder.file("thumbnail.log"));
    const std::string png = read_file(folder.file("knot thumbnail.png"));
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height from the header: 128 x 85, the frame's 3:2 shape.
    const auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8 | static_cast<uint8_t>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 128u);
    EXPECT_EQ(be32(20), 85u);

    // The manual pages, compressed, render without warnings.
    for (const std::string page : {"glint.1.gz", "glintvale.1.gz"}) {
        const std::string path = share + "/man/man1/" + page;
        ASSERT_TRUE(std::filesystem::is_regular_file(path)) << page;
        EXPECT_EQ(command_output("sh -c \"zcat '" + path + "' | groff -man -Tutf8 -ww -z 2>&1\""), "") << page;
    }

    // The completion, where bash-completion looks for it, registers glint.
    const std::string completion = share + "/bash-completion/completions/glint";
    EXPECT_NE(command_output("bash -c \"source '" + completion + "' && complete -p glint\""), "");
}

// `--prefix local` is the folder `local` of the one the install runs in;
// the desktop entry and the thumbnailer, started by a desktop from any
// folder, name it by its absolute path.
TEST(Install, ARelativePrefixIsNamedByItsAbsolutePath) {
    ASSERT_NE(std::string(GLINTVALE_EXE), "") << "the viewer is not part of this build";
    TempFolder folder;
    ASSERT_EQ(run_command("sh -c \"cd '" + folder.path() + "' && '" + GLINT_CMAKE_COMMAND + "' --install '" +
                              GLINT_BINARY_DIR + "' --prefix local > install.log 2>&1\"",
                          120),
              0)
        << read_file(folder.file("install.log"));
    const std::string prefix = std::filesystem::canonical(folder.path()).string() + "/local";
    const auto entry = desktop_entry_fields(read_file(prefix + "/share/applications/glintvale.desktop"));
    EXPECT_EQ(entry.at("Exec"), "\"" + prefix + "/bin/glintvale\" %f");
    EXPECT_EQ(entry.at("Path"), prefix + "/share/glintvale");
    const auto thumbnailer =
        desktop_entry_fields(first_group(read_file(prefix + "/share/thumbnailers/glintvale.thumbnailer")));
    EXPECT_EQ(thumbnailer.at("TryExec"), prefix + "/bin/glint");
    EXPECT_TRUE(is_executable(thumbnailer.at("TryExec")));
}

// The installation moved after it was made, as an unpacked archive or a
// copied prefix is: both programs find the data beside themselves, from
// wherever they are started.
class MovedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::string(GLINTVALE_EXE), "") << "the viewer is not part of this build";
        ASSERT_TRUE(install_into(folder_, folder_.file("first")));
        ASSERT_EQ(std::rename(folder_.file("first").c_str(), prefix_.c_str()), 0);
        ASSERT_EQ(mkdir(elsewhere_.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(folder_.file("home").c_str(), 0700), 0);
    }

    bool start_viewer_in(const std::string& working_folder, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command = {prefix_ + "/bin/glintvale"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return viewer_.start(
            command, working_folder,
            {{"HOME", folder_.file("home")}, {"XDG_RUNTIME_DIR", folder_.file("home")}, {"QT_QPA_PLATFORM", "xcb"}},
            folder_.file("viewer.out"), folder_.file("viewer.err"));
    }

    // File / Exit in `window`: the viewer ends with status 0.
    void exit_by_menu(Window window) {
        run_command("xdotool windowfocus --sync " + std::to_string(window));
        ASSERT_EQ(run_command("xdotool key alt sleep 0.15 key Down sleep 0.15 key x"), 0);
        const ExitResult result = viewer_.wait(10000);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
    }

    // Runs a shell command line in `folder` through a script file, so the
    // line may quote as a shell does; its exit status.
    int run_in(const std::string& folder, const std::string& line) {
        const std::string script = folder_.file("command.sh");
        if (!write_file(script, "cd '" + folder + "' || exit 99\n" + line + "\n")) return -1;
        return run_command("sh '" + script + "'");
    }

    TempFolder folder_;
    const std::string prefix_ = folder_.file("moved prefix");
    const std::string elsewhere_ = folder_.file("elsewhere");
    ChildProcess viewer_;
};

TEST_F(MovedInstall, ViewerStartedWithoutEnvMapUsesTheInstalledDataFolder) {
    XServer x;
    std::string error;
    ASSERT_TRUE(x.start(folder_.file("xvfb.log"), &error)) << error;
    ASSERT_TRUE(start_viewer_in(elsewhere_));
    const Window window = x.wait_for_window("^Glintvale$", 15000);
    ASSERT_NE(window, 0u) << read_file(folder_.file("viewer.err"));

    // The chooser starts in the installed objects/: a bare sample name opens.
    run_command("xdotool windowfocus --sync " + std::to_string(window));
    ASSERT_EQ(run_command("xdotool key alt sleep 0.15 key Down sleep 0.15 key o"), 0);
    const Window chooser = x.wait_for_window("^Open$", 15000);
    ASSERT_NE(chooser, 0u) << "no file chooser";
    run_command("xdotool windowfocus --sync " + std::to_string(chooser));
    ASSERT_EQ(run_command("xdotool sleep 0.1 type --delay 15 cube.plg"), 0);
    ASSERT_EQ(run_command("xdotool sleep 0.1 key Return"), 0);
    const Window shown = x.wait_for_window("^3D Environment map of object: .*cube[.]plg[)]$", 15000);
    ASSERT_NE(shown, 0u) << read_file(folder_.file("viewer.err"));
    EXPECT_NE(x.window_title(shown).find(prefix_ + "/share/glintvale/objects/cube.plg"), std::string::npos)
        << x.window_title(shown);
    exit_by_menu(shown);
}

// A file named relative to the folder the viewer was started in is that
// folder's file after the move to the data folder, though the data folder
// holds one of the same name: the name is made whole where it was given.
TEST_F(MovedInstall, AFileNamedRelativeToTheStartOpensFromThereAfterTheMove) {
    ASSERT_EQ(mkdir((elsewhere_ + "/objects").c_str(), 0700), 0);
    ASSERT_TRUE(write_file(elsewhere_ + "/objects/cube.plg", read_file(prefix_ + "/share/glintvale/objects/cube.plg")));
    XServer x;
    std::string error;
    ASSERT_TRUE(x.start(folder_.file("xvfb.log"), &error)) << error;
    ASSERT_TRUE(start_viewer_in(elsewhere_, {"objects/cube.plg"}));
    const Window shown = x.wait_for_window("^3D Environment map of object: .*cube[.]plg[)]$", 15000);
    ASSERT_NE(shown, 0u) << read_file(folder_.file("viewer.err"));
    EXPECT_NE(x.window_title(shown).find("(" + elsewhere_ + "/objects/cube.plg)"), std::string::npos)
        << x.window_title(shown);
    exit_by_menu(shown);
}

TEST_F(MovedInstall, ViewerKeepsTheEnvMapOfItsWorkingFolder) {
    // A damaged env.map of the folder is read, not passed over for the
    // installed one: the viewer ends with the reader's message and status 1.
    ASSERT_TRUE(write_file(elsewhere_ + "/env.map", std::string("\x01\x00", 2)));
    XServer x;
    std::string error;
    ASSERT_TRUE(x.start(folder_.file("xvfb.log"), &error)) << error;
    ASSERT_TRUE(start_viewer_in(elsewhere_));
    const ExitResult result = viewer_.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(read_file(folder_.file("viewer.err")), "");
}

TEST_F(MovedInstall, GlintFallsBackToTheInstalledEnvMap) {
    const std::string render = "'" + prefix_ + "/bin/glint' render '" + prefix_ +
                               "/share/glintvale/objects/cube.plg' -o cube.png > glint.out 2>&1";
    // No env.map here: the installed one draws the frame.
    ASSERT_EQ(run_in(elsewhere_, render), 0) << read_file(elsewhere_ + "/glint.out");
    EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere_ + "/cube.png"));

    // One of the working folder's own wins, though the installed one reads.
    ASSERT_TRUE(write_file(elsewhere_ + "/env.map", std::string("\x01\x00", 2)));
    EXPECT_EQ(run_in(elsewhere_, render), 1);
    EXPECT_NE(read_file(elsewhere_ + "/glint.out").find("Can't read block length."), std::string::npos)
        << read_file(elsewhere_ + "/glint.out");
}

TEST(GlintEnvMap, WithoutAnyEnvMapTheMessageNamesTheFileItTried) {
    // The build tree has no installed data beside glint.
    TempFolder folder;
    EXPECT_EQ(run_command("sh -c \"cd '" + folder.path() + "' && '" + GLINT_EXE + "' render '" + GLINT_SOURCE_DIR +
                          "/assets/objects/cube.plg' > glint.out 2>&1\""),
              1);
    const std::string output = read_file(folder.file("glint.out"));
    EXPECT_NE(output.find("glint render: env.map: cannot open"), std::string::npos) << output;
    EXPECT_NE(output.find("--env"), std::string::npos) << output;
}

}  // namespace
