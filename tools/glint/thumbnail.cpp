// glint thumbnail: the viewer's first frame of an object as a small picture
// for file managers, which call it through the installed thumbnailer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_surface.h"
#include "model/plg_reader.h"
#include "render/frame_driver.h"
#include "tools/glint/cli.h"
#include "tools/glint/commands.h"
#include "tools/glint/image_io.h"
#include "tools/glint/output_file.h"
#include "tools/glint/render_session.h"
#include "view/view_state.h"

namespace {

constexpr const char* COMMAND = "thumbnail";
constexpr int32_t DEFAULT_SIZE = 256;
constexpr int32_t LARGEST_SIZE = 1024;  // the largest size file managers ask for

void print_help() {
    std::printf(
        "Usage: glint thumbnail OBJECT.plg OUTPUT.png [--size N] [--env env.map]\n"
        "\n"
        "Draws the viewer's first frame of the object (as File / Open shows it)\n"
        "and writes it scaled to fit N x N pixels, keeping its 3:2 shape, as a\n"
        "PNG whose background is transparent: only the object is drawn, so the\n"
        "thumbnail sits on whatever the file manager shows behind it.\n"
        "\n"
        "Options:\n"
        "  --size N        the largest side in pixels, 1 to %d (default %d)\n"
        "  -o FILE         the PNG to write, instead of OUTPUT.png\n"
        "  --output FILE   the same as -o\n"
        "  --env FILE      the environment map (default env.map in the working folder,\n"
        "                  else the installed one)\n"
        "  -h, --help      this text\n",
        LARGEST_SIZE, DEFAULT_SIZE);
}

struct ThumbnailOptions : FrameArguments {
    int32_t size = DEFAULT_SIZE;
};

// Returns -1 when the command should go on, else the exit status.
int parse_options(int argc, char** argv, ThumbnailOptions* options) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (is_help_flag(argument)) {
            print_help();
            return 0;
        }
        if (std::strcmp(argument, "--size") == 0) {
            const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
            if (!parse_option_value(COMMAND, argument, value, 1, LARGEST_SIZE, &options->size)) return 2;
            ++i;
        } else if (std::strcmp(argument, "--wireframe") == 0) {
            return usage_error(COMMAND, "unknown option '%s'", argument);
        } else if (argument[0] != '-' && options->object != nullptr && options->output == nullptr) {
            // The second name is the picture, as thumbnailers pass it.
            options->output = argument;
        } else {
            const int status = take_frame_argument(COMMAND, argc, argv, &i, true, options);
            if (status >= 0) return status;
        }
    }
    if (const int status = require_object(COMMAND, *options); status >= 0) return status;
    if (options->output == nullptr) return usage_error(COMMAND, "which OUTPUT.png?");
    return -1;
}

// The frame's colours scaled to width x height by area: each thumbnail
// pixel averages the frame pixels it covers, weighted by how much of each
// it covers. Frame colour 0 is the cleared background (the map's colours
// start at 10), so it counts as transparent; colours are averaged with
// their coverage, so the outline blends into the background instead of
// into black.
std::vector<uint8_t> scale_frame(const uint8_t* pixels, const uint8_t palette[768], int32_t width, int32_t height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    const double step_x = static_cast<double>(FRAME_WIDTH) / width;
    const double step_y = static_cast<double>(FRAME_HEIGHT) / height;
    for (int32_t y = 0; y < height; ++y) {
        const double top = y * step_y, bottom = (y + 1) * step_y;
        for (int32_t x = 0; x < width; ++x) {
            const double left = x * step_x, right = (x + 1) * step_x;
            double sum[3] = {0, 0, 0}, covered = 0, area = 0;
            for (int32_t sy = static_cast<int32_t>(top); sy < FRAME_HEIGHT && sy < bottom; ++sy) {
                const double h = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
                for (int32_t sx = static_cast<int32_t>(left); sx < FRAME_WIDTH && sx < right; ++sx) {
                    const double w = (std::min<double>(sx + 1, right) - std::max<double>(sx, left)) * h;
                    area += w;
                    const uint8_t index = pixels[static_cast<size_t>(sy) * FRAME_WIDTH + sx];
                    if (index == 0) continue;
                    covered += w;
                    for (int c = 0; c < 3; ++c) sum[c] += w * palette[3 * index + c];
                }
            }
            uint8_t* out = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            if (covered > 0) {
                for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround(sum[c] / covered));
            }
            out[3] = static_cast<uint8_t>(std::lround(255.0 * covered / area));
        }
    }
    return rgba;
}

}  // namespace

int command_thumbnail(int argc, char** argv) {
    ThumbnailOptions options;
    const int parsed = parse_options(argc, argv, &options);
    if (parsed >= 0) return parsed;

    OutputFile out;
    FILE* report = nullptr;
    // File managers run thumbnailers on every file they show and keep what
    // they print: a line per object of the file says nothing there.
    g_plg_progress_lines = false;
    const int opened = open_object_and_output(COMMAND, options, &out, &report);
    if (opened != 0) return opened;
    std::string error;
    render_frame();
    uint8_t palette[768];
    display_palette_rgb(palette);
    // Fit the 600 x 400 frame into size x size.
    const int32_t width = options.size;
    const int32_t height = std::max<int32_t>(1, static_cast<int32_t>(std::lround(options.size * 2.0 / 3.0)));
    const std::vector<uint8_t> rgba = scale_frame(g_frame_buffer.pixels, palette, width, height);
    // Presenting clears the frame, as after every frame of the viewer.
    present_to_offscreen();
    if (!write_rgba_png(&out, rgba.data(), width, height, &error) || !commit_output(&out, &error))
        return fault(COMMAND, "%s", error.c_str());
    std::fprintf(report, "Wrote %s (%d x %d)\n", options.output, width, height);
    return 0;
}
