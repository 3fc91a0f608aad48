// What glint render, thumbnail, turntable and bench share: the object opened exactly as
// the viewer opens it, and frames presented the way the viewer presents them.
#pragma once

#include <cstdint>
#include <cstdio>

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
// -o FILE (for the commands that write one) and --wireframe. A null env
// stands for the default env.map.
struct FrameArguments {
    const char* object = nullptr;
    const char* output = nullptr;
    const char* env = nullptr;
    bool wireframe = false;
};

// Takes argv[*i] as one of the shared arguments, advancing *i past a value
// it reads; -o only when output_allowed. Anything else that looks like an
// option, a missing file name or a second object is a usage error. Returns
// -1 when the argument was taken, else the usage-error status (2).
int take_frame_argument(const char* command, int argc, char** argv, int* i, bool output_allowed,
                        FrameArguments* arguments);

// 2 with a usage error when no OBJECT.plg was named, else -1.
int require_object(const char* command, const FrameArguments& arguments);

// The start of every command that draws the object into a file: the report
// stream for the output (standard error when the file goes to standard
// output), the object opened as open_viewer_object opens it, then the output
// opened for writing, refused when it is the object or the env.map in use so
// that writing can never destroy what was read. Returns 0 with *report set,
// else the status after the message.
int open_object_and_output(const char* command, const FrameArguments& arguments, OutputFile* out, FILE** report);
