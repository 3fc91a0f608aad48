/*
 * Holds glint's commands as constant data, each with its function, summary and option table, and
 * for envmap also two parallel arrays of subcommands, all in static storage so that the spans
 * handed out stay valid.
 */
#include "tools/glint/commands.h"

namespace {

constexpr const CommandSpec& (*ENVMAP_SUBCOMMANDS[])() = {envmap_pack_spec, envmap_unpack_spec, envmap_info_spec,
                                                         envmap_scene_spec};
// Paired with ENVMAP_SUBCOMMANDS by position, so index 1 is unpack in both; entries must be added
// or moved in the two arrays together.
constexpr const char* ENVMAP_SUBCOMMAND_NAMES[] = {"pack", "unpack", "info", "scene"};

const GlintCommand COMMANDS[] = {
    {"check", command_check, "read a PLG file as the viewer does and report on it", check_spec, {}, {}},
    {"render", command_render, "draw the viewer's frame of an object into a PNG", render_spec, {}, {}},
    {"turntable", command_turntable, "an animated GIF of an object turning", turntable_spec, {}, {}},
    {"bench", command_bench, "time the viewer's frames of an object", bench_spec, {}, {}},
    {"shape", command_shape, "make primitive objects (cube, sphere, torus, ...)", shape_spec, {}, {}},
    {"envmap", command_envmap, "pack, unpack and inspect env.map files", envmap_spec, ENVMAP_SUBCOMMANDS,
     ENVMAP_SUBCOMMAND_NAMES},
    {"convert", command_convert, "turn OBJ, STL, PLY, glTF, ... models into PLG objects", convert_spec, {}, {}},
    {"thumbnail", command_thumbnail, "a small picture of an object's first frame, for file managers", thumbnail_spec,
     {}, {}},
};

}  // namespace

std::span<const GlintCommand> glint_commands() { return COMMANDS; }
