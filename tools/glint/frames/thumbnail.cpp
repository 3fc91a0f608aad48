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
#include "render/mesh_in_use.h"
#include "render/view_transform.h"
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

// Every vertex in use projected at `distance` along the current view's
// direction lies in front of the viewer and at least `margin` pixels
// inside the frame.
bool whole_object_inside(int32_t distance, int32_t margin) {
    g_view.distance = distance;
    compute_view_transform();
    project_vertices(false);
    const VertexProjection& p = g_vertex_projection;
    for (int32_t i = 0; i < vertices_in_use(); ++i) {
        if (!p.in_front[i] || p.screen_x[i] < margin || p.screen_x[i] >= FRAME_WIDTH - margin ||
            p.screen_y[i] < margin || p.screen_y[i] >= FRAME_HEIGHT - margin)
            return false;
    }
    return true;
}

// The first view shows a large object from inside or cut off; a picture
// of it must show all of it. The view keeps its direction and moves back
// to the nearest distance at which every vertex is inside the frame with
// a margin (the projection of a point only moves inward as the distance
// grows, so the nearest one is found by halving). An object the first
// view already shows whole keeps the first view, so the thumbnail is what
// File / Open shows.
void frame_whole_object() {
    // A twentieth of the frame's height: the outline's blending stays
    // clear of the picture's edges at every size.
    constexpr int32_t MARGIN = FRAME_HEIGHT / 20;
    // The distance at which the viewer's 32-bit arithmetic is still exact.
    constexpr int32_t FARTHEST = 8191;
    const int32_t first = g_view.distance;
    if (first >= FARTHEST || whole_object_inside(first, MARGIN)) {
        g_view.distance = first;
        return;
    }
    int32_t near = first, far = FARTHEST;
    if (whole_object_inside(far, MARGIN)) {
        while (far - near > 1) {
            const int32_t middle = near + (far - near) / 2;
            (whole_object_inside(middle, MARGIN) ? far : near) = middle;
        }
    }
    g_view.distance = far;
}

bool draw_thumbnail(const ParsedCommand& parsed, OutputFile* out, std::string* summary, std::string* error) {
    const int32_t size = parsed.number(thumbnail_table(), "--size");
    frame_whole_object();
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
            "thumbnail sits on whatever the file manager shows behind it. An object\n"
            "the first view does not show whole is seen from the same direction but\n"
            "from as near as shows all of it.\n",
        .options =
            {
                number_option("--size", "N", "the largest side in pixels", 1, LARGEST_SIZE, DEFAULT_SIZE),
                output_option("the PNG to write, instead of OUTPUT.png ('-' for standard output)"),
                env_option(),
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
    // they print: a line per object of the file says nothing there.
    g_plg_progress_lines = false;
    return run_frame_command(thumbnail_table(), argc, argv, "which OUTPUT.png?", draw_thumbnail);
}
