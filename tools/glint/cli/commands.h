// glint's commands, listed once: what runs each, its table and its summary.
// Each takes its own argv (argv[0] is the command's name) and returns the
// process exit status: 0 success, 1 a fault in the input, 2 a usage error.
#pragma once

#include <span>
#include <string>

struct CommandTable;

int command_check(int argc, char** argv);
int command_render(int argc, char** argv);
int command_turntable(int argc, char** argv);
int command_bench(int argc, char** argv);
int command_shape(int argc, char** argv);
int command_convert(int argc, char** argv);
int command_thumbnail(int argc, char** argv);

// Each command's table of options (cli.h), from which its parsing, its
// --help, the manual page and the bash completion are made.
const CommandTable& check_table();
const CommandTable& render_table();
const CommandTable& turntable_table();
const CommandTable& bench_table();
const CommandTable& shape_table();
const CommandTable& envmap_table();
const CommandTable& convert_table();
const CommandTable& thumbnail_table();

struct GlintCommand {
    // Null for a command that only leads to its subcommands.
    int (*run)(int argc, char** argv);
    const char* summary;
    const CommandTable& (*table)();
    // The commands named by the word after this one's (envmap pack, ...),
    // listed as glint_commands() lists the commands; null for most.
    std::span<const GlintCommand> (*list_subcommands)() = nullptr;

    // The word that calls the command: the last word of its table's name
    // ("render", "pack" for "envmap pack").
    const char* name() const;
    std::span<const GlintCommand> subcommands() const;
};

// Runs `command` on its argv (argv[0] its name). A command with
// subcommands runs the one argv[1] names, or prints its help.
int run_command(const GlintCommand& command, int argc, char** argv);

// The subcommands of glint envmap.
std::span<const GlintCommand> envmap_subcommands();

// "  NAME       summary" a line for each command, as the overviews list them.
std::string command_list(std::span<const GlintCommand> commands);

// glint's commands in the order `glint --help` lists them.
std::span<const GlintCommand> glint_commands();

// `glint --help`: the commands with their summaries and the convention
// every command shares.
std::string glint_overview();

// The manual page's examples: a command line (glint's arguments, blank-
// separated, no quoting) and what it does. A test runs each through the
// parser, so an example cannot name an option glint no longer takes.
struct GlintExample {
    const char* arguments;
    const char* what;
};
std::span<const GlintExample> glint_examples();
