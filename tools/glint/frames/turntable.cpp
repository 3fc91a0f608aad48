// glint turntable: an animated GIF of the viewer's frames while the object
// turns about its vertical axis.
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display_surface.h"
#include "render/frame_driver.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/cli/progress_line.h"
#include "tools/glint/files/output_file.h"
#include "tools/glint/frames/render_session.h"
#include "view/view_state.h"

namespace {

constexpr const char* COMMAND = "turntable";
constexpr int32_t DEFAULT_FRAMES = 72;
constexpr int32_t DEFAULT_STEP = 5;
constexpr int32_t DEFAULT_DELAY = 4;  // hundredths of a second: 25 frames a second
constexpr int32_t MAXIMUM_FRAMES = 3600;

struct TurntableOptions {
    int32_t frames = DEFAULT_FRAMES;
    int32_t step = DEFAULT_STEP;
    int32_t delay = DEFAULT_DELAY;
};

const char* gif_message(int code) {
    const char* message = GifErrorString(code);
    return message != nullptr ? message : "unknown giflib error";
}

// The application extension that tells viewers to loop for ever.
bool put_loop_forever(GifFileType* gif) {
    static const GifByteType NETSCAPE[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType LOOP_FOREVER[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof NETSCAPE, NETSCAPE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof LOOP_FOREVER, LOOP_FOREVER) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool put_frame(GifFileType* gif, int32_t delay) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) != GIF_OK) return false;
    if (EGifPutImageDesc(gif, 0, 0, FRAME_WIDTH, FRAME_HEIGHT, false, nullptr) != GIF_OK) return false;
    for (int32_t y = 0; y < FRAME_HEIGHT; ++y) {
        if (EGifPutLine(gif, g_frame_buffer.pixels + g_frame_buffer.row_offsets[y], FRAME_WIDTH) != GIF_OK) {
            return false;
        }
    }
    return true;
}

// giflib writes through this into the OutputFile's stream, so a failure
// leaves the old file to commit_output rather than to giflib.
struct GifSink {
    OutputFile* out;
    uint64_t bytes = 0;
};

int write_to_output(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    sink->bytes += static_cast<uint64_t>(length);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(length), sink->out->stream));
}

// A GIF past this size is worth a word before the user waits for it.
constexpr uint64_t LARGE_GIF_BYTES = uint64_t{100} << 20;

// Said once the first frame is written, from its size: frames of one object
// at one distance differ little.
void warn_when_large(const TurntableOptions& options, uint64_t header_bytes, uint64_t first_frame_bytes) {
    const uint64_t estimate = header_bytes + first_frame_bytes * static_cast<uint64_t>(options.frames);
    if (estimate < LARGE_GIF_BYTES) return;
    std::fprintf(stderr,
                 "glint %s: warning: %d frames make a GIF of about %llu MiB (the first took %llu KiB); "
                 "fewer --frames make it smaller\n",
                 COMMAND, options.frames, static_cast<unsigned long long>(estimate >> 20),
                 static_cast<unsigned long long>(first_frame_bytes >> 10));
}

// Writes every frame into `out`; on failure returns giflib's message.
bool write_turntable(const TurntableOptions& options, OutputFile* out, std::string* error) {
    int code = 0;
    GifSink sink{out};
    GifFileType* gif = EGifOpen(&sink, write_to_output, &code);
    if (gif == nullptr) {
        *error = gif_message(code);
        return false;
    }
    uint8_t palette[768];
    display_palette_rgb(palette);
    GifColorType colours[256];
    for (int32_t i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    bool ok = map != nullptr && EGifPutScreenDesc(gif, FRAME_WIDTH, FRAME_HEIGHT, 8, 0, map) == GIF_OK &&
              put_loop_forever(gif);
    ProgressLine progress;
    progress.command = COMMAND;
    progress.terminal = isatty(STDERR_FILENO) != 0;
    progress.enabled = progress.terminal;
    const uint64_t header_bytes = sink.bytes;
    for (int32_t frame = 0; ok && frame < options.frames; ++frame) {
        render_frame();
        ok = put_frame(gif, options.delay);
        present_to_offscreen();
        if (frame == 0) warn_when_large(options, header_bytes, sink.bytes - header_bytes);
        progress_update(&progress, "frames", static_cast<int>(int64_t{frame + 1} * 100 / options.frames));
        // The next view as the arrow keys make it.
        g_view.yaw = keep_angle_in_range(g_view.yaw + options.step);
    }
    progress_finish(&progress);
    if (!ok) *error = gif_message(gif->Error);
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
        *error = gif_message(code);
        ok = false;
    }
    return ok;
}

bool draw_turntable(const ParsedCommand& parsed, OutputFile* out, std::string* summary, std::string* error) {
    const CommandTable& table = turntable_table();
    TurntableOptions options;
    options.frames = parsed.number(table, "--frames");
    options.step = parsed.number(table, "--step");
    options.delay = parsed.number(table, "--delay");
    // The turn starts from the view given, as render draws it.
    apply_view_options(table, parsed);
    std::string why;
    if (!write_turntable(options, out, &why)) {
        // A write error has its own reason; giflib's message is only "failed
        // to write". The old file stays: `out` is discarded on return.
        if (out->write_errno != 0)
            *error = out->path + ": cannot write: " + std::strerror(out->write_errno);
        else
            *error = out->path + ": cannot write GIF: " + why;
        return false;
    }
    const int32_t degrees = options.step < 0 ? -options.step : options.step;
    *summary = ": " + std::to_string(options.frames) + " " + plural(options.frames, "frame", "frames") + ", " +
               std::to_string(options.step) + " " + plural(degrees, "degree", "degrees") + " apart";
    return true;
}

}  // namespace

const CommandTable& turntable_table() {
    static const CommandTable table{
        .name = COMMAND,
        .forms = {"OBJECT.plg spin.gif", "OBJECT.plg -o spin.gif"},
        .description =
            "Writes a looping animated GIF of the viewer's frames, on the display\n"
            "palette, starting at the initial view of File / Open (or the view that\n"
            "--yaw, --pitch and --distance give, as for glint render) and turning the\n"
            "yaw by the step after every frame, as the arrow keys do.\n",
        .options =
            {
                output_option("the GIF to write, instead of spin.gif (one of the two is required)"),
                number_option("--frames", "N", "number of frames", 1, MAXIMUM_FRAMES, DEFAULT_FRAMES),
                number_option("--step", "DEGREES", "yaw change per frame", -360, 360, DEFAULT_STEP),
                number_option("--delay", "CS", "time per frame in hundredths of a second", 1, 1000, DEFAULT_DELAY),
                env_option(),
                yaw_option(),
                pitch_option(),
                distance_option(),
                wireframe_option("wireframe frames instead of filled ones"),
            },
        .notes = VIEW_OPTIONS_NOTE,
    };
    return table;
}

int command_turntable(int argc, char** argv) {
    return run_frame_command(turntable_table(), argc, argv, "GIF",
                             "which spin.gif? (OBJECT.plg spin.gif or -o spin.gif)", draw_turntable);
}
