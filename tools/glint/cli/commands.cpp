/*
 * Dispatches and documents the commands of glint from one constant table. run_command hands argv
 * to the entry's own function or, for an entry that has none, picks a subcommand by the next word
 * and calls itself on it. The help listing is built from the same entries. Each name comes from
 * the command's option table, so dispatch and help cannot disagree about it.
 */
#include "tools/glint/cli/commands.h"

#include <cstdio>
#include <cstring>

#include "tools/glint/cli/cli.h"

namespace {

// The order here is the order of the help listing. An entry with a null run needs a list of
// subcommands, because run_command then has nothing else to call.
const GlintCommand COMMANDS[] = {
    {command_check, "read a PLG file as the viewer does and report on it", check_table},
    {command_render, "draw the viewer's frame of an object into a PNG", render_table},
    {command_turntable, "an animated GIF of an object turning", turntable_table},
    {command_bench, "time the viewer's frames of an object", bench_table},
    {command_shape, "make primitive objects (cube, sphere, torus, ...)", shape_table},
    {nullptr, "pack, unpack and inspect env.map files", envmap_table, envmap_subcommands},
    {command_convert, "turn OBJ, STL, PLY, glTF, ... models into PLG objects", convert_table},
    {command_thumbnail, "a small picture of an object's first frame, for file managers", thumbnail_table},
};

const GlintExample EXAMPLES[] = {
    {"render cube.plg cube.png --yaw 30", "the viewer's frame of cube.plg turned by 30 degrees, as cube.png"},
    {"render knot.plg -o - --wireframe", "the wireframe frame as a PNG on standard output"},
    {"check --json *.plg", "one JSON report per object file"},
    {"turntable vase.plg vase.gif --frames 36 --step 10", "a GIF of one whole turn in 36 frames"},
    {"thumbnail torus.plg torus.png --size 128", "a 128 x 85 picture with a transparent background"},
    {"shape torus ring.plg --triangles 2000 --name ring", "a torus of 2000 triangles named ring"},
    {"convert teapot.obj teapot.plg --up z", "a model whose up axis is z as a PLG object"},
    {"envmap pack --panorama hall.jpg env.map --dither", "an equirectangular panorama as the viewer's env.map"},
    {"envmap info env.map", "the blocks of an env.map and its compression ratio"},
    {"bench torus15k.plg --frames 500 --kernel plain", "time 500 frames drawn one vertex at a time"},
    {"render -o dash.png -- -dash.plg", "an object whose file name starts with '-'"},
};

}  // namespace

const char* GlintCommand::name() const {
    const char* full = table().name;
    // For "envmap pack" this finds the blank and the result is "pack"; a name without a blank is
    // returned whole. Either way the result points into the table's own string and must not be
    // freed.
    const char* last_blank = std::strrchr(full, ' ');
    return last_blank != nullptr ? last_blank + 1 : full;
}

std::span<const GlintCommand> GlintCommand::subcommands() const {
    // An empty span lets callers loop without checking for null.
    return list_subcommands != nullptr ? list_subcommands() : std::span<const GlintCommand>{};
}

int run_command(const GlintCommand& command, int argc, char** argv) {
    if (command.run != nullptr) return command.run(argc, argv);
    const CommandTable& table = command.table();
    // A missing subcommand is a usage error, so the help goes to stderr with status 2; asked for
    // by flag, it goes to stdout with status 0.
    if (argc < 2) {
        std::fputs(format_help(table).c_str(), stderr);
        return 2;
    }
    if (is_help_flag(argv[1])) {
        std::fputs(format_help(table).c_str(), stdout);
        return 0;
    }
    for (const GlintCommand& subcommand : command.subcommands()) {
        // Dropping one word makes the subcommand's name its argv[0]: "envmap pack a b" arrives
        // with argc 4 and goes on as "pack a b" with argc 3.
        if (std::strcmp(argv[1], subcommand.name()) == 0) return run_command(subcommand, argc - 1, argv + 1);
    }
    return usage_error(table.name, "unknown subcommand '%s'", argv[1]);
}

std::string command_list(std::span<const GlintCommand> commands) {
    std::string text;
    for (const GlintCommand& command : commands) {
        char line[160];
        // The name is padded to 10 columns. snprintf cuts a line at 159 characters, which would
        // also lose its line feed, so summaries must stay short.
        std::snprintf(line, sizeof line, "  %-10s %s\n", command.name(), command.summary);
        text += line;
    }
    return text;
}

std::string glint_overview() {
    std::string text =
        "Usage: glint COMMAND [ARGUMENTS]\n"
        "\n"
        "The command-line companion of the Glintvale viewer. Commands:\n" +
        command_list(COMMANDS);
    return text +
           "\n"
           "'glint help COMMAND' (or 'glint COMMAND --help') describes each command.\n"
           "'glint --version' prints the version.\n"
           "\n"
           "Every option that takes a value may be given as --name VALUE or --name=VALUE;\n"
           "every command that writes a file takes -o FILE (or --output FILE), and '-o -'\n"
           "writes to standard output; a command that makes one file from one input also\n"
           "takes the output as the name after the input (not both). '--' ends the\n"
           "options, so a file name after it may start with '-'. Exit status: 0 done,\n"
           "1 a fault, 2 a usage error.\n";
}

std::span<const GlintExample> glint_examples() { return EXAMPLES; }

std::span<const GlintCommand> glint_commands() { return COMMANDS; }
