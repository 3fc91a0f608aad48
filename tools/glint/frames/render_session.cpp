/*
 * Takes a frame command from its arguments to a finished picture, and lends the single steps to
 * commands that run their own loop. The display, the object and the view are global state, so
 * order matters: the display starts first, the object is read next, and view options and drawing
 * follow. The output is opened only once the object has loaded, so an unreadable object leaves an
 * existing picture alone. The argument steps return -1 to go on, while the opening steps return 0
 * for success; any other value is the command's exit status.
 */
#include "tools/glint/frames/render_session.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "display/display_surface.h"
#include "loading/object_loading.h"
#include "model/plg_reader.h"
#include "platform/installed/data_folder.h"
#include "platform/offscreen/offscreen.h"
#include "platform/platform.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/printable.h"
#include "tools/glint/files/image_io.h"
#include "tools/glint/files/input_file.h"
#include "tools/glint/files/output_file.h"
#include "view/view_state.h"

// Returns 0 with the object ready in the viewer's globals, or the status of the fault it printed.
// A null `progress` silences the reader.
int open_viewer_object(const char* command, const char* object_path, const char* env_path, FILE* progress) {
    // Held in a local because env_path is pointed into it below and is used until the display has
    // started.
    const std::string default_env = env_path == nullptr ? default_env_map_path() : std::string();
    if (env_path == nullptr) env_path = default_env.c_str();
    // The viewer reads env.map at start-up, before any object is chosen, so
    // a bad env.map wins over a bad object here too. Its messages do not
    // name the file, so a file that cannot be opened at all is named first;
    // the display start-up then ends the process with the viewer's message.
    std::string why;
    // The hint is added only when the default lookup came back as plain "env.map". With --env,
    // default_env is empty, so the user's own file name gets no hint.
    if (!input_opens(env_path, &why))
        fault(command, "%s%s", why.c_str(),
              default_env != "env.map" ? "" : " (and no installed env.map either; name one with --env FILE)");
    start_display_from(env_path);

    // What open_object_file does, with glint's reasons in the message.
    FILE* stream = open_input(object_path, &why);
    if (stream == nullptr) return fault(command, "%s", why.c_str());
    // The reader reports through a global stream, so the former one is put back straight after
    // reading, before the result is looked at; success and fault both restore it.
    FILE* const saved_progress = g_plg_progress_stream;
    g_plg_progress_stream = progress != nullptr ? printable_stream(progress) : nullptr;
    const int result = read_and_prepare_object(stream);
    g_plg_progress_stream = saved_progress;
    if (result != 0) {
        // The reader leaves the stream open on a fault.
        std::fclose(stream);
        const char* message = plg_result_message(result);
        return fault(command, "%s:%lld: %s", object_path, static_cast<long long>(g_plg_report.line),
                     message != nullptr ? message : "unreadable object");
    }
    g_view.object_loaded = 1;
    return 0;
}

// Anything that needs the pixels must copy them before this call, because presenting clears the
// frame. The acquired target is released to the same window it came from.
void present_to_offscreen() {
    WindowHandle window = offscreen_window();
    DrawingTarget* target = platform_acquire_drawing_target(window);
    present_frame(target);
    platform_release_drawing_target(window, target);
}

// Packs the 256 entries as red, green, blue without gaps: entry 2 fills bytes 6, 7 and 8, and the
// last byte written is 767.
void display_palette_rgb(uint8_t palette_rgb[768]) {
    for (int32_t i = 0; i < 256; ++i) {
        palette_rgb[3 * i] = g_display_palette.entries[i].red;
        palette_rgb[3 * i + 1] = g_display_palette.entries[i].green;
        palette_rgb[3 * i + 2] = g_display_palette.entries[i].blue;
    }
}

OptionEntry env_option() {
    return {.name = "--env",
            .kind = ValueKind::file,
            .value_name = "FILE",
            .help = "the environment map",
            .default_text = "env.map in the working folder, else the installed one"};
}

OptionEntry wireframe_option(const char* help) { return {.name = "--wireframe", .help = help}; }

namespace {

// Accepts the whole int32_t range and keeps that range out of the help. Angles are brought into
// the viewer's range later, by apply_view_options.
OptionEntry view_option(const char* name, const char* help, const std::string& default_text) {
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
    // The cast comes before the division, so 3 over 2 prints as 1.5 and not 1; %g drops trailing
    // zeros.
    std::snprintf(text, sizeof text, "%g x the extent",
                  static_cast<double>(INITIAL_DISTANCE_TIMES) / INITIAL_DISTANCE_PER);
    return text;
}

}  // namespace

