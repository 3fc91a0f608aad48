/*
 * Parses a command's arguments and writes its help from one CommandTable. parse_command_line
 * matches each option to an OptionEntry, has accept_value check its value, and records pairs in a
 * ParsedCommand that has(), value(), number() and take_output then read. Those pairs point into
 * the table's options, so the table must stay alive and unchanged while the result is in use.
 * format_help builds its text from the same entries, through usage_lines and the two column
 * helpers. Refusals go through usage_error, whose status is handed back up to the caller.
 */
#include "tools/glint/cli/cli.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/glint/cli/printable.h"
#include "tools/glint/cli/progress_line.h"

bool is_help_flag(const char* argument) {
    return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0;
}

bool parse_int32(const char* text, int32_t* value) {
    // strtoll passes over blanks before the number, and *end catches them
    // after it: " 30" is refused as "30 " is.
    if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text))) return false;
    // Success leaves errno as it was, so it has to be cleared for the test below to mean this
    // call. 5000000000 fits a long long and is caught by the range test instead; "abc" is caught
    // because `end` stays on the 'a'.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

namespace {

// Messages quote file names and what libraries found in files, so they go
// through printable(): a damaged file cannot send escape sequences to the
// terminal by way of an error message.
void print_prefixed(const char* command, const char* format, va_list arguments) {
    va_list copy;
    // Measuring consumes a va_list, so it is done on a copy and `arguments` stays fresh for the
    // real formatting. A negative length, vsnprintf's error result, leaves the message empty.
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    // printable() lets line feeds through, so those at the end have to be gone by now for the
    // message to close with exactly one.
    std::fprintf(stderr, "glint %s: %s\n", command, printable(message).c_str());
}

}  // namespace

int usage_error(const char* command, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    print_prefixed(command, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "Try 'glint %s --help'.\n", command);
    return 2;
}

int fault(const char* command, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    print_prefixed(command, format, arguments);
    va_end(arguments);
    return 1;
}

namespace {

// Splits at blanks only; a line feed or tab stays inside its word. Runs of blanks give no empty
// words, and null gives an empty list, which lets optional fields such as also_accepted be passed
// unchecked.
std::vector<std::string> words_of(const char* text) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        if (*c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// "a, b or c", for messages.
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? " or " : ", ";
        text += words[i];
    }
    return text;
}

// What help shows after the option's name: "FILE", "N", "plain|avx2|best".
std::string value_shown(const OptionEntry& option) {
    if (option.kind == ValueKind::flag) return "";
    if (option.kind == ValueKind::choice && option.value_name == nullptr) {
        std::string shown;
        for (const std::string& word : words_of(option.choices)) shown += (shown.empty() ? "" : "|") + word;
        return shown;
    }
    return option.value_name != nullptr ? option.value_name : "VALUE";
}

// For the output option this gives "  -o, --output FILE", 19 columns. format_help calls it once to
// measure and again to print, so both passes see the same text.
std::string option_names_column(const OptionEntry& option) {
    std::string left = "  ";
    if (option.short_form != 0) left += std::string("-") + option.short_form + ", ";
    left += option.name;
    const std::string value = value_shown(option);
    if (!value.empty()) left += " " + value;
    return left;
}

// A number from 1 to 8 with a shown fallback of 4 adds "(1 to 8, default 4)" to its help.
// default_text wins over the fallback when both are there.
std::string option_help_column(const OptionEntry& option) {
    std::string extra;
    if (option.kind == ValueKind::number && option.shows_range)
        extra = std::to_string(option.low) + " to " + std::to_string(option.high);
    // A choice whose value has a name lists its words here.
    if (option.kind == ValueKind::choice && option.value_name != nullptr)
        extra = "one of " + listed(words_of(option.choices));
    std::string fallback = option.default_text;
    if (fallback.empty() && option.kind == ValueKind::number && option.shows_fallback)
        fallback = std::to_string(option.fallback);
    if (!fallback.empty()) extra += (extra.empty() ? "default " : ", default ") + fallback;
    return extra.empty() ? option.help : option.help + " (" + extra + ")";
}

// The columns of help text, usage lines and option lists alike.
constexpr size_t HELP_WIDTH = 79;

