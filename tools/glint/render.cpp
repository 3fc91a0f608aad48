// glint render: the viewer's frame of an object as an indexed PNG.
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display_surface.h"
#include "render/frame_driver.h"
#include "tools/glint/cli.h"
#include "tools/glint/commands.h"
#include "tools/glint/image_io.h"
#include "tools/glint/output_file.h"
#include "tools/glint/render_session.h"
#include "view/view_state.h"

namespace {

constexpr const char* COMMAND = "render";

void print_help() {
    std::printf(
        "Usage: glint render OBJECT.plg [-o out.png] [--env env.map] [--yaw N] [--pitch N]\n"
        "                    [--distance N] [--wireframe]\n"
        "\n"
        "Opens the object as the viewer's File / Open does and writes the viewer's\n"
        "600 x 400 frame as an 8-bit indexed PNG whose palette is the display\n"
        "palette, so its indices are the frame's own bytes.\n"
        "\n"
        "Options:\n"
        "  -o FILE         the PNG to write (default out.png)\n"
        "  --output FILE   the same as -o\n"
        "  --env FILE      the environment map (default env.map in the working folder,\n"
        "                  else the installed one)\n"
        "  --yaw N         degrees about the vertical axis (default 0)\n"
        "  --pitch N       degrees from straight above (default 60)\n"
        "  --distance N    viewer distance from the centre (default 1.5 x the extent)\n"
        "  --wireframe     the wireframe frame instead of the filled one\n"
        "  -h, --help      this text\n"
        "\n"
        "Angles are brought into range as the viewer's controls do: one turn of 360\n"
        "is taken off (or added) and what still lies beyond -360..360 is reduced\n"
        "modulo 360, keeping its sign (so 400 is 40 and 900 is 180).\n");
}

// take_frame_argument fills the base fields, parse_options the angles and distance. The has_ flags
// tell an option that was given from one left out: 0 is a valid angle, so it cannot stand for
// "absent".
struct RenderOptions : FrameArguments {
    RenderOptions() { output = "out.png"; }
    bool has_yaw = false, has_pitch = false, has_distance = false;
    int32_t yaw = 0, pitch = 0, distance = 0;
};

// Returns -1 when the command should go on, else the exit status.
int parse_options(int argc, char** argv, RenderOptions* options) {
    // Each option that takes a value moves i on to that value, and the loop's own ++i then steps
    // past it. With "--yaw 30 --pitch 45" the loop sees i at 1, then 3, and ends at 5.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (is_help_flag(argument)) {
            print_help();
            return 0;
        } else if (std::strcmp(argument, "--yaw") == 0) {
            // The whole 32-bit range is accepted here because command_render reduces the angle
            // later.
            if (!parse_option_value(COMMAND, argument, value, INT32_MIN, INT32_MAX, &options->yaw)) return 2;
            options->has_yaw = true;
            ++i;
        } else if (std::strcmp(argument, "--pitch") == 0) {
            if (!parse_option_value(COMMAND, argument, value, INT32_MIN, INT32_MAX, &options->pitch)) return 2;
            options->has_pitch = true;
            ++i;
        } else if (std::strcmp(argument, "--distance") == 0) {
            if (!parse_option_value(COMMAND, argument, value, INT32_MIN, INT32_MAX, &options->distance)) return 2;
            options->has_distance = true;
            ++i;
        } else {
            // A status of -1 means the argument was taken and the loop goes on; 0 or more is an
            // exit status.
            const int status = take_frame_argument(COMMAND, argc, argv, &i, true, options);
            if (status >= 0) return status;
        }
    }
    // Checked after the loop, so the object may stand before, between or after the options.
    return require_object(COMMAND, *options);
}

}  // namespace

int command_render(int argc, char** argv) {
    RenderOptions options;
    const int parsed = parse_options(argc, argv, &options);
    // Help arrives here as 0 and a bad number as 2; both end the command before any file is
    // opened.
    if (parsed >= 0) return parsed;

    OutputFile out;
    FILE* report = nullptr;
    const int opened = open_object_and_output(COMMAND, options, &out, &report);
    // Unlike parse_options, this call reports success as 0.
    if (opened != 0) return opened;
    std::string error;
    // The viewer's controls never let an angle outside the tables through;
    // the same reduction applies to angles given here.
    if (options.has_yaw) g_view.yaw = keep_angle_in_range(options.yaw);
    // Without --pitch the view keeps the pitch it already has, instead of taking the 0 in options.
    if (options.has_pitch) g_view.pitch = keep_angle_in_range(options.pitch);
    // The distance is used as given, with no reduction.
    if (options.has_distance) g_view.distance = options.distance;
    // Set on each run, since leaving out --wireframe means the filled frame.
    g_view.wireframe = options.wireframe ? 1 : 0;

    render_frame();
    // Three bytes for each of the 256 palette entries.
    uint8_t palette[768];
    display_palette_rgb(palette);
    const bool written =
        write_indexed_png(&out, g_frame_buffer.pixels, FRAME_WIDTH, FRAME_HEIGHT, palette, 256, &error) &&
        commit_output(&out, &error);
    // Presenting clears the frame, as after every frame of the viewer.
    present_to_offscreen();
    // Tested only after presenting, so the frame is cleared on a failed write too.
    if (!written) return fault(COMMAND, "%s", error.c_str());
    // The numbers come from g_view, so --yaw 400 is reported as yaw 40.
    std::fprintf(report, "Wrote %s (yaw %d, pitch %d, distance %d%s)\n", options.output, g_view.yaw, g_view.pitch,
                 g_view.distance, options.wireframe ? ", wireframe" : "");
    return 0;
}
