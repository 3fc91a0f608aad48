// Folder frames/: the commands that draw the viewer's own frames (render,
// thumbnail, turntable, bench).
//
// What glint render, thumbnail, turntable and bench share: the object opened exactly as
// the viewer opens it, and frames presented the way the viewer presents them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/glint/cli/cli.h"

struct OutputFile;

// Starts the display from env_path, or when it is null from env.map in the
// working folder, else the installed one (an unreadable env.map ends the
// process with the viewer's message and status 1, as the viewer does), then opens
// object_path in text mode and reads and prepares it with the viewer's own
// steps, so the view is the initial view of File / Open. Returns 0, or 1
// after printing "glint COMMAND: FILE[:LINE]: message" on a fault.
// `progress` receives the reader's "Reading ..." lines.
int open_viewer_object(const char* command, const char* object_path, const char* env_path, FILE* progress);

// The second half of the viewer's draw_frame: the finished frame presented
// into the offscreen window's RGB image, which also clears the frame buffer.
void present_to_offscreen();

// The display palette as 256 RGB triples, for indexed images.
void display_palette_rgb(uint8_t palette_rgb[768]);

// The arguments every frame command reads alike: OBJECT.plg, --env FILE,
// the output (for the commands that write one) and --wireframe. A null env
// stands for the default env.map.
struct FrameArguments {
    const char* object = nullptr;
    const char* output = nullptr;
    const char* env = nullptr;
    bool wireframe = false;
};

// The table entries the frame commands share (with output_option, cli.h).
OptionEntry env_option();
OptionEntry wireframe_option(const char* help);
// --yaw, --pitch and --distance: the view to draw from instead of the first
// view of File / Open.
OptionEntry yaw_option();
OptionEntry pitch_option();
OptionEntry distance_option();
// What the help says of them.
constexpr const char* VIEW_OPTIONS_NOTE =
    "Angles are brought into range as the viewer's controls do: one turn of 360\n"
    "is taken off (or added) and what still lies beyond -360..360 is reduced\n"
    "modulo 360, keeping its sign (so 400 is 40 and 900 is 180).\n";
// Sets the view from those options where given, the angles brought into
// range as the viewer's controls bring them.
void apply_view_options(const CommandTable& table, const ParsedCommand& parsed);

// Takes the shared arguments from what parse_command_line found: one
// OBJECT.plg, then (when takes_output) an output as "OBJECT.plg OUTPUT" or
// "-o OUTPUT". Returns -1 to go on, else 2 after the usage error.
int take_frame_arguments(const CommandTable& table, const ParsedCommand& parsed, bool takes_output,
                         FrameArguments* arguments);

// The start of every command that draws the object into a file: the report
// stream for the output (standard error when the file goes to standard
// output), the object opened as open_viewer_object opens it, then the output
// opened for writing, refused when it is the object or the env.map in use so
// that writing can never destroy what was read. Returns 0 with *report set,
// else the status after the message.
int open_object_and_output(const char* command, const FrameArguments& arguments, OutputFile* out, FILE** report);

// What a frame command does between opening and committing: draws from
// the view open_viewer_object left (wireframe already set) and writes into
// `out`; on success *summary is what follows "Wrote OUTPUT" in the report,
// on failure *error the whole message.
using DrawIntoOutput = bool (*)(const ParsedCommand& parsed, OutputFile* out, std::string* summary, std::string* error);

// The one shape of render, turntable and thumbnail: the command line read
// by the table, the object and the output opened, `draw`, the output put
// in place, "Wrote OUTPUT..." reported (only with --verbose when `written`
// is on_verbose: the thumbnailer's log keeps everything a thumbnailer
// prints). An output not named is the default of the table's output option
// (render's out.png); without one the command ends with the usage error
// `missing_output`. `format` is the picture format written ("PNG"), so an
// output named for another one is refused (output_name_fits_format).
enum class WrittenLine { reported, on_verbose };
int run_frame_command(const CommandTable& table, int argc, char** argv, const char* format, const char* missing_output,
                      DrawIntoOutput draw, WrittenLine written = WrittenLine::reported);
