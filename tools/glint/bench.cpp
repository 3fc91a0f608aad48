// glint bench: times the viewer's whole frame path while the object turns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "platform/offscreen/offscreen.h"
#include "render/frame_driver.h"
#include "render/kernel_path.h"
#include "tools/glint/cli.h"
#include "tools/glint/commands.h"
#include "tools/glint/convert_progress.h"
#include "tools/glint/render_session.h"
#include "view/view_state.h"

namespace {

// Times repeated calls of draw_frame on one object and prints the median, the minimum and the rate
// at the median. The options are parsed and the object opened first; either step can end the
// command with its own status before anything is drawn. The wireframe flag and the kernel path are
// set next, then one loop draws, measures and turns the object. That loop works on the global
// g_view, whose yaw it changes between frames, so the order of the steps in command_bench matters.
constexpr const char* COMMAND = "bench";
constexpr int32_t DEFAULT_FRAMES = 1000;
constexpr int32_t MAXIMUM_FRAMES = 10000000;
// A full turn takes 180 frames, so the default 1000 frames go round five times and 200 degrees
// further.
constexpr int32_t STEP_DEGREES = 2;

void print_help() {
    std::printf(
        "Usage: glint bench OBJECT.plg [--frames N] [--env env.map] [--wireframe]\n"
        "                   [--kernel plain|avx2|best] [--json]\n"
        "\n"
        "Opens the object as the viewer's File / Open does and times N frames from\n"
        "its initial view, turning the yaw by %d degrees per frame as the arrow keys\n"
        "do. Each frame is the viewer's whole draw_frame: view transform, drawing,\n"
        "and the presentation through the palette into a 600 x 400 RGB image.\n"
        "Prints the median and minimum milliseconds per frame and the frames per\n"
        "second at the median.\n"
        "\n"
        "Options:\n"
        "  --frames N     frames to time, 1 to %d (default %d)\n"
        "  --env FILE     the environment map (default env.map in the working folder,\n"
        "                 else the installed one)\n"
        "  --wireframe    wireframe frames instead of filled ones\n"
        "  --kernel PATH  how the vertex and triangle passes run: plain (one at a\n"
        "                 time), avx2 (eight at a time, on processors with AVX2) or\n"
        "                 best, the widest this processor runs (default best); every\n"
        "                 path draws the same pixels\n"
        "  --json         one JSON object with the keys frames, median_ms, min_ms and fps\n"
        "                 (the reader's progress line then goes to standard error)\n"
        "  -h, --help     this text\n",
        STEP_DEGREES, MAXIMUM_FRAMES, DEFAULT_FRAMES);
}

struct BenchOptions : FrameArguments {
    int32_t frames = DEFAULT_FRAMES;
    KernelPath kernel = KernelPath::best;
    bool json = false;
};

struct KernelName {
    const char* name;
    KernelPath path;
};

constexpr KernelName KERNEL_NAMES[] = {
    {"plain", KernelPath::plain},
    {"avx2", KernelPath::avx2},
    {"best", KernelPath::best},
};

// --kernel's value. A path this processor (or this build) cannot run is a
// usage error rather than a silent fall back to plain, which would time
// something other than what was asked for.
bool parse_kernel_path(const char* option, const char* text, KernelPath* path) {
    if (text == nullptr) {
        usage_error(COMMAND, "%s needs a value", option);
        return false;
    }
    for (const KernelName& kernel : KERNEL_NAMES) {
        if (std::strcmp(text, kernel.name) != 0) continue;
        // Tested only once the name has matched, so a misspelt word and a known path that cannot
        // run get different messages.
        if (!kernel_path_available(kernel.path)) {
            usage_error(COMMAND, "%s '%s' cannot run here (no AVX2 in this processor or this build); use plain or best",
                        option, text);
            return false;
        }
        *path = kernel.path;
        return true;
    }
    usage_error(COMMAND, "%s wants plain, avx2 or best, not '%s'", option, text);
    return false;
}

// Returns a negative number when the command should go on; otherwise the result is the exit
// status, 0 after the help text and 2 for a bad value.
int parse_options(int argc, char** argv, BenchOptions* options) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Null for the last argument, so a closing --kernel without a value is refused by
        // parse_kernel_path instead of reading past the arguments.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (is_help_flag(argument)) {
            print_help();
            return 0;
        } else if (std::strcmp(argument, "--json") == 0) {
            options->json = true;
        } else if (std::strcmp(argument, "--kernel") == 0) {
            if (!parse_kernel_path(argument, value, &options->kernel)) return 2;
            // Steps over the value, which the loop would otherwise take for an argument of its
            // own.
            ++i;
        } else if (std::strcmp(argument, "--frames") == 0) {
            if (!parse_option_value(COMMAND, argument, value, 1, MAXIMUM_FRAMES, &options->frames)) return 2;
            ++i;
        } else {
            // Gets the address of i so that it can step over a value too; a negative status means
            // the loop carries on.
            const int status = take_frame_argument(COMMAND, argc, argv, &i, false, options);
            if (status >= 0) return status;
        }
    }
    return require_object(COMMAND, *options);
}

// Takes a copy, so sorting leaves the caller's list in frame order. The list must not be empty,
// which the lower limit of 1 for --frames ensures. Sorted values 1, 2, 3, 4 give (2 + 3) / 2 =
// 2.5, and 1, 2, 3 give the middle one, 2.
double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

int command_bench(int argc, char** argv) {
    BenchOptions options;
    const int parsed = parse_options(argc, argv, &options);
    if (parsed >= 0) return parsed;

    const int opened = open_viewer_object(COMMAND, options.object, options.env, options.json ? stderr : stdout);
    if (opened != 0) return opened;
    g_view.wireframe = options.wireframe ? 1 : 0;
    set_kernel_path(options.kernel);

    WindowHandle window = offscreen_window();
    // Sized in full before the loop, so no allocation for the results falls between the frames.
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
        // The two clock readings enclose draw_frame alone; the turn and the progress line below
        // are not counted.
        const Clock::time_point start = Clock::now();
        draw_frame(window);
        const Clock::time_point end = Clock::now();
        time = std::chrono::duration<double, std::milli>(end - start).count();
        // Turned after the measurement, so the first timed frame shows the same view as the
        // untimed one.
        g_view.yaw = keep_angle_in_range(g_view.yaw + STEP_DEGREES);
        // Counted up before the division: of 1000 frames the 10th gives 1 percent and the last
        // gives 100.
        progress_update(&progress, "frames", static_cast<int>(++done * 100 / milliseconds.size()));
    }
    progress_finish(&progress);

    const double median = median_of(milliseconds);
    const double minimum = *std::min_element(milliseconds.begin(), milliseconds.end());
    // A median of 2.5 ms gives 400 frames per second; a median of zero gives 0 instead of a
    // division by zero.
    const double fps = median > 0 ? 1000.0 / median : 0.0;
    if (options.json) {
        std::printf("{\"frames\": %d, \"median_ms\": %.4f, \"min_ms\": %.4f, \"fps\": %.1f}\n", options.frames, median,
                    minimum, fps);
    } else {
        std::printf("%s: %d %s frames, median %.4f ms, minimum %.4f ms, %.1f frames per second\n", options.object,
                    options.frames, options.wireframe ? "wireframe" : "solid", median, minimum, fps);
    }
    return 0;
}
