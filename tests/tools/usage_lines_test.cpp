// The "Usage:" lines of glint's help, made from each command's table: no
// option missing from them, none named there that the table lacks, and the
// lines laid out as the rest of the help is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"

namespace {

// Checks usage_lines() in two ways: against the live tables that glint_commands() gives, and
// against the exact text expected for two small tables built here. The live check gathers the
// tables of the commands and their subcommands, then compares each table's options with the
// finished text and with the words options_named_in() finds in its forms, in both directions. The
// finished text is also split into lines to measure their width.
std::vector<const CommandTable*> every_table() {
    std::vector<const CommandTable*> tables;
    for (const GlintCommand& command : glint_commands()) {
        tables.push_back(&command.table());
        // Goes one level down only: a subcommand's own subcommands would not be visited.
        for (const GlintCommand& subcommand : command.subcommands()) tables.push_back(&subcommand.table());
    }
    return tables;
}

// A line counts once its newline is found, so text after the last newline is left out: "a\nb"
// gives just "a".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// A new option in a table shows in the usage lines without anyone writing
// it there, and a form cannot keep an option the table no longer has.
TEST(UsageLines, ShowEveryOptionOfTheTableAndNoOther) {
    const std::vector<const CommandTable*> tables = every_table();
    // Guards against a passing run that checked nothing, since the loop below accepts an empty
    // list.
    ASSERT_GE(tables.size(), 12u);
    for (const CommandTable* table : tables) {
        ASSERT_FALSE(table->forms.empty()) << table->name;
        const std::string usage = usage_lines(*table);
        // With position 0, rfind can match only at the very start, so this is a prefix test.
        EXPECT_EQ(usage.rfind(std::string("Usage: glint ") + table->name, 0), 0u) << usage;
        for (const OptionEntry& option : table->options) {
            const std::string short_name = option.short_form != 0 ? std::string("-") + option.short_form : "";
            // An option may show in brackets in the finished text, or stand in any form under its
            // long or short name.
            bool named = usage.find(std::string("[") + option.name) != std::string::npos;
            for (const std::string& form : table->forms) {
                for (const std::string& word : options_named_in(form))
                    named = named || word == option.name || word == short_name;
            }
            EXPECT_TRUE(named) << table->name << " " << option.name;
        }
        for (const std::string& form : table->forms) {
            for (const std::string& word : options_named_in(form)) {
                const bool known = std::any_of(table->options.begin(), table->options.end(), [&](const OptionEntry& o) {
                    return word == o.name || (o.short_form != 0 && word == std::string("-") + o.short_form);
                });
                EXPECT_TRUE(known) << table->name << ": the form '" << form << "' names " << word;
            }
        }
        // The newline is already cut off, so 79 counts visible characters only.
        for (const std::string& line : lines_of(usage)) EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST(UsageLines, WrapUnderTheFirstOperandAndSendTheOtherFormsToTheFirst) {
    // The forms name --fast, -o and --palette; the other three options stand in none, so
    // usage_lines() has to add them.
    const CommandTable table{
        .name = "paint",
        .forms = {"[--fast] PICTURE [OUTPUT.png]", "PICTURE -o OUTPUT.png", "... --palette FILE"},
        .options =
            {
                output_option("the picture"),
                {.name = "--fast", .help = "quickly"},
                number_option("--brush-width", "PIXELS", "brush", 1, 99, 3),
                number_option("--brush-height", "PIXELS", "brush", 1, 99, 3),
                {.name = "--mode", .kind = ValueKind::choice, .help = "how", .choices = "oil water ink"},
                {.name = "--palette", .kind = ValueKind::file, .value_name = "FILE", .help = "colours"},
            },
    };
    // The first line is 71 characters long; " [--brush-height PIXELS]" would make it 95, past 79,
    // so it wraps to column 19, under "[--fast]".
    EXPECT_EQ(usage_lines(table),
              "Usage: glint paint [--fast] PICTURE [OUTPUT.png] [--brush-width PIXELS]\n"
              "                   [--brush-height PIXELS] [--mode oil|water|ink]\n"
              "       glint paint PICTURE -o OUTPUT.png [...]\n"
              "       glint paint ... --palette FILE\n");
    // Without options left over, nothing stands for them.
    const CommandTable plain{.name = "plain", .forms = {"IN OUT", "IN -o OUT"}, .options = {output_option("out")}};
    // Being named in the second form is enough for -o: the first line does not gain it.
    EXPECT_EQ(usage_lines(plain),
              "Usage: glint plain IN OUT\n"
              "       glint plain IN -o OUT\n");
}

}  // namespace
