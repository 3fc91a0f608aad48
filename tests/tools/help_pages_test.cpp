// glint's manual page and bash completion, made at build time from glint's
// own help: the page renders cleanly and covers every command, and the
// completion offers what the help names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/shell_output.h"
#include "tests/tools/tool_support.h"

namespace {

using test_support::shell_output;
using tool_support::scratch_folder;

// The commands glint's own help lists.
std::vector<std::string> listed_commands() {
    std::vector<std::string> names;
    const std::string help = shell_output("'" + std::string(GLINT_EXE) + "' --help");
    size_t at = 0;
    while ((at = help.find("\n  ", at)) != std::string::npos) {
        at += 3;
        const size_t end = help.find(' ', at);
        if (end == std::string::npos || end == at || !std::islower(static_cast<unsigned char>(help[at]))) continue;
        const std::string name = help.substr(at, end - at);
        int status = -1;
        shell_output("'" + std::string(GLINT_EXE) + "' '" + name + "' --help > /dev/null 2>&1", &status);
        if (status == 0) names.push_back(name);
    }
    return names;
}

TEST(ManPage, RendersWithoutWarningsAndDescribesEveryCommand) {
    const std::string page = std::string(GLINT_BINARY_DIR) + "/packaging/glint.1";
    ASSERT_TRUE(std::filesystem::is_regular_file(page)) << page;
    int status = -1;
    // -ww turns on every warning; -z drops the output, keeping them.
    const std::string warnings = shell_output("groff -man -Tutf8 -ww -z '" + page + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(warnings, "");
    const std::string text = shell_output("groff -man -Tascii -P-cbou -rLL=100n '" + page + "' 2> /dev/null");
    const std::vector<std::string> commands = listed_commands();
    ASSERT_GE(commands.size(), 8u);
    for (const std::string& command : commands)
        EXPECT_NE(text.find("Usage: glint " + command), std::string::npos) << command;
    // Subcommands too, and options with plain hyphens a reader can copy.
    EXPECT_NE(text.find("glint envmap pack --panorama PICTURE"), std::string::npos);
    EXPECT_NE(text.find("--size N"), std::string::npos);
}

// What bash offers for the words of a command line, the last one being
// completed: the completion's answer, one word a line.
std::string completions(const std::string& line) {
    const std::string script = std::string(GLINT_BINARY_DIR) + "/packaging/glint.bash";
    const std::string program = "source '" + script + "'; COMP_WORDS=(" + line +
                                "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _glint; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return shell_output("bash -c \"$(cat <<'END'\n" + program + "\nEND\n)\" 2>&1");
}

TEST(BashCompletion, OffersTheCommandsOptionsAndKindsTheHelpNames) {
    struct Case {
        std::string line;
        std::string offered;
    };
    const Case cases[] = {
        {"glint ren", "render\n"},
        {"glint th", "thumbnail\n"},
        {"glint t", "thumbnail\nturntable\n"},
        {"glint render --w", "--wireframe\n"},
        {"glint thumbnail a.plg b.png --s", "--size\n"},
        {"glint envmap p", "pack\n"},
        {"glint envmap pack --pa", "--panorama\n"},
        {"glint envmap unpack --", "--help\n--output\n"},
        {"glint shape torus", "torus\ntorus-knot\n"},
        {"glint shape torus -o out.plg --triangles", "--triangles\n"},
        // After an option's number there is nothing to offer.
        {"glint render --yaw ''", "\n"},
        // A kind is the first argument only.
        {"glint shape cube cu", "\n"},
    };
    for (const Case& c : cases) {
        std::string offered = completions(c.line);
        // bash sorts compgen's words only in the listing; sort here too.
        std::vector<std::string> words;
        size_t start = 0;
        for (size_t end; (end = offered.find('\n', start)) != std::string::npos; start = end + 1)
            words.push_back(offered.substr(start, end - start));
        std::sort(words.begin(), words.end());
        std::string sorted;
        for (const std::string& word : words) sorted += word + "\n";
        EXPECT_EQ(sorted, c.offered) << c.line;
    }
}

}  // namespace