// Words of `text` filled into lines of at most `width` columns after
// `indent` blanks (the first line's indent is the caller's).
std::string wrapped(const std::string& text, size_t first_column, size_t indent, size_t width) {
    std::string out;
    size_t column = first_column;
    bool line_empty = true;
    for (const std::string& word : words_of(text.c_str())) {
        // The 1 is the blank before the word: at column 75 a word of 3 ends at 79 and stays, while
        // one of 4 moves down. A word too long for any line is still placed on an empty one, so no
        // blank line arises and the loop moves on.
        if (!line_empty && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        line_empty = false;
    }
    return out;
}

// Tables need not list --help: parse_command_line catches it before looking at the table, and
// format_help adds this entry after the table's own.
const OptionEntry HELP_OPTION{.name = "--help", .short_form = 'h', .help = "this text"};

bool takes_value(const OptionEntry& option) { return option.kind != ValueKind::flag; }

// Checks one value against its option's kind; false after the message.
bool accept_value(const char* command, const std::string& shown_name, const OptionEntry& option,
                  const std::string& value) {
    switch (option.kind) {
        case ValueKind::flag:
        // Text passes unchecked here, even when empty, so the command must check it itself.
        case ValueKind::text: return true;
        case ValueKind::file:
            if (!value.empty()) return true;
            usage_error(command, "%s needs a file name", shown_name.c_str());
            return false;
        case ValueKind::number: {
            int32_t number = 0;
            // Since a number is vetted here before it is recorded, ParsedCommand::number can parse
            // the stored text again without a range check of its own.
            if (parse_int32(value.c_str(), &number) && number >= option.low && number <= option.high) return true;
            usage_error(command, "%s wants a whole number from %d to %d, not '%s'", shown_name.c_str(), option.low,
                        option.high, value.c_str());
            return false;
        }
        case ValueKind::choice: {
            const std::vector<std::string> words = words_of(option.choices);
            for (const std::string& word : words) {
                if (word == value) return true;
            }
            for (const std::string& word : words_of(option.also_accepted)) {
                if (word == value) return true;
            }
            // Only the main words are named in the message; a spelling from also_accepted works
            // but is not advertised.
            usage_error(command, "%s wants %s, not '%s'", shown_name.c_str(), listed(words).c_str(), value.c_str());
            return false;
        }
    }
    return false;
}

}  // namespace

// Compares long forms only, so "-o" finds nothing and callers ask for "--output". The pointer
// refers into table.options and is valid as long as that vector is unchanged.
const OptionEntry* find_option(const CommandTable& table, const char* name) {
    for (const OptionEntry& option : table.options) {
        if (std::strcmp(option.name, name) == 0) return &option;
    }
    return nullptr;
}

bool ParsedCommand::has(const char* name) const {
    for (const auto& [option, value] : given) {
        if (std::strcmp(option->name, name) == 0) return true;
    }
    return false;
}

// Runs through the whole list rather than stopping at a match, so 4 followed by 8 for the same
// option gives "8". A flag that was given yields an empty string, not null. The pointer belongs to
// this ParsedCommand and must not outlive it or a new parse into it.
const char* ParsedCommand::value(const char* name) const {
    const char* found = nullptr;
    for (const auto& [option, value] : given) {
        if (std::strcmp(option->name, name) == 0) found = value.c_str();
    }
    return found;
}

// `table` should be the one used for parsing, as it supplies the fallback when the option was not
// given. A name the table lacks gives 0.
int32_t ParsedCommand::number(const CommandTable& table, const char* name) const {
    const char* text = value(name);
    int32_t number = 0;
    if (text != nullptr && parse_int32(text, &number)) return number;
    const OptionEntry* option = find_option(table, name);
    return option != nullptr ? option->fallback : 0;
}

std::vector<std::string> options_named_in(const std::string& form) {
    std::vector<std::string> named;
    for (std::string word : words_of(form.c_str())) {
        // "[--json]" and "[-o" name options as "--json" and "-o" do.
        while (!word.empty() && (word.front() == '[' || word.front() == '(')) word.erase(0, 1);
        while (!word.empty() && (word.back() == ']' || word.back() == ')')) word.pop_back();
        // In "[-o FILE]" the words become "-o" and "FILE", and only the first is kept. A lone "-"
        // is a file name and "--" the end of options, so neither counts.
        if (word.size() >= 2 && word[0] == '-' && word != "--") named.push_back(word);
    }
    return named;
}

