// Folder cli/: the command line every glint command shares (option tables,
// parsing, help, messages, terminal-safe text, the progress line).
//
// This header: the option tables, their parsing and help, and the messages.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// True for "-h" and "--help".
bool is_help_flag(const char* argument);

// A whole decimal number in the signed 32-bit range, with an optional sign
// and nothing before or after it (no blanks either side).
bool parse_int32(const char* text, int32_t* value);

// Prints "glint COMMAND: message" and a pointer to --help on stderr;
// returns 2, the usage-error status.
int usage_error(const char* command, const char* format, ...);

// Prints "glint COMMAND: message" on stderr; returns 1, the fault status.
int fault(const char* command, const char* format, ...);

// The one command-line convention of every glint command, applied by
// parse_command_line from the command's table of options:
// - "--name=value" is "--name value"; a flag given a value ("--json=1")
//   and "=value" without a name ("--=x") are usage errors saying so;
// - "-o" and "--output" name the output of every command that writes a
//   file; a value may start with '-' ("--up -z", "--at=-10,0,0");
// - "--" ends the options in every command: what follows is a file name
//   even when it starts with "-"; "-" alone is a file name (standard
//   input or output, as the command says);
// - "-h" or "--help" prints the help and ends the command with status 0;
// - an option that names a file is given at most once.
// The same table makes --help, the manual page and the bash completion
// (packaging/glint_pages.cpp), so the three never disagree with parsing.

// What an option takes after its name.
enum class ValueKind : uint8_t {
    flag,    // nothing
    file,    // a file name ("-" for standard input or output where it is one)
    number,  // a whole number in [low, high]
    choice,  // one word of `choices`
    text,    // any text the command checks itself
};

struct OptionEntry {
    const char* name = nullptr;  // the long form, "--env"
    char short_form = 0;         // 'o' for -o, else 0
    ValueKind kind = ValueKind::flag;
    const char* value_name = nullptr;     // in help: "FILE", "N" (choices are shown as a|b|c)
    std::string help;                     // one line; the range and default are added
    int32_t low = 0, high = 0;            // numbers: the accepted range
    bool shows_range = true;              // numbers: whether help names the range
    int32_t fallback = 0;                 // numbers: the value when not given
    bool shows_fallback = false;          // numbers: whether help shows `fallback` as the default
    const char* choices = nullptr;        // choices: the accepted words, blank-separated
    const char* also_accepted = nullptr;  // choices: other spellings of them, accepted but not listed
    std::string default_text;             // the default as shown, when it is not `fallback`
};

// A number option accepted from low to high, fallback when not given (shown
// as the default when shows_fallback).
OptionEntry number_option(const char* name, const char* value_name, const char* help, int32_t low, int32_t high,
                          int32_t fallback, bool shows_fallback = true);

// -o FILE (or --output FILE), the output of every command that writes one.
OptionEntry output_option(const char* help, const char* default_text = "");

// --progress, for a program that runs glint and shows its progress (the
// viewer's progress box): every stage on a line of its own at once.
OptionEntry progress_option();

struct CommandTable {
    const char* name = nullptr;  // "render", or "envmap pack" for a subcommand
    // The operands of each way the command is called, one usage line each
    // after "glint NAME": "OBJECT.plg [OUTPUT.png]", "KIND -o OBJECT.plg".
    // The options come from `options`: the first line lists every option
    // that no line names itself ("[--env FILE]"), the others end in "[...]"
    // when there are such options (unless they say "..." already). A line
    // names an option where the option changes its operands ("--panorama
    // PICTURE env.map"); each option it names must be in `options`.
    std::vector<std::string> forms;
    std::string description;  // what the command does (paragraphs)
    std::vector<OptionEntry> options;
    std::string notes;  // after the list of options
    // Words the first operand may be (glint shape's kinds), for completion.
    std::vector<std::string> first_operand_words;
};

// What parse_command_line found: the options in the order given (flags
// with an empty value) and the operands.
struct ParsedCommand {
    std::vector<std::pair<const OptionEntry*, std::string>> given;
    std::vector<std::string> operands;

    bool has(const char* name) const;
    // The last value given, or null.
    const char* value(const char* name) const;
    // The last number given, or the option's fallback.
    int32_t number(const CommandTable& table, const char* name) const;
};

// The help text made from the table: usage, description, options, notes.
std::string format_help(const CommandTable& table);

// The "Usage:" lines of format_help, made from `forms` and `options`.
std::string usage_lines(const CommandTable& table);

// The options and short forms ("--panorama", "-o") a usage form names.
std::vector<std::string> options_named_in(const std::string& form);

// Reads argv[1..] by the convention above. Returns -1 when the command
// should go on, 0 after printing the help, 2 after a usage error.
int parse_command_line(const CommandTable& table, int argc, char** argv, ParsedCommand* parsed);

// The output of a command that writes one file from one input, given as
// "INPUT OUTPUT" or "INPUT -o OUTPUT" (an output given both ways is a
// usage error): *output is set (null when neither form gave one), and the
// operands after the first beyond `inputs` are refused. Returns -1 to go
// on, else 2 after the usage error.
int take_output(const CommandTable& table, const ParsedCommand& parsed, size_t inputs, const char** output);

// The option of `table` named `name` (long form), or null.
const OptionEntry* find_option(const CommandTable& table, const char* name);

// `one` when count is 1, else `many`: plural(n, "frame", "frames").
const char* plural(long long count, const char* one, const char* many);
