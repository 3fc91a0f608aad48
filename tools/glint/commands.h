// The subcommands of glint. Each takes its own argv (argv[0] is the
// subcommand's name) and returns the process exit status: 0 success,
// 1 a fault in the input, 2 a usage error.
#pragma once

#include <span>
#include <string>

struct CommandSpec;

int command_check(int argc, char** argv);
int command_render(int argc, char** argv);
int command_turntable(int argc, char** argv);
int command_bench(int argc, char** argv);
int command_shape(int argc, char** argv);
int command_envmap(int argc, char** argv);
int command_convert(int argc, char** argv);
int command_thumbnail(int argc, char** argv);

// Each command's table of options (cli.h), from which its parsing, its
// --help, the manual page and the bash completion are made.
const CommandSpec& check_spec();
const CommandSpec& render_spec();
const CommandSpec& turntable_spec();
const CommandSpec& bench_spec();
const CommandSpec& shape_spec();
const CommandSpec& envmap_spec();
const CommandSpec& envmap_pack_spec();
const CommandSpec& envmap_unpack_spec();
const CommandSpec& envmap_info_spec();
const CommandSpec& envmap_scene_spec();
const CommandSpec& convert_spec();
const CommandSpec& thumbnail_spec();

struct GlintCommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
    const CommandSpec& (*spec)();
    // The words after the command that name a subcommand, each with its
    // table (envmap pack, ...); empty for most commands.
    std::span<const CommandSpec& (*const)()> subcommands;
    std::span<const char* const> subcommand_names;
};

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