namespace {

bool named_in_a_form(const CommandTable& table, const OptionEntry& option) {
    // An option without a short form gets an empty name here, which matches nothing because
    // options_named_in returns words of at least two characters.
    const std::string short_name = option.short_form != 0 ? std::string("-") + option.short_form : "";
    for (const std::string& form : table.forms) {
        for (const std::string& word : options_named_in(form))
            if (word == option.name || word == short_name) return true;
    }
    return false;
}

// One usage line of items, wrapped before an item that would pass the
// width, the lines after the first starting under the first operand.
std::string usage_line(const char* lead, const std::string& command, const std::vector<std::string>& items) {
    std::string line = std::string(lead) + command;
    const size_t indent = line.size() + 1;
    size_t column = line.size();
    for (const std::string& item : items) {
        // An item is one unit and is not broken inside. The second condition holds only once
        // something stands on the line, so an item wider than the space left does not cause an
        // empty line.
        if (column + 1 + item.size() > HELP_WIDTH && column > indent) {
            // One blank short of the indent, because the item brings its own leading blank. After
            // "Usage: glint render", 19 columns, later lines start their items behind 20 blanks.
            line += "\n" + std::string(indent - 1, ' ');
            column = indent - 1;
        }
        line += " " + item;
        column += 1 + item.size();
    }
    return line + "\n";
}

}  // namespace

std::string usage_lines(const CommandTable& table) {
    std::vector<std::string> unnamed;
    for (const OptionEntry& option : table.options) {
        if (named_in_a_form(table, option)) continue;
        const std::string value = value_shown(option);
        unnamed.push_back("[" + std::string(option.name) + (value.empty() ? "" : " " + value) + "]");
    }
    const std::string command = std::string("glint ") + table.name;
    std::string lines;
    for (size_t i = 0; i < table.forms.size(); ++i) {
        const std::string& form = table.forms[i];
        std::vector<std::string> items;
        // An empty form stands for a call without operands and still gets its usage line; a table
        // with no forms at all gets none.
        if (!form.empty()) items.push_back(form);
        if (i == 0)
            items.insert(items.end(), unnamed.begin(), unnamed.end());
        else if (!unnamed.empty() && form.find("...") == std::string::npos)
            items.push_back("[...]");
        // Both leads are seven characters wide, which lines the command names up below each other.
        lines += usage_line(i == 0 ? "Usage: " : "       ", command, items);
    }
    return lines;
}

std::string format_help(const CommandTable& table) {
    std::string help = usage_lines(table);
    // Description and notes are added as they stand, without wrapping, so their line breaks must
    // be in the table's text. A line feed at the description's end is what leaves a blank line
    // before "Options:".
    if (!table.description.empty()) help += "\n" + table.description;
    help += "\nOptions:\n";
    // The help column starts two blanks after the longest option that is
    // not too long for it; a longer one has its help on the next line.
    constexpr size_t WIDEST_COLUMN = 26;
    size_t column = 0;
    std::vector<const OptionEntry*> all;
    for (const OptionEntry& option : table.options) all.push_back(&option);
    all.push_back(&HELP_OPTION);
    for (const OptionEntry* option : all) {
        // The 2 is the gap before the help text: "  -o, --output FILE" needs 19 + 2 = 21. The
        // --help entry needs 14, so `column` ends up between 14 and 26.
        const size_t left = option_names_column(*option).size() + 2;
        if (left <= WIDEST_COLUMN && left > column) column = left;
    }
    for (const OptionEntry* option : all) {
        std::string left = option_names_column(*option);
        if (left.size() + 2 > column) {
            help += left + "\n" + std::string(column, ' ');
        } else {
            help += left + std::string(column - left.size(), ' ');
        }
        help += wrapped(option_help_column(*option), column, column, HELP_WIDTH) + "\n";
    }
    if (!table.notes.empty()) help += "\n" + table.notes;
    return help;
}

