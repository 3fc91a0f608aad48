// glint's manual page and bash completion, made at build time from the
// commands' tables of options: the page renders cleanly and covers every
// command, its examples are command lines glint accepts, and every word
// the completion offers is one glint accepts where it is offered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/shell_output.h"
#include "tests/tools/tool_support.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"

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

// Every hyphen in the page's source is written \- (a minus, which man
// shows as the ASCII hyphen a reader can copy into a shell); a bare "-"
// is a typographic hyphen that some devices and pagers show otherwise,
// and "--size" then no longer pastes as an option.
TEST(ManPage, EveryHyphenIsEscaped) {
    const std::string page = shell_output("cat '" + std::string(GLINT_BINARY_DIR) + "/packaging/glint.1'");
    ASSERT_NE(page.find("\\-\\-size"), std::string::npos);
    size_t line = 1;
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\n') ++line;
        if (page[i] == '\\') {
            ++i;  // the escaped character, "\\-" or "\\e" among them
            continue;
        }
        EXPECT_NE(page[i], '-') << "line " << line << " holds a bare '-'";
    }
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

// The completion's answer as words.
std::vector<std::string> offered_words(const std::string& line) {
    const std::string offered = completions(line);
    std::vector<std::string> words;
    size_t start = 0;
    for (size_t end; (end = offered.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start) words.push_back(offered.substr(start, end - start));
    return words;
}

// A value the table accepts for an option that takes one.
std::string some_value(const OptionEntry& option) {
    if (option.kind == ValueKind::number) return std::to_string(option.low);
    return "x";
}

const OptionEntry* option_named(const CommandTable& table, const std::string& word) {
    for (const OptionEntry& option : table.options) {
        if (word == option.name || (option.short_form != 0 && word == std::string("-") + option.short_form))
            return &option;
    }
    return nullptr;
}

// Runs glint; "--help" after the words makes glint read them and stop
// before doing anything, so only the command line is judged.
int status_of(const std::vector<std::string>& arguments) {
    const tool_support::RunResult result = tool_support::run_glint(scratch_folder("completion_words"), arguments);
    EXPECT_EQ(result.err.find("Try 'glint"), std::string::npos) << result.err;
    return result.status;
}

// Every command (and subcommand): each option word the completion offers
// after it, with each value it offers after that option (or a value the
// table accepts when it offers none), each kind it offers as the first
// argument, and the command words themselves, are accepted by glint.
TEST(BashCompletion, EveryWordItOffersIsAcceptedByGlint) {
    for (const std::string& word : offered_words("glint ''")) {
        const bool is_command = word[0] != '-';
        EXPECT_EQ(status_of(is_command ? std::vector<std::string>{word, "--help"} : std::vector<std::string>{word}), 0)
            << "glint " << word;
    }
    for (const std::string& word : offered_words("glint help ''")) EXPECT_EQ(status_of({"help", word}), 0) << word;

    size_t commands = 0;
    for (const GlintCommand& command : glint_commands()) {
        struct Target {
            std::vector<std::string> words;
            const CommandTable* table;
        };
        std::vector<Target> targets = {{{command.name()}, &command.table()}};
        for (const GlintCommand& subcommand : command.subcommands())
            targets.push_back({{command.name(), subcommand.name()}, &subcommand.table()});
        if (!command.subcommands().empty()) {
            const std::vector<std::string> subcommands = offered_words(std::string("glint ") + command.name() + " ''");
            EXPECT_EQ(subcommands.size(), command.subcommands().size() + 2) << command.name();  // and --help, -h
            for (const std::string& word : subcommands)
                EXPECT_EQ(status_of({command.name(), word, "--help"}), 0) << command.name() << " " << word;
        }
        for (const Target& target : targets) {
            ++commands;
            std::string line = "glint";
            for (const std::string& word : target.words) line += " " + word;
            const std::vector<std::string> options = offered_words(line + " -");
            EXPECT_EQ(options.size(), 2 * 1 + target.table->options.size() +
                                          std::count_if(target.table->options.begin(), target.table->options.end(),
                                                        [](const OptionEntry& o) { return o.short_form != 0; }))
                << line << ": every option and short form is offered";
            for (const std::string& option_word : options) {
                std::vector<std::string> arguments = target.words;
                arguments.push_back(option_word);
                const OptionEntry* option = option_named(*target.table, option_word);
                std::vector<std::string> values = {""};
                if (option != nullptr && option->kind != ValueKind::flag) {
                    values = offered_words(line + " " + option_word + " ''");
                    if (option->kind == ValueKind::choice) {
                        EXPECT_FALSE(values.empty()) << line << " " << option_word << " offers its values";
                    }
                    if (values.empty()) values = {some_value(*option)};
                }
                for (const std::string& value : values) {
                    std::vector<std::string> with_value = arguments;
                    if (!value.empty()) with_value.push_back(value);
                    with_value.push_back("--help");
                    EXPECT_EQ(status_of(with_value), 0) << line << " " << option_word << " " << value;
                }
            }
            // The words after a command with subcommands are those, above.
            if (target.words.size() == 1 && !command.subcommands().empty()) continue;
            for (const std::string& kind : offered_words(line + " ''")) {
                std::vector<std::string> arguments = target.words;
                arguments.insert(arguments.end(), {kind, "-o", "-"});
                EXPECT_EQ(status_of(arguments), 0) << line << " " << kind;
            }
        }
    }
    EXPECT_GE(commands, 12u);
}

// File names follow every option that takes one, whatever its spelling
// (bash splits --output=pic at the "=" into three words):
// the completion offers nothing of its own and leaves bash's file-name
// completion (complete -o default) on, which `compopt +o default` would
// turn off.
// The completion's answer for `line` with its calls of compopt shown.
std::string completions_and_compopt(const std::string& line) {
    const std::string script = std::string(GLINT_BINARY_DIR) + "/packaging/glint.bash";
    const std::string program = "source '" + script + "'; compopt() { echo \"compopt $*\"; }; COMP_WORDS=(" + line +
                                "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _glint; printf '%s\\n' "
                                "\"${COMPREPLY[@]}\"";
    return shell_output("bash -c \"$(cat <<'END'\n" + program + "\nEND\n)\" 2>&1");
}

TEST(BashCompletion, OffersFileNamesAfterEveryFileOption) {
    for (const char* line :
         {"glint render a.plg --output pic", "glint render a.plg -o pic", "glint render a.plg --output = pic",
          "glint envmap pack --panorama pic", "glint thumbnail a.plg --env pic", "glint render -- -pic",
          "glint convert m.obj -o x.plg --output pic"}) {
        EXPECT_EQ(completions_and_compopt(line), "\n") << line;
    }
}

// After "--" every word is a file name, as glint reads it: no option, no
// kind, whatever the word starts with and wherever the "--" stands.
TEST(BashCompletion, OffersOnlyFileNamesAfterDoubleDash) {
    for (const char* line : {"glint render -- --e", "glint render -- -", "glint render a.plg -- b.plg --w",
                             "glint render --wireframe -- --yaw", "glint shape -- c", "glint shape -- ''",
                             "glint envmap pack -- --pa", "glint envmap info -- -- --h", "glint thumbnail -- --size"}) {
        EXPECT_EQ(completions_and_compopt(line), "\n") << line;
    }
    // "--" being completed is an option's start, not the end of them.
    EXPECT_NE(completions(std::string("glint render --")).find("--env\n"), std::string::npos);
}

TEST(ManPage, EveryExampleIsACommandLineGlintAccepts) {
    const std::string page = shell_output("cat '" + std::string(GLINT_BINARY_DIR) + "/packaging/glint.1'");
    EXPECT_NE(page.find(".SH EXAMPLES"), std::string::npos);
    ASSERT_FALSE(glint_examples().empty());
    for (const GlintExample& example : glint_examples()) {
        std::vector<std::string> words;
        std::string word;
        for (const char* c = example.arguments;; ++c) {
            if (*c == ' ' || *c == '\0') {
                if (!word.empty()) words.push_back(word);
                word.clear();
                if (*c == '\0') break;
            } else {
                word += *c;
            }
        }
        // Before "--", so that the options are what is judged.
        const auto dashes = std::find(words.begin(), words.end(), "--");
        words.insert(dashes, "--help");
        EXPECT_EQ(status_of(words), 0) << example.arguments;
    }
}

// README's list of commands names every option of every command, each in
// the entry (or entries) that quote the command's own usage.
TEST(Readme, TheCommandListNamesEveryOption) {
    const std::string readme = shell_output("cat '" + std::string(GLINT_SOURCE_DIR) + "/README.md'");
    const size_t start = readme.find("## The companion tool `glint`");
    ASSERT_NE(start, std::string::npos);
    const std::string section = readme.substr(start, readme.find("\n### ", start) - start);
    // The entries: paragraphs of the list, each starting "- ".
    std::vector<std::string> entries;
    for (size_t at = section.find("\n- "); at != std::string::npos;) {
        const size_t next = section.find("\n- ", at + 1);
        entries.push_back(section.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    for (const GlintCommand& command : glint_commands()) {
        std::vector<const CommandTable*> tables = {&command.table()};
        for (const GlintCommand& subcommand : command.subcommands()) tables.push_back(&subcommand.table());
        for (const CommandTable* table : tables) {
            std::string entry;
            for (const std::string& text : entries)
                if (text.find("`glint " + std::string(table->name) + " ") != std::string::npos) entry += text;
            if (!command.subcommands().empty() && table == &command.table()) continue;
            EXPECT_FALSE(entry.empty()) << table->name;
            for (const OptionEntry& option : table->options) {
                if (std::strcmp(option.name, "--output") == 0) continue;  // the paragraph above says it for all
                EXPECT_NE(entry.find(option.name), std::string::npos) << table->name << " " << option.name;
            }
        }
    }
}

}  // namespace
