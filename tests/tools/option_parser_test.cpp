// The option parser every glint command shares, run in-process on a small
// table of its own: where "--" stands on the line, and which of a repeated
// option's values the command is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/glint/cli/cli.h"

namespace {

const CommandTable& parser_table() {
    static const CommandTable table{
        .name = "parse",
        .forms = {"IN [OUT]"},
        .options = {output_option("the output"),
                    number_option("--yaw", "DEG", "turn", -360, 360, 0),
                    {.name = "--env", .kind = ValueKind::file, .value_name = "FILE", .help = "the env.map"},
                    {.name = "--json", .help = "print JSON"}},
    };
    return table;
}

struct Parsed {
    int status = 0;
    ParsedCommand command;
};

Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "glint-parse");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Parsed parsed;
    parsed.status = parse_command_line(parser_table(), static_cast<int>(words.size()), argv.data(), &parsed.command);
    return parsed;
}

std::string value_or_none(const ParsedCommand& command, const char* name) {
    const char* value = command.value(name);
    return value != nullptr ? value : "(none)";
}

// "--" ends the options wherever it stands, only the first one does, and
// what follows it is an operand however it looks; as an option's value it
// is just that value.
TEST(OptionParser, DoubleDashInEveryPosition) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> operands;
        std::string output;  // the value of -o, or "(none)"
        bool json;
    };
    const Case cases[] = {
        {{"--", "a.plg"}, {"a.plg"}, "(none)", false},
        {{"a.plg", "--"}, {"a.plg"}, "(none)", false},
        {{"--"}, {}, "(none)", false},
        {{"--json", "--", "--json"}, {"--json"}, "(none)", true},
        {{"--", "--json", "-o", "x"}, {"--json", "-o", "x"}, "(none)", false},
        {{"a.plg", "--", "--", "b"}, {"a.plg", "--", "b"}, "(none)", false},
        {{"--", "-h", "--help"}, {"-h", "--help"}, "(none)", false},
        {{"--", "-", "--yaw=3", "--=x"}, {"-", "--yaw=3", "--=x"}, "(none)", false},
        {{"-o", "--", "a.plg"}, {"a.plg"}, "--", false},
        {{"--output=--", "--", "-o"}, {"-o"}, "--", false},
        {{"-o", "out.png", "--", "-in.plg"}, {"-in.plg"}, "out.png", false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& word : c.words) line += " '" + word + "'";
        const Parsed parsed = parse(c.words);
        ASSERT_EQ(parsed.status, -1) << line;
        EXPECT_EQ(parsed.command.operands, c.operands) << line;
        EXPECT_EQ(value_or_none(parsed.command, "--output"), c.output) << line;
        EXPECT_EQ(parsed.command.has("--json"), c.json) << line;
    }
}

// A number or choice given twice is taken from the last one, as a shell
// alias followed by the user's own option expects; a file given twice is
// refused, since one of the two would be silently ignored.
TEST(OptionParser, TheLastOfARepeatedOptionWins) {
    struct Case {
        std::vector<std::string> words;
        int32_t yaw;
    };
    const Case cases[] = {
        {{"a.plg"}, 0},
        {{"--yaw", "10", "a.plg"}, 10},
        {{"--yaw", "10", "--yaw", "-20", "a.plg"}, -20},
        {{"--yaw=10", "a.plg", "--yaw", "30", "--yaw=40"}, 40},
        {{"--yaw", "10", "--yaw", "0"}, 0},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.words);
        ASSERT_EQ(parsed.status, -1) << c.yaw;
        EXPECT_EQ(parsed.command.number(parser_table(), "--yaw"), c.yaw);
    }
    EXPECT_EQ(parse({"a.plg", "--env", "a.map", "--env", "b.map"}).status, 2);
    EXPECT_EQ(parse({"a.plg", "-o", "a.png", "--output=b.png"}).status, 2);
}

}  // namespace
