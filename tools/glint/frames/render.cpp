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
    // Has to come before render_frame, which draws from g_view; run_frame_command has loaded the
    // object and set wireframe by now.
    apply_view_options(render_table(), parsed);
    render_frame();
    uint8_t palette[768];
    display_palette_rgb(palette);
    // The result is kept rather than returned at once, so the frame is presented, and so cleared,
    // after a failed write too. On false, run_frame_command prints *error and drops the output.
    const bool written = write_indexed_png(out, g_frame_buffer.pixels, FRAME_WIDTH, FRAME_HEIGHT, palette, 256, error);
    // Presenting clears the frame, as after every frame of the viewer.
    present_to_offscreen();
    char text[96];
    // Reports the angles as g_view holds them, after reduction, not as typed. The longest text
    // fits: 26 fixed characters, three numbers of up to 11 and 11 for the wireframe note make 70
    // of the 96 bytes.
    std::snprintf(text, sizeof text, " (yaw %d, pitch %d, distance %d%s)", g_view.yaw, g_view.pitch, g_view.distance,
                  g_view.wireframe ? ", wireframe" : "");
    *summary = text;
    return written;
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
                yaw_option(),
                pitch_option(),
                distance_option(),
                wireframe_option("the wireframe frame instead of the filled one"),
            },
        .notes = VIEW_OPTIONS_NOTE,
    };
    return table;
}

// The missing-output question is used only when neither the command line nor the option's default
// names a file.
int command_render(int argc, char** argv) {
    return run_frame_command(render_table(), argc, argv, "PNG", "which OUTPUT.png?", draw_render);
}
