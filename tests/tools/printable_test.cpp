// Text from files made safe for a terminal, in-process, at the edges of
// each range it escapes: the C0 controls, DEL and the C1 controls in UTF-8
// (U+0080..U+009F), with what lies just outside them left as it is.
#include <gtest/gtest.h>

#include <string>

#include "tools/glint/cli/printable.h"

namespace {

TEST(Printable, EscapesEveryControlAndNothingBesides) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain name", "plain name"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\x1f|\x20|\x7e|\x7f", "\\x1F| |~|\\x7F"},
        {"tab\there", "tab\there"},
        {"line\nfeed", "line\\x0Afeed"},
        {"\r\x1b[2J", "\\x0D\\x1B[2J"},
        // The C1 controls from the first to the last, CSI among them.
        {"\xc2\x80", "\\xC2\\x80"},
        {"\xc2\x9b"
         "31m",
         "\\xC2\\x9B31m"},
        {"\xc2\x9f|", "\\xC2\\x9F|"},
        // U+00A0 and on are text, as is every other UTF-8 sequence.
        {"\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},
        {"W\xc3\xbc"
         "rfel \xe2\x82\xac",
         "W\xc3\xbcrfel \xe2\x82\xac"},
        // A lead byte without its C1 follower stays; a C1 after it is still caught.
        {"\xc2", "\xc2"},
        {"\xc2\x7f", "\xc2\\x7F"},
        {"\xc2\xc2\x9f", "\xc2\\xC2\\x9F"},
        // The follower alone (not UTF-8 for a C1 control) is left to the terminal.
        {"\x9b", "\x9b"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
    EXPECT_EQ(printable("line\nfeed", true), "line\nfeed");
}

}  // namespace
