// The viewer's command line: nothing, or one file; everything else refused
// with one line and status 2.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/viewer_arguments.h"
#include "shell/program.h"

namespace {

// Checks how an argument vector is sorted into a plain start, a file to open, an answered question
// or a refusal, and which text goes with the last two. The first test runs a table of argument
// lists through check_viewer_arguments, each with the program's name put in front, and compares
// start, path and message. Others cover --help and --version alone and a null vector. The manual's
// test does not call the check at all: it reads the exit statuses out of the man page and compares
// them with the constants.
struct Case {
    std::vector<const char*> after_name;
    ViewerStart start;
    const char* refusal_mentions;  // refused: a part of the message
};

TEST(ViewerArguments, OneFileOpensAndEverythingElseButNothingIsRefused) {
    // The number of arguments decides before their form does: "--help" with "a.plg" is refused as
    // two files, not as an option. A lone "-" or "--" is refused as an option, while "./-x.plg"
    // opens because it starts with a dot.
    const Case cases[] = {
        {{}, ViewerStart::plain, nullptr},
        {{"objects/knot.plg"}, ViewerStart::open_file, nullptr},
        {{"/tmp/a b.plg"}, ViewerStart::open_file, nullptr},
        {{"./-x.plg"}, ViewerStart::open_file, nullptr},
        // not judged by its name: the open command reports what it cannot read
        {{"notes.txt"}, ViewerStart::open_file, nullptr},
        {{"a.plg", "b.plg"}, ViewerStart::refused, "one file at a time"},
        {{"a.plg", "b.plg", "c.plg"}, ViewerStart::refused, "one file at a time"},
        {{"-x"}, ViewerStart::refused, "no options"},
        {{"--help", "a.plg"}, ViewerStart::refused, "one file at a time"},
        {{"-h"}, ViewerStart::refused, "no options"},
        {{"--help=x"}, ViewerStart::refused, "no options"},
        {{"-"}, ViewerStart::refused, "no options"},
        {{"--"}, ViewerStart::refused, "no options"},
        {{""}, ViewerStart::refused, "empty"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> arguments = {"glintvale"};
        arguments.insert(arguments.end(), c.after_name.begin(), c.after_name.end());
        // Rows have no label, so the first argument names the row in a failure; the row without
        // arguments has none to read.
        const std::string shown = arguments.size() > 1 ? std::string(arguments[1]) : "(none)";
        const ViewerArguments result = check_viewer_arguments(static_cast<int>(arguments.size()), arguments.data());
        EXPECT_EQ(result.start, c.start) << shown;
        if (c.start == ViewerStart::open_file) {
            EXPECT_EQ(result.path, arguments[1]) << shown;
        }
        if (c.start == ViewerStart::refused) {
            // Must stop the test on null, because the std::string built next cannot be made from a
            // null pointer.
            ASSERT_NE(result.message, nullptr) << shown;
            const std::string message = result.message;
            // rfind from position 0 can match only at the very start, so this tests for a prefix.
            EXPECT_EQ(message.rfind("glintvale: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.refusal_mentions), std::string::npos) << message;
            EXPECT_NE(message.find("usage: glintvale [FILE.plg]"), std::string::npos) << message;
            // A refusal carries no newline, unlike the help and version texts, which end with
            // their own.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
    EXPECT_EQ(VIEWER_USAGE_STATUS, 2);
}

TEST(ViewerArguments, HelpAndVersionAloneAreAnswered) {
    const char* help[] = {"glintvale", "--help"};
    const ViewerArguments usage = check_viewer_arguments(2, help);
    EXPECT_EQ(usage.start, ViewerStart::answered);
    ASSERT_NE(usage.message, nullptr);
    const std::string text = usage.message;
    EXPECT_EQ(text.rfind("usage: glintvale [FILE.plg]\n", 0), 0u) << text;
    for (const char* mentioned : {"--help", "--version", "status 1", "status 2"})
        EXPECT_NE(text.find(mentioned), std::string::npos) << mentioned;
    EXPECT_EQ(text.back(), '\n');

    const char* version[] = {"glintvale", "--version"};
    const ViewerArguments answer = check_viewer_arguments(2, version);
    EXPECT_EQ(answer.start, ViewerStart::answered);
    ASSERT_NE(answer.message, nullptr);
    EXPECT_EQ(std::string(answer.message), std::string("glintvale ") + PROJECT_VERSION + " (Glintvale)\n");
}

// glintvale(1) names each status the viewer ends with, and no other.
TEST(ViewerArguments, TheManualListsEveryStatus) {
    std::ifstream page(std::string(GLINT_SOURCE_DIR) + "/packaging/glintvale.1");
    ASSERT_TRUE(page) << "no glintvale.1";
    std::stringstream text;
    text << page.rdbuf();
    const std::string manual = text.str();
    const size_t section = manual.find(".SH EXIT STATUS\n");
    ASSERT_NE(section, std::string::npos);
    // In the last section end is npos; npos - section is then still longer than the rest of the
    // page, and substr stops at its end.
    const size_t end = manual.find("\n.SH ", section + 1);
    std::istringstream lines(manual.substr(section, end - section));
    std::set<int> listed;
    std::string line, previous;
    while (std::getline(lines, line)) {
        // Only a .B line directly below .TP counts, so bold words elsewhere in the section are
        // passed over. ".B 2" leaves "2" for stoi, which throws if the tag does not begin with a
        // number.
        if (previous == ".TP" && line.rfind(".B ", 0) == 0) listed.insert(std::stoi(line.substr(3)));
        previous = line;
    }
    // Closed or answered; a file or env.map that failed; a command line refused.
    EXPECT_EQ(listed, (std::set<int>{0, FATAL_ERROR_STATUS, VIEWER_USAGE_STATUS}));
}

TEST(ViewerArguments, NoArgumentVectorIsAPlainStart) {
    EXPECT_EQ(check_viewer_arguments(0, nullptr).start, ViewerStart::plain);
    // The count alone must not lead to a read: three arguments are claimed, but there is no
    // vector.
    EXPECT_EQ(check_viewer_arguments(3, nullptr).start, ViewerStart::plain);
}

}  // namespace
