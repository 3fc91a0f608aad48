// Writes glint's manual page and its bash completion from the commands'
// own tables of options, the ones their parsing and --help are made from,
// so the three can never disagree.
//   glint_pages man VERSION OUTPUT
//   glint_pages completion OUTPUT
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"

namespace {

// Text as roff: backslashes and dashes escaped (so a reader can copy the
// options), lines that would read as requests kept as text.
std::string as_roff(const std::string& text) {
    std::string out;
    // The text begins at the start of a line, so its first character needs the same guard as one
    // after a newline.
    bool line_start = true;
    for (const char c : text) {
        // Roff reads a line that begins with a dot or an apostrophe as a request. The zero-width
        // \& in front makes it plain text: ".plg files" becomes "\&.plg files".
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        line_start = c == '\n';
    }
    return out;
}

// The text must end in a newline, because .fi counts as a request only at the start of a line.
// Between .nf and .fi roff keeps the line breaks as they come.
void preformatted(std::ostream& out, const std::string& text) { out << ".nf\n" << as_roff(text) << ".fi\n"; }

void write_man_page(std::ostream& out, const char* version) {
    // The literals in this function are roff source and bypass as_roff, so their dashes are
    // escaped by hand. The empty quotes hold the place of the date, which puts the version in the
    // field after it.
    out << ".TH GLINT 1 \"\" \"Glintvale " << version << "\" \"User Commands\"\n"
        << ".SH NAME\n"
           "glint \\- the command\\-line companion of the Glintvale viewer\n"
           ".SH SYNOPSIS\n"
           ".B glint\n"
           ".I COMMAND\n"
           ".RI [ ARGUMENTS ]\n"
           ".SH DESCRIPTION\n";
    preformatted(out, glint_overview());
    out << ".SH COMMANDS\n";
    for (const GlintCommand& command : glint_commands()) {
        out << ".SS \"glint " << command.name() << "\"\n";
        preformatted(out, format_help(command.table()));
        for (const GlintCommand& subcommand : command.subcommands()) {
            // A subcommand's table name has to hold both words, such as "envmap pack";
            // write_completion makes its key from the same name.
            out << ".SS \"glint " << subcommand.table().name << "\"\n";
            preformatted(out, format_help(subcommand.table()));
        }
    }
    out << ".SH EXAMPLES\n";
    for (const GlintExample& example : glint_examples()) {
        // .TP takes the next line as the tag and what follows as the indented text, so the order
        // of these lines matters.
        out << ".TP\n.B \"glint " << as_roff(example.arguments) << "\"\n" << as_roff(example.what) << "\n";
    }
    out << ".SH EXIT STATUS\n"
           "0 on success, 1 for a fault in the input (with a message naming the file and,\n"
           "for PLG files, the line), 2 for a usage error.\n"
           ".SH FILES\n"
           ".TP\n"
           ".I ./env.map\n"
           "the environment map the frame commands read when\n"
           ".B \\-\\-env\n"
           "names none; without one in the working folder, the installed\n"
           ".I ../share/glintvale/env.map\n"
           "beside the folder that holds glint.\n"
           ".SH SEE ALSO\n"
           ".BR glintvale (1)\n";
}

// A bash variable name for a command and option ("envmap pack" and
// "--half-turn" give envmap_pack and half_turn).
std::string key_of(const std::string& text) {
    std::string key;
    for (const char c : text) {
        // Separators at the front are dropped because key is still empty, and a run of them gives
        // one underscore: "--half-turn" loses both leading dashes, then its inner dash becomes the
        // underscore.
        if (c == ' ' || c == '-') {
            if (!key.empty() && key.back() != '_') key += '_';
        } else {
            key += c;
        }
    }
    while (!key.empty() && key.back() == '_') key.pop_back();
    return key;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// An empty list writes nothing, and the script's ${!name-} expansions read the unset variable as
// empty. The words go between single quotes unescaped and are split at spaces later, so none may
// hold a quote or a space.
void write_word_list(std::ostream& out, const std::string& variable, const std::vector<std::string>& words) {
    if (!words.empty()) out << variable << "='" << joined(words) << "'\n";
}

// The key must equal the one _glint builds from the typed words, where dashes become underscores
// and a subcommand is joined to its command by one; otherwise the script finds none of these
// lists.
void write_command_tables(std::ostream& out, const std::string& key, const CommandTable& table) {
    std::vector<std::string> options = {"--help", "-h"}, files, values;
    for (const OptionEntry& option : table.options) {
        std::vector<std::string> names = {option.name};
        if (option.short_form != 0) names.push_back(std::string("-") + option.short_form);
        for (const std::string& name : names) {
            options.push_back(name);
            // After a file option the script leaves the next word to file-name completion; after a
            // value option it offers the choices or nothing. A flag takes no value, so it goes in
            // neither list.
            if (option.kind == ValueKind::file) files.push_back(name);
            if (option.kind != ValueKind::file && option.kind != ValueKind::flag) values.push_back(name);
        }
        if (option.kind == ValueKind::choice)
            out << "_glint_choices_" << key << "__" << key_of(option.name) << "='" << option.choices << "'\n";
    }
    write_word_list(out, "_glint_options_" + key, options);
    write_word_list(out, "_glint_file_options_" + key, files);
    write_word_list(out, "_glint_value_options_" + key, values);
    write_word_list(out, "_glint_kinds_" + key, table.first_operand_words);
}

// The script finds its lists by building variable names from the typed words: "glint envmap pack"
// gives the key envmap_pack and reads _glint_options_envmap_pack. Renaming a variable in the
// writers therefore means renaming it here. An empty COMPREPLY falls back to file names through
// "complete -o default", while _glint_offer switches that off, so a list without a match offers
// nothing. The search for a first plain argument steps over the word after a file or value option,
// which would otherwise count as that argument.
const char COMPLETION_FUNCTION[] = R"BASH(
_glint_has() {  # _glint_has WORD LIST...
    local word=$1 item
    shift
    for item in $*; do [[ $item == "$word" ]] && return 0; done
    return 1
}

_glint_offer() {  # _glint_offer WORDS: those that start with the word being completed
    COMPREPLY=($(compgen -W "$1" -- "$cur"))
    compopt +o default 2> /dev/null
}

_glint() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        _glint_offer "$_glint_commands $_glint_top_options"
        return 0
    fi
    local command=${COMP_WORDS[1]} first=2
    if [[ $command == help ]]; then
        ((COMP_CWORD == 2)) && _glint_offer "$_glint_commands"
        return 0
    fi
    _glint_has "$command" "$_glint_commands" || return 0
    local key=${command//-/_}
    local subcommands_var=_glint_subcommands_$key
    if [[ -n ${!subcommands_var-} ]]; then
        if ((COMP_CWORD == 2)); then
            _glint_offer "${!subcommands_var} --help -h"
            return 0
        fi
        key=${key}_${COMP_WORDS[2]//-/_}
        first=3
    fi
    local options_var=_glint_options_$key files_var=_glint_file_options_$key
    local values_var=_glint_value_options_$key kinds_var=_glint_kinds_$key
    local i
    # After "--" every word is a file name.
    for ((i = first; i < COMP_CWORD; ++i)); do
        [[ ${COMP_WORDS[i]} == -- ]] && return 0
    done
    # --name=value splits at the '=' into three words.
    local option=$prev
    [[ $prev == = ]] && option=${COMP_WORDS[COMP_CWORD-2]}
    [[ $cur == = ]] && { option=$prev; cur=; }
    if _glint_has "$option" "${!files_var-}"; then
        return 0  # file names, from the default completion
    fi
    if _glint_has "$option" "${!values_var-}"; then
        local long=$option
        local choices_var=_glint_choices_${key}__${long#--}
        choices_var=${choices_var//-/_}
        _glint_offer "${!choices_var-}"
        return 0  # the accepted words, or nothing for a number or a name
    fi
    if [[ $cur == -* ]]; then
        _glint_offer "${!options_var-}"
        return 0
    fi
    # The first plain argument of a command that lists its kinds.
    if [[ -n ${!kinds_var-} ]]; then
        local plain=0
        for ((i = first; i < COMP_CWORD; ++i)); do
            local word=${COMP_WORDS[i]}
            if [[ $word == -* ]]; then
                _glint_has "$word" "${!files_var-} ${!values_var-}" && ((++i))
            else
                ((++plain))
            fi
        done
        if ((plain == 0)); then
            _glint_offer "${!kinds_var}"
            return 0
        fi
    fi
    return 0  # object and picture names, from the default completion
}
complete -o default -F _glint glint
)BASH";

// Writes the lists as assignments and the function last; the function looks them up by name when a
// word is completed.
void write_completion(std::ostream& out) {
    out << "# bash completion for glint, generated from glint's tables of options at build time.\n";
    std::vector<std::string> names;
    for (const GlintCommand& command : glint_commands()) names.push_back(command.name());
    write_word_list(out, "_glint_commands", names);
    write_word_list(out, "_glint_top_options", {"--help", "-h", "--version"});
    for (const GlintCommand& command : glint_commands()) {
        const std::string key = key_of(command.name());
        std::vector<std::string> subcommands;
        for (const GlintCommand& subcommand : command.subcommands()) subcommands.push_back(subcommand.name());
        // Without subcommands no variable is written, which is how _glint knows that the arguments
        // start at word 2 and not at word 3.
        write_word_list(out, "_glint_subcommands_" + key, subcommands);
        write_command_tables(out, key, command.table());
        for (const GlintCommand& subcommand : command.subcommands())
            write_command_tables(out, key_of(subcommand.table().name), subcommand.table());
    }
    out << COMPLETION_FUNCTION;
}

// Writes through a temporary name, so a failed run leaves no half file
// for the build to take as made.
bool write_file(const std::string& path, const std::string& text) {
    // The temporary name lies in the output's own folder, so the rename needs no copy between file
    // systems.
    const std::string temporary = path + ".tmp";
    {
        // Binary mode keeps the newlines as written. The enclosing block closes the file before it
        // is renamed.
        std::ofstream file(temporary, std::ios::binary);
        file << text;
        // Flushing here brings a failed write to light while it can still be reported; the
        // destructor would drop the error. A file that did not open fails this test too.
        if (!file.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The whole text is built in memory first, so the output is touched only once it is complete.
    std::ostringstream text;
    std::string output;
    // argc counts the program's name, so "man VERSION OUTPUT" makes 4 and "completion OUTPUT"
    // makes 3.
    if (argc == 4 && std::strcmp(argv[1], "man") == 0) {
        write_man_page(text, argv[2]);
        output = argv[3];
    } else if (argc == 3 && std::strcmp(argv[1], "completion") == 0) {
        write_completion(text);
        output = argv[2];
    } else {
        std::fprintf(stderr, "usage: glint_pages man VERSION OUTPUT | completion OUTPUT\n");
        return 2;
    }
    // A failed write exits with 1, a wrong command line with 2, and both say why on stderr.
    if (!write_file(output, text.str())) {
        std::fprintf(stderr, "glint_pages: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