int parse_command_line(const CommandTable& table, int argc, char** argv, ParsedCommand* parsed) {
    const char* command = table.name;
    parsed->given.clear();
    parsed->operands.clear();
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The size test makes "-" and the empty string operands, as neither can be an option.
        if (options_done || argument.size() < 2 || argument[0] != '-') {
            parsed->operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_done = true;
            continue;
        }
        // Help ends parsing at once, so later arguments are not checked, while an earlier mistake
        // has already been reported. A "-h" taken as the value of the option before it does not
        // get here.
        if (is_help_flag(argument.c_str())) {
            std::fputs(format_help(table).c_str(), stdout);
            return 0;
        }
        std::string name = argument;
        std::string inline_value;
        // Kept apart from the value itself so that "--name=" counts as giving an empty value
        // instead of taking the next argument.
        bool has_inline_value = false;
        if (argument.rfind("--", 0) == 0) {
            const size_t equals = argument.find('=');
            if (equals == 2)
                return usage_error(command, "'%s' has no option name before '='; write --NAME=VALUE", argument.c_str());
            if (equals != std::string::npos) {
                name = argument.substr(0, equals);
                inline_value = argument.substr(equals + 1);
                has_inline_value = true;
            }
        }
        const OptionEntry* option = nullptr;
        for (const OptionEntry& candidate : table.options) {
            const bool short_match =
                candidate.short_form != 0 && name.size() == 2 && name[0] == '-' && name[1] == candidate.short_form;
            // A short form must be the whole word: "-ofile" and "-o=file" match nothing and are
            // refused as unknown options.
            if (name == candidate.name || short_match) option = &candidate;
        }
        if (option == nullptr) return usage_error(command, "unknown option '%s'", name.c_str());
        std::string value;
        if (!takes_value(*option)) {
            if (has_inline_value)
                return usage_error(command, "%s takes no value (write just %s)", name.c_str(), name.c_str());
        } else if (has_inline_value) {
            value = inline_value;
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it starts with, even "--", and the index moves
            // past it so that it is not read again as an option or operand.
            value = argv[++i];
        } else {
            return usage_error(command, "%s needs %s", name.c_str(),
                               option->kind == ValueKind::file ? "a file name" : "a value");
        }
        if (!accept_value(command, name, *option, value)) return 2;
        if (option->kind == ValueKind::file) {
            // The lookup uses the table's long name, so "-o a --output b" is caught as a repeat,
            // while the message shows the name as typed. It has to come before the new pair is
            // recorded, or it would find itself. Other kinds may repeat, and value() then gives
            // the last.
            if (const char* before = parsed->value(option->name))
                return usage_error(command, "%s is given twice ('%s' and '%s'); name one", name.c_str(), before,
                                   value.c_str());
        }
        parsed->given.emplace_back(option, value);
    }
    return -1;
}

// With one input, operands "a b" make "b" the output and a third operand is refused. Too few
// operands are not reported here, so the caller must check that its inputs are present. *output
// points into `parsed`, which must outlive its use.
int take_output(const CommandTable& table, const ParsedCommand& parsed, size_t inputs, const char** output) {
    *output = parsed.value("--output");
    if (parsed.operands.size() > inputs + 1)
        return usage_error(table.name, "unexpected argument '%s'", parsed.operands[inputs + 1].c_str());
    if (parsed.operands.size() == inputs + 1) {
        const std::string& named = parsed.operands[inputs];
        // As -o "" is: no file has the empty name.
        if (named.empty()) return usage_error(table.name, "the output's file name is empty");
        if (*output != nullptr)
            return usage_error(table.name, "the output is given twice ('%s' and -o '%s'); name one", named.c_str(),
                               *output);
        *output = named.c_str();
    }
    return -1;
}

const char* plural(long long count, const char* one, const char* many) { return count == 1 ? one : many; }

// `name` and `value_name` are kept as pointers, so they must outlive the entry, as string literals
// do; `help` is copied.
OptionEntry number_option(const char* name, const char* value_name, const char* help, int32_t low, int32_t high,
                          int32_t fallback, bool shows_fallback) {
    return {.name = name,
            .kind = ValueKind::number,
            .value_name = value_name,
            .help = help,
            .low = low,
            .high = high,
            .fallback = fallback,
            .shows_fallback = shows_fallback};
}

// The long name must stay "--output", since take_output looks the value up by it. default_text
// must not be null because it becomes a std::string.
OptionEntry output_option(const char* help, const char* default_text) {
    return {.name = "--output",
            .short_form = 'o',
            .kind = ValueKind::file,
            .value_name = "FILE",
            .help = help,
            .default_text = default_text};
}

OptionEntry progress_option() {
    // No kind is set, so the entry stays a flag and "--progress=1" is refused. The prefix comes
    // from the shared constant, which keeps the help in step with it.
    return {.name = "--progress",
            .help = std::string("report each stage on standard error at once, a line each: '") + PROGRESS_LINE_PREFIX +
                    "STAGE' or '" + PROGRESS_LINE_PREFIX + "STAGE N%', for a program that shows it"};
}
