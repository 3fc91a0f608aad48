/*
 * Sets up the viewer's global state for a command that draws one object without a window, and
 * parses the arguments such commands share. A command feeds its arguments to take_frame_argument,
 * checks the result with require_object, then calls open_object_and_output, which loads the
 * environment map and the object before it opens the output. After that the view and the palette
 * are ready to be used, and present_to_offscreen finishes a frame. The parsing helpers return -1
 * to go on, while the opening ones return 0 on success.
 */
#include "tools/glint/render_session.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "display/display_surface.h"
#include "loading/object_loading.h"
#include "model/plg_reader.h"
#include "platform/installed/data_folder.h"
#include "platform/offscreen/offscreen.h"
#include "platform/platform.h"
#include "tools/glint/cli.h"
#include "tools/glint/input_file.h"
#include "tools/glint/output_file.h"
#include "view/view_state.h"

// Returns 0 once the object is in the viewer's globals, else the status from fault.
int open_viewer_object(const char* command, const char* object_path, const char* env_path, FILE* progress) {
    // Kept in a local because env_path may point into it until the function ends.
    const std::string default_env = env_path == nullptr ? default_env_map_path() : std::string();
    if (env_path == nullptr) env_path = default_env.c_str();
    // The viewer reads env.map at start-up, before any object is chosen, so
    // a bad env.map wins over a bad object here too. Its messages do not
    // name the file, so a file that cannot be opened at all is named first;
    // the display start-up then ends the process with the viewer's message.
    std::string why;
    // The hint in brackets is added only when the default lookup came back as plain env.map.
    if (!input_opens(env_path, &why))
        fault(command, "%s%s", why.c_str(),
              default_env != "env.map" ? "" : " (and no installed env.map either; name one with --env FILE)");
    start_display_from(env_path);

    // What open_object_file does, with glint's reasons in the message.
    FILE* stream = open_input(object_path, "rt", &why);
    if (stream == nullptr) return fault(command, "%s", why.c_str());
    // The progress stream is a global, so it is put back straight after the read, before the
    // result is tested, and both outcomes restore it.
    FILE* const saved_progress = g_plg_progress_stream;
    g_plg_progress_stream = progress != nullptr ? printable_stream(progress) : nullptr;
    const int result = read_and_prepare_object(stream);
    g_plg_progress_stream = saved_progress;
    if (result != 0) {
        // The reader leaves the stream open on a fault.
        std::fclose(stream);
        // A result code without a message of its own falls back to "unreadable object".
        const char* message = plg_result_message(result);
        return fault(command, "%s:%lld: %s", object_path, static_cast<long long>(g_plg_report.line),
                     message != nullptr ? message : "unreadable object");
    }
    // Reached only when the read succeeded.
    g_view.object_loaded = 1;
    return 0;
}

void present_to_offscreen() {
    WindowHandle window = offscreen_window();
    DrawingTarget* target = platform_acquire_drawing_target(window);
    present_frame(target);
    platform_release_drawing_target(window, target);
}

// Entry i fills bytes 3i to 3i + 2, so entry 2 lands in bytes 6, 7 and 8.
void display_palette_rgb(uint8_t palette_rgb[768]) {
    for (int32_t i = 0; i < 256; ++i) {
        palette_rgb[3 * i] = g_display_palette.entries[i].red;
        palette_rgb[3 * i + 1] = g_display_palette.entries[i].green;
        palette_rgb[3 * i + 2] = g_display_palette.entries[i].blue;
    }
}

int take_frame_argument(const char* command, int argc, char** argv, int* i, bool output_allowed,
                        FrameArguments* arguments) {
    const char* argument = argv[*i];
    const char* value = *i + 1 < argc ? argv[*i + 1] : nullptr;
    // When output is not allowed, -o falls through to the unknown option error.
    const bool is_output = output_allowed && std::strcmp(argument, "-o") == 0;
    if (std::strcmp(argument, "--wireframe") == 0) {
        arguments->wireframe = true;
    } else if (is_output || std::strcmp(argument, "--env") == 0) {
        // Only a missing or empty value is refused; one that starts with a dash is taken as a file
        // name.
        if (value == nullptr || *value == '\0') return usage_error(command, "%s needs a file name", argument);
        (is_output ? arguments->output : arguments->env) = value;
        // Moves the caller's index on to the value.
        ++*i;
    } else if (argument[0] == '-' && argument[1] != '\0') {
        // A lone "-" is not an option and goes on to be taken as the object.
        return usage_error(command, "unknown option '%s'", argument);
    } else if (arguments->object == nullptr) {
        arguments->object = argument;
    } else {
        return usage_error(command, "one OBJECT.plg at a time ('%s' and '%s')", arguments->object, argument);
    }
    return -1;
}

int require_object(const char* command, const FrameArguments& arguments) {
    if (arguments.object == nullptr) return usage_error(command, "which OBJECT.plg?");
    return -1;
}

int open_object_and_output(const char* command, const FrameArguments& arguments, OutputFile* out, FILE** report) {
    *report = report_stream_for(arguments.output);
    // The report stream is chosen first because loading already writes its progress there.
    const int opened = open_viewer_object(command, arguments.object, arguments.env, *report);
    if (opened != 0) return opened;
    std::string error;
    // Resolved again because open_viewer_object keeps its default path to itself.
    const std::string env = arguments.env != nullptr ? arguments.env : default_env_map_path();
    if (!open_output(out, arguments.output, {arguments.object, env.c_str()}, &error))
        return fault(command, "%s", error.c_str());
    return 0;
}
