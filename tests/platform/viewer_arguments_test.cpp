// The viewer's command line: nothing, or one file; everything else refused
// with one line and status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/viewer_arguments.h"

namespace {

// Runs check_viewer_arguments over a table of command lines and compares the start it chooses with
// the one each row expects. A row lists only what follows the program name; the loop puts the name
// in front, so the vector has the shape main receives. Rows that open a file are also checked for
// the path handed back, and refused rows for the form of their message. A second test covers a
// missing argument vector.
struct Case {
    std::vector<const char*> after_name;
    ViewerStart start;
    const char* refusal_mentions;  // refused: a part of the message
};

TEST(ViewerArguments, OneFileOpensAndEverythingElseButNothingIsRefused) {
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
        {{"--help"}, ViewerStart::refused, "no options"},
        {{"-"}, ViewerStart::refused, "no options"},
        {{"--"}, ViewerStart::refused, "no options"},
        {{""}, ViewerStart::refused, "empty"},
    };
    for (const Case& c : cases) {
        // Element 0 is the program name, so the first real argument is arguments[1] and the row
        // with a.plg and b.plg is passed as a count of 3.
        std::vector<const char*> arguments = {"glintvale"};
        arguments.insert(arguments.end(), c.after_name.begin(), c.after_name.end());
        const std::string shown = arguments.size() > 1 ? std::string(arguments[1]) : "(none)";
        const ViewerArguments result = check_viewer_arguments(static_cast<int>(arguments.size()), arguments.data());
        EXPECT_EQ(result.start, c.start) << shown;
        if (c.start == ViewerStart::open_file) {
            EXPECT_EQ(result.path, arguments[1]) << shown;
        }
        if (c.start == ViewerStart::refused) {
            // This has to stop the test on null, because building the std::string below from a
            // null pointer is undefined.
            ASSERT_NE(result.message, nullptr) << shown;
            const std::string message = result.message;
            // rfind with position 0 can match only at the very start, so this is a prefix test.
            EXPECT_EQ(message.rfind("glintvale: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.refusal_mentions), std::string::npos) << message;
            EXPECT_NE(message.find("usage: glintvale [FILE.plg]"), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
    EXPECT_EQ(VIEWER_USAGE_STATUS, 2);
}

TEST(ViewerArguments, NoArgumentVectorIsAPlainStart) {
    EXPECT_EQ(check_viewer_arguments(0, nullptr).start, ViewerStart::plain);
    // A null vector outweighs the count: 3 arguments are claimed, yet nothing may be read through
    // the pointer.
    EXPECT_EQ(check_viewer_arguments(3, nullptr).start, ViewerStart::plain);
}

}  // namespace
