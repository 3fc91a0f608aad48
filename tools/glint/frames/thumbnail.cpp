// glint thumbnail: the viewer's first frame of an object as a small picture
// for file managers, which call it through the installed thumbnailer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display_surface.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "render/frame_driver.h"
#include "render/framing.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/files/image_io.h"
#include "tools/glint/files/output_file.h"
#include "tools/glint/frames/render_session.h"
#include "view/view_state.h"

namespace {

constexpr const char* COMMAND = "thumbnail";
constexpr int32_t DEFAULT_SIZE = 256;
constexpr int32_t LARGEST_SIZE = 1024;  // the largest size file managers ask for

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

bool draw_thumbnail(const ParsedCommand& parsed, OutputFile* out, std::string* summary, std::string* error) {
    // A picture with nothing in it would be cached as the file's thumbnail;
    // without one the file manager shows its own icon for the file.
    if (g_mesh.triangle_count == 0) {
        *error = parsed.operands[0] + ": no triangles to draw, so no thumbnail";
        return false;
    }
    const int32_t size = parsed.number(thumbnail_table(), "--size");
    // Every object fills the picture as far as the margin lets it, seen
    // from the first view's direction: a small one comes nearer, one the
    // first view cuts off (the eye inside a large cube) moves back.
    g_view.distance = framing_distance();
    render_frame();
    uint8_t palette[768];
    display_palette_rgb(palette);
    // Fit the 600 x 400 frame into size x size.
    const int32_t width = size;
    const int32_t height = std::max<int32_t>(1, static_cast<int32_t>(std::lround(size * 2.0 / 3.0)));
    const std::vector<uint8_t> rgba = scale_frame(g_frame_buffer.pixels, palette, width, height);
    // Presenting clears the frame, as after every frame of the viewer.
    present_to_offscreen();
    *summary = " (" + std::to_string(width) + " x " + std::to_string(height) + ", distance " +
               std::to_string(g_view.distance) + ")";
    return write_rgba_png(out, rgba.data(), width, height, error);
}

}  // namespace

const CommandTable& thumbnail_table() {
    static const CommandTable table{
        .name = COMMAND,
        .forms = {"OBJECT.plg OUTPUT.png", "OBJECT.plg -o OUTPUT.png"},
        .description =
            "Draws the viewer's first frame of the object (as File / Open shows it)\n"
            "and writes it scaled to fit N x N pixels, keeping its 3:2 shape, as a\n"
            "PNG whose background is transparent: only the object is drawn, so the\n"
            "thumbnail sits on whatever the file manager shows behind it. The object\n"
            "is seen from the first view's direction, from the nearest distance that\n"
            "shows all of it with a margin, so it fills the picture. An object with no\n"
            "triangles makes no picture: the command fails, so the file manager shows\n"
            "its own icon. Nothing is printed unless something fails (or --verbose is\n"
            "given).\n",
        .options =
            {
                number_option("--size", "N", "the largest side in pixels", 1, LARGEST_SIZE, DEFAULT_SIZE),
                output_option("the PNG to write, instead of OUTPUT.png ('-' for standard output)"),
                env_option(),
                {.name = "--verbose", .help = "say what was written: the picture's size and the distance it shows"},
            },
        .notes =
            "An OUTPUT.png that exists and is empty (as thumbnailers create it, often\n"
            "holding it open to read the picture back) is written in place; any other\n"
            "is replaced only once the new picture is complete.\n",
    };
    return table;
}

int command_thumbnail(int argc, char** argv) {
    // File managers run thumbnailers on every file they show and keep what
    // they print: a line per object of the file, or one for the picture
    // written, says nothing there. Only a fault is reported.
    g_plg_progress_lines = false;
    return run_frame_command(thumbnail_table(), argc, argv, "PNG", "which OUTPUT.png?", draw_thumbnail,
                             WrittenLine::on_verbose);
}
