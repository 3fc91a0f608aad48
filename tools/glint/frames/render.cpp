// glint render: the viewer's frame of an object as an indexed PNG.
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display_surface.h"
#include "loading/object_loading.h"
#include "render/frame_driver.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/files/image_io.h"
#include "tools/glint/files/output_file.h"
#include "tools/glint/frames/render_session.h"
#include "view/view_state.h"

namespace {

constexpr const char* COMMAND = "render";

// Draws the frame from the first view with the angles and distance given.
bool draw_render(const ParsedCommand& parsed, OutputFile* out, std::string* summary, std::string* error) {
    const CommandTable& table = render_table();
    // The viewer's controls never let an angle outside the tables through;
    // the same reduction applies to angles given here.
    if (parsed.has("--yaw")) g_view.yaw = keep_angle_in_range(parsed.number(table, "--yaw"));
    if (parsed.has("--pitch")) g_view.pitch = keep_angle_in_range(parsed.number(table, "--pitch"));
    if (parsed.has("--distance")) g_view.distance = parsed.number(table, "--distance");
    render_frame();
    uint8_t palette[768];
    display_palette_rgb(palette);
    const bool written = write_indexed_png(out, g_frame_buffer.pixels, FRAME_WIDTH, FRAME_HEIGHT, palette, 256, error);
    // Presenting clears the frame, as after every frame of the viewer.
    present_to_offscreen();
    char text[96];
    std::snprintf(text, sizeof text, " (yaw %d, pitch %d, distance %d%s)", g_view.yaw, g_view.pitch, g_view.distance,
                  g_view.wireframe ? ", wireframe" : "");
    *summary = text;
    return written;
}

OptionEntry angle_option(const char* name, const char* help, const std::string& default_text) {
    return {.name = name,
            .kind = ValueKind::number,
            .value_name = "N",
            .help = help,
            .low = INT32_MIN,
            .high = INT32_MAX,
            .shows_range = false,
            .default_text = default_text};
}

// "1.5 x the extent", from the rule the first view is made by.
std::string initial_distance_text() {
    char text[48];
    std::snprintf(text, sizeof text, "%g x the extent",
                  static_cast<double>(INITIAL_DISTANCE_TIMES) / INITIAL_DISTANCE_PER);
    return text;
}

}  // namespace

const CommandTable& render_table() {
    static const CommandTable table{
        .name = COMMAND,
        .forms = {"OBJECT.plg [OUTPUT.png]", "OBJECT.plg -o OUTPUT.png"},
        .description =
            "Opens the object as the viewer's File / Open does and writes the viewer's\n"
            "600 x 400 frame as an 8-bit indexed PNG whose palette is the display\n"
            "palette, so its indices are the frame's own bytes.\n",
        .options =
            {
                output_option("the PNG to write, instead of OUTPUT.png", "out.png"),
                env_option(),
                angle_option("--yaw", "degrees about the vertical axis", std::to_string(INITIAL_YAW)),
                angle_option("--pitch", "degrees from straight above", std::to_string(INITIAL_PITCH)),
                angle_option("--distance", "viewer distance from the centre", initial_distance_text()),
                wireframe_option("the wireframe frame instead of the filled one"),
            },
        .notes =
            "Angles are brought into range as the viewer's controls do: one turn of 360\n"
            "is taken off (or added) and what still lies beyond -360..360 is reduced\n"
            "modulo 360, keeping its sign (so 400 is 40 and 900 is 180).\n",
    };
    return table;
}

int command_render(int argc, char** argv) {
    return run_frame_command(render_table(), argc, argv, "which OUTPUT.png?", draw_render);
}
