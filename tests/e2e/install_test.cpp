// `cmake --install` into a scratch prefix, then the viewer started the way
// a desktop starts it: the entry's program in the entry's working folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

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

TEST(Install, DesktopEntryStartsTheViewerInTheInstalledDataFolder) {
    ASSERT_NE(std::string(GLINTVALE_EXE), "") << "the viewer is not part of this build";
    TempFolder folder;
    const std::string prefix = folder.file("prefix with space");
    ASSERT_EQ(run_command("'" + std::string(GLINT_CMAKE_COMMAND) + "' --install '" + GLINT_BINARY_DIR +
                              "' --prefix '" + prefix + "' > '" + folder.file("install.log") + "' 2>&1",
                          120),
              0)
        << read_file(folder.file("install.log"));

    EXPECT_TRUE(is_executable(prefix + "/bin/glintvale"));
    EXPECT_TRUE(is_executable(prefix + "/bin/glint"));
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/share/icons/hicolor/scalable/apps/glintvale.svg"));

    const std::string entry = read_file(prefix + "/share/applications/glintvale.desktop");
    ASSERT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u) << entry;
    const auto fields = desktop_entry_fields(entry);
    EXPECT_EQ(fields.at("Type"), "Application");
    EXPECT_EQ(fields.at("Icon"), "glintvale");
    // The program is quoted, so a prefix with a space still names it.
    EXPECT_EQ(fields.at("Exec"), "\"" + prefix + "/bin/glintvale\"");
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
    ASSERT_TRUE(viewer.start({prefix + "/bin/glintvale"}, data,
                             {{"HOME", folder.file("home")}, {"XDG_RUNTIME_DIR", folder.file("home")},
                              {"QT_QPA_PLATFORM", "xcb"}},
                             folder.file("viewer.out"), folder.file("viewer.err")));
    const Window window = x.wait_for_window("^Glintvale$", 15000);
    ASSERT_NE(window, 0u) << read_file(folder.file("viewer.err"));
    run_command("xdotool windowfocus --sync " + std::to_string(window));
    ASSERT_EQ(run_command("xdotool key alt sleep 0.15 key Down sleep 0.15 key x"), 0);
    const ExitResult result = viewer.wait(10000);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
}

}  // namespace
