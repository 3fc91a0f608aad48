// glint bench: times the viewer's whole frame path while the object turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "loading/object_loading.h"
#include "platform/offscreen/offscreen.h"
#include "render/frame_driver.h"
#include "render/kernel_path.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/cli/printable.h"
#include "tools/glint/cli/progress_line.h"
#include "tools/glint/frames/render_session.h"
#include "view/view_state.h"

namespace {

constexpr const char* COMMAND = "bench";
constexpr int32_t DEFAULT_FRAMES = 1000;
constexpr int32_t MAXIMUM_FRAMES = 10000000;
// The viewer's own arrow step, used both for the turn in the loop and for the help text, so the
// two cannot disagree.
constexpr int32_t STEP_DEGREES = INITIAL_ARROW_STEP;

struct BenchOptions : FrameArguments {
    int32_t frames = DEFAULT_FRAMES;
    KernelPath kernel = KernelPath::best;
    bool json = false;
};

struct KernelName {
    const char* name;
    KernelPath path;
};

// These names must match the words in the --kernel choices of bench_table. A word added only there
// would pass the parser, find no entry here and end the command with status 2 and no message.
constexpr KernelName KERNEL_NAMES[] = {
    {"plain", KernelPath::plain},
    {"avx2", KernelPath::avx2},
    {"best", KernelPath::best},
};

// --kernel's value, one the table accepted. A path this processor (or this
// build) cannot run is a usage error rather than a silent fall back to
// plain, which would time something other than what was asked for.
bool take_kernel_path(const char* text, KernelPath* path) {
    for (const KernelName& kernel : KERNEL_NAMES) {
        if (std::strcmp(text, kernel.name) != 0) continue;
        if (!kernel_path_available(kernel.path)) {
            usage_error(COMMAND,
                        "--kernel '%s' cannot run here (no AVX2 in this processor or this build); use plain or best",
                        text);
            return false;
        }
        *path = kernel.path;
        return true;
    }
    return false;
}

// The names in *options point into *parsed.
int parse_options(int argc, char** argv, ParsedCommand* line, BenchOptions* options) {
    const CommandTable& table = bench_table();
    ParsedCommand& parsed = *line;
    // Each step returns -1 to go on; zero or more is the status the command ends with, so the
    // tests are for >= 0 rather than for nonzero.
    if (const int status = parse_command_line(table, argc, argv, &parsed); status >= 0) return status;
    if (const int status = take_frame_arguments(table, parsed, false, options); status >= 0) return status;
    options->frames = parsed.number(table, "--frames");
    options->json = parsed.has("--json");
    if (const char* kernel = parsed.value("--kernel"); kernel != nullptr && !take_kernel_path(kernel, &options->kernel))
        return 2;
    return -1;
}

// Sorts its own copy, so the caller's times keep their frame order. An odd count gives the middle
// value, an even count the mean of the middle two: 1, 2, 9 gives 2, and 1, 2, 4, 9 gives 3. The
// list must not be empty, which the lower limit of 1 on --frames ensures.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

const CommandTable& bench_table() {
    static const CommandTable table{
        .name = COMMAND,
        .forms = {"OBJECT.plg"},
        .description =
            "Opens the object as the viewer's File / Open does and times N frames from\n"
            "its initial view, turning the yaw by " +
            std::to_string(STEP_DEGREES) +
            " degrees per frame as the arrow keys\n"
            "do. Each frame is the viewer's whole draw_frame: view transform, drawing,\n"
            "and the presentation through the palette into a 600 x 400 RGB image.\n"
            "Prints the median and minimum milliseconds per frame and the frames per\n"
            "second at the median.\n",
        .options =
            {
                number_option("--frames", "N", "frames to time", 1, MAXIMUM_FRAMES, DEFAULT_FRAMES),
                env_option(),
                wireframe_option("wireframe frames instead of filled ones"),
                {.name = "--kernel",
                 .kind = ValueKind::choice,
                 .help = "how the vertex and triangle passes run: plain (one at a time), avx2 (eight at a "
                         "time, on processors with AVX2) or best, the widest this processor runs; every path "
                         "draws the same pixels",
                 .choices = "plain avx2 best",
                 .default_text = "best"},
                {.name = "--json",
                 .help = "one JSON object with the keys frames, median_ms, min_ms and fps (the reader's "
                         "progress line then goes to standard error)"},
            },
    };
    return table;
}

// Loads the object once, then collects one duration per frame and reports from the list. `line`
// has to live as long as `options`, whose names point into it.
int command_bench(int argc, char** argv) {
    BenchOptions options;
    ParsedCommand line;
    const int parsed = parse_options(argc, argv, &line, &options);
    if (parsed >= 0) return parsed;

    const int opened = open_viewer_object(COMMAND, options.object, options.env, options.json ? stderr : stdout);
    if (opened != 0) return opened;
    // Set before the untimed frame, so that frame warms up the same drawing mode and kernel path
    // as the timed ones use.
    g_view.wireframe = options.wireframe ? 1 : 0;
    set_kernel_path(options.kernel);

    WindowHandle window = offscreen_window();
    // Sized in full before timing, so the loop never allocates for its results; the largest
    // --frames, 10000000, takes 80 MB of doubles.
    std::vector<double> milliseconds(static_cast<size_t>(options.frames));
    // One untimed frame first, so the first timed one does not pay for
    // faulting in the tables and the image.
    draw_frame(window);
    using Clock = std::chrono::steady_clock;
    // On a terminal, after a second, how far it got (on standard error, so
    // the figures and the JSON stay alone on standard output).
    ProgressLine progress;
    progress.command = COMMAND;
    progress.terminal = isatty(STDERR_FILENO) != 0;
    progress.enabled = progress.terminal;
    size_t done = 0;
    for (double& time : milliseconds) {
        // Only draw_frame lies between the two clock readings; the turn and the progress line come
        // after the second, so their cost stays out of the figures.
        const Clock::time_point start = Clock::now();
        draw_frame(window);
        const Clock::time_point end = Clock::now();
        time = std::chrono::duration<double, std::milli>(end - start).count();
        // The turn follows the frame, so the first timed frame has the same view as the untimed
        // one. Reducing the angle at each step keeps a long run inside the range the viewer
        // allows.
        g_view.yaw = keep_angle_in_range(g_view.yaw + STEP_DEGREES);
        // Whole percent, rounded down: with 1000 frames the 15th gives 1500 / 1000 = 1. The count
        // is multiplied first, since dividing first would give 0 until the last frame.
        progress_update(&progress, "frames", static_cast<int>(++done * 100 / milliseconds.size()));
    }
    progress_finish(&progress);

    const double median = median_of(milliseconds);
    const double minimum = *std::min_element(milliseconds.begin(), milliseconds.end());
    // A median of 0 is possible when the clock ticks more coarsely than a frame takes; fps is then
    // 0 instead of a division by zero. A median of 2 ms gives 500.
    const double fps = median > 0 ? 1000.0 / median : 0.0;
    if (options.json) {
        std::printf("{\"frames\": %d, \"median_ms\": %.4f, \"min_ms\": %.4f, \"fps\": %.1f}\n", options.frames, median,
                    minimum, fps);
    } else {
        std::printf("%s: %d %s frames, median %.4f ms, minimum %.4f ms, %.1f frames per second\n",
                    printable(options.object).c_str(), options.frames, options.wireframe ? "wireframe" : "solid",
                    median, minimum, fps);
    }
    return 0;
}