OptionEntry yaw_option() {
    return view_option("--yaw", "degrees about the vertical axis", std::to_string(INITIAL_YAW));
}
OptionEntry pitch_option() {
    return view_option("--pitch", "degrees from straight above", std::to_string(INITIAL_PITCH));
}
OptionEntry distance_option() {
    return view_option("--distance", "viewer distance from the centre", initial_distance_text());
}

void apply_view_options(const CommandTable& table, const ParsedCommand& parsed) {
    // The viewer's controls never let an angle outside the tables through;
    // the same reduction applies to angles given here.
    if (parsed.has("--yaw")) g_view.yaw = keep_angle_in_range(parsed.number(table, "--yaw"));
    if (parsed.has("--pitch")) g_view.pitch = keep_angle_in_range(parsed.number(table, "--pitch"));
    // Unlike the angles, the distance is stored as given. An option that is absent leaves the
    // opened view's value in place.
    if (parsed.has("--distance")) g_view.distance = parsed.number(table, "--distance");
}

// The names stored in *arguments point into `parsed`, which must outlive them. With takes_output
// false a second operand is a usage error; otherwise take_output looks for the output from operand
// 1 on.
int take_frame_arguments(const CommandTable& table, const ParsedCommand& parsed, bool takes_output,
                         FrameArguments* arguments) {
    if (parsed.operands.empty()) return usage_error(table.name, "which OBJECT.plg?");
    arguments->object = parsed.operands[0].c_str();
    arguments->env = parsed.value("--env");
    arguments->wireframe = parsed.has("--wireframe");
    if (takes_output) return take_output(table, parsed, 1, &arguments->output);
    if (parsed.operands.size() > 1)
        return usage_error(table.name, "one OBJECT.plg at a time ('%s' and '%s')", arguments->object,
                           parsed.operands[1].c_str());
    return -1;
}

int open_object_and_output(const char* command, const FrameArguments& arguments, OutputFile* out, FILE** report) {
    *report = report_stream_for(arguments.output);
    // *report is chosen before this call because the reader's progress already goes there; with
    // "-" as output it must not mix with the picture.
    const int opened = open_viewer_object(command, arguments.object, arguments.env, *report);
    if (opened != 0) return opened;
    std::string error;
    // The default map is worked out again so that it counts as an input too: an output naming the
    // map in use is refused even when --env was not given.
    const std::string env = arguments.env != nullptr ? arguments.env : default_env_map_path();
    if (!open_output(out, arguments.output, {arguments.object, env.c_str()}, &error))
        return fault(command, "%s", error.c_str());
    return 0;
}

// `draw` only fills the open output and the summary; opening, committing and reporting stay here,
// so a draw function must not commit or close it.
int run_frame_command(const CommandTable& table, int argc, char** argv, const char* format, const char* missing_output,
                      DrawIntoOutput draw, WrittenLine written) {
    ParsedCommand parsed;
    if (const int status = parse_command_line(table, argc, argv, &parsed); status >= 0) return status;
    FrameArguments arguments;
    if (const int status = take_frame_arguments(table, parsed, true, &arguments); status >= 0) return status;
    if (arguments.output == nullptr) {
        // The default the help shows is the one written.
        const OptionEntry* output = find_option(table, "--output");
        if (output == nullptr || output->default_text.empty()) return usage_error(table.name, "%s", missing_output);
        arguments.output = output->default_text.c_str();
    }
    // Checked before anything is loaded, so a name that does not fit the format costs no work.
    if (std::string why; !output_name_fits_format(arguments.output, format, &why))
        return usage_error(table.name, "%s", why.c_str());
    OutputFile out;
    FILE* report = nullptr;
    if (const int opened = open_object_and_output(table.name, arguments, &out, &report); opened != 0) return opened;
    g_view.wireframe = arguments.wireframe ? 1 : 0;
    std::string summary, error;
    // commit_output runs only if drawing succeeded. Otherwise the return destroys `out`, whose
    // destructor discards the temporary file and leaves the old picture as it was.
    if (!draw(parsed, &out, &summary, &error) || !commit_output(&out, &error))
        return fault(table.name, "%s", error.c_str());
    // Printed after the commit, so the line appears only for a file that is in place; unless
    // `written` is WrittenLine::reported, it takes --verbose.
    if (written == WrittenLine::reported || parsed.has("--verbose"))
        std::fprintf(report, "Wrote %s%s\n", printable(arguments.output).c_str(), summary.c_str());
    return 0;
}
