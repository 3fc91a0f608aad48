// glint envmap: make, take apart and inspect env.map files.
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "display/environment_map.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/cli/printable.h"
#include "tools/glint/cli/progress_line.h"
#include "tools/glint/envmap/envmap_pack.h"
#include "tools/glint/envmap/envmap_panorama.h"
#include "tools/glint/envmap/envmap_scene.h"
#include "tools/glint/files/image_io.h"
#include "tools/glint/files/input_file.h"
#include "tools/glint/files/output_file.h"

namespace {

// Each run function asks its table for the command name and the allowed options, while the tables
// stand further down beside SUBCOMMANDS, which names both. Declaring the tables here breaks that
// circle.
const CommandTable& envmap_pack_table();
const CommandTable& envmap_unpack_table();
const CommandTable& envmap_info_table();
const CommandTable& envmap_scene_table();

// The arguments of the subcommands: at most one input file, the output,
// and the options a subcommand's table allows.
struct Arguments {
    // The input pointer leads into line.operands, so an Arguments object has to stay where
    // parse_arguments filled it: a copy's input would still point into the original's strings. The
    // run functions therefore keep it as a local for their whole run.
    const char* input = nullptr;
    const char* output = nullptr;
    bool dither = false;
    bool half_turn = false;
    const char* panorama = nullptr;
    bool auto_panorama = false;
    bool progress_lines = false;
    // Stays 0 for a table without --size; run_scene is the one that reads it.
    int32_t size = 0;
    // What the names above point into.
    ParsedCommand line;
};

// Reads the command line of a subcommand that takes `inputs` input files
// (0 or 1) and, when `writes`, an output as "INPUT OUTPUT" or "-o OUTPUT".
// Returns -1 to go on, else the status (0 after help).
int parse_arguments(const CommandTable& table, int argc, char** argv, size_t inputs, bool writes, Arguments* parsed) {
    // Parsing goes straight into parsed->line, not into a local, because the pointers stored below
    // must outlive this call. Any status from 0 up, help included, ends the subcommand; the same
    // convention holds for the return value here, so callers test for status >= 0.
    const char* command = table.name;
    ParsedCommand& line = parsed->line;
    if (const int status = parse_command_line(table, argc, argv, &line); status >= 0) return status;
    parsed->dither = line.has("--dither");
    parsed->half_turn = line.has("--half-turn");
    parsed->panorama = line.value("--panorama");
    parsed->auto_panorama = line.has("--auto-panorama");
    parsed->progress_lines = line.has("--progress");
    if (parsed->auto_panorama && (parsed->panorama != nullptr || parsed->half_turn))
        return usage_error(command, "--auto-panorama decides the mapping itself: not with --panorama or --half-turn");
    // The number is looked up through the table, so it is requested just for a table that defines
    // the option.
    if (find_option(table, "--size") != nullptr) parsed->size = line.number(table, "--size");
    if (parsed->panorama != nullptr) {
        // The panorama is the input; an operand beside it and -o is a
        // picture too many.
        if (!line.operands.empty() && line.value("--output") != nullptr)
            return usage_error(command, "either IMAGE or --panorama PICTURE, not both ('%s' and '%s')",
                               line.operands[0].c_str(), parsed->panorama);
        // The panorama mapping already turns the texture for the viewer.
        if (parsed->half_turn) return usage_error(command, "--half-turn does not apply to --panorama");
        // With the picture given by the option, the operands hold no input. For "--panorama p.jpg
        // env.map" the operands are just "env.map", and with inputs at 0 that first operand is the
        // output. parsed->input stays null, which is why run_pack chooses between panorama and
        // input.
        inputs = 0;
    }
    if (line.operands.size() < inputs) return usage_error(command, "no input file given");
    if (inputs > 0) parsed->input = line.operands[0].c_str();
    if (!writes) {
        // Operands are numbered from 0, so operands[inputs] is the first one too many: with one
        // input and "a.map b.map" the message names b.map.
        if (line.operands.size() > inputs)
            return usage_error(command, "unexpected argument '%s'", line.operands[inputs].c_str());
        return -1;
    }
    // An output that was not given at all is no error here. The run functions test for null
    // afterwards, so that each can word the message with its own forms.
    if (const int status = take_output(table, line, inputs, &parsed->output); status >= 0) return status;
    return -1;
}

// The message without its line feed, for "FILE: message" lines.
std::string one_line(const char* message) {
    // Removes as many line feeds as end the text and leaves those inside it alone. The empty test
    // comes first because back() on an empty string is undefined, which a message of nothing but
    // line feeds would reach.
    std::string text(message);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The first `count` bytes of the stream, from its start.
bool read_prefix(FILE* stream, size_t count, std::vector<uint8_t>* bytes) {
    // The seek is needed because the stream has usually been read already and stands further on. A
    // file shorter than count gives false, and the vector then has its full size with only the
    // front filled, so its contents count only after true. A count of 0 succeeds with an empty
    // vector.
    bytes->resize(count);
    return std::fseek(stream, 0, SEEK_SET) == 0 && std::fread(bytes->data(), 1, count, stream) == count;
}

// Packing is a few library calls that report nothing while they run, so a
// thread says what is going on once a second has passed, on a terminal.
class PackProgress {
public:
    // The thread starts in the constructor's body, when the mutex, the condition variable and the
    // flags already exist; started from the initialiser list, it could depend on the order of the
    // members. Without a terminal no thread is made, and the destructor has nothing to join or
    // erase.
    PackProgress(const char* input, bool shown) : input_(input), terminal_(shown && isatty(STDERR_FILENO) != 0) {
        if (terminal_) thread_ = std::thread([this] { run(); });
    }
    ~PackProgress() {
        {
            // The flag changes under the mutex so that the thread cannot test it, miss the
            // notification and then sleep out the second. The inner block releases the lock before
            // the join: the thread needs the mutex to come back from its wait, so joining with it
            // held would hang both.
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        woken_.notify_all();
        if (thread_.joinable()) thread_.join();
        // After the join no other thread touches shown_, so it is read without the lock. The
        // progress text ended without a line feed; returning to column one and erasing the line
        // leaves the next message a clean start.
        if (shown_) std::fputs("\r\033[K", stderr);
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        // True means that the work ended within the second, and nothing is printed. The predicate
        // covers spurious wake-ups as well as a destructor that set done_ before this thread began
        // to wait.
        if (woken_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) return;
        // Printed with the mutex held: a destructor that arrives now waits for the whole line and
        // for shown_, so the line is erased and never appears after the final message.
        std::fprintf(stderr, "glint envmap pack: scaling, quantising and compressing %s...", printable(input_).c_str());
        std::fflush(stderr);
        shown_ = true;
    }

    // Borrowed, not copied: the text has to outlive the object, since the thread reads it up to a
    // second later.
    const char* input_;
    bool terminal_;
    bool done_ = false;
    bool shown_ = false;
    std::mutex mutex_;
    std::condition_variable woken_;
    // Destroying a std::thread that is still joinable ends the program, hence the join in the
    // destructor on every path.
    std::thread thread_;
};

// A half turn is the pixel order reversed, each pixel's triple kept.
void turn_half(RgbPicture* picture) {
    // Pixel (x, y) has index y * width + x, and its mirror index pixels - 1 - i is pixel (width -
    // 1 - x, height - 1 - y). In a 2 x 2 picture 0 swaps with 3 and 1 with 2, then i = 2 passes j
    // = 1 and the loop ends. With an odd number of pixels the middle one stays.
    const size_t pixels = static_cast<size_t>(picture->width) * picture->height;
    uint8_t* rgb = picture->rgb.data();
    for (size_t i = 0, j = pixels - 1; i < j; ++i, --j)
        for (int c = 0; c < 3; ++c) std::swap(rgb[3 * i + c], rgb[3 * j + c]);
}

// Everything from the picture to the bytes of the env.map; false with the
// message naming the file.
bool make_env_map(const Arguments& arguments, const char* input, std::vector<uint8_t>* file, std::string* error,
                  ProgressLine* progress) {
    RgbPicture picture;
    progress_update(progress, "reading the picture", -1);
    if (!read_picture(input, &picture, error)) return false;
    const bool equirectangular = is_equirectangular(picture.width, picture.height);
    // --panorama maps whatever shape it is given, as far as panorama_to_texture accepts it;
    // --auto-panorama decides by the shape. A 2:1 picture under --auto-panorama is thus mapped
    // without the hint below, and one of another shape is packed as it is.
    const bool as_panorama = arguments.panorama != nullptr || (arguments.auto_panorama && equirectangular);
    // A 2:1 picture packed as a mirror ball is squashed into the circle;
    // it is most likely a panorama that wanted --panorama. The map is
    // still made as asked.
    if (!as_panorama && equirectangular) {
        std::fprintf(stderr,
                     "glint envmap pack: %s is %d x %d, the shape of an equirectangular panorama; "
                     "'--panorama %s' maps it as one\n",
                     input, static_cast<int>(picture.width), static_cast<int>(picture.height), input);
    }
    if (as_panorama) {
        progress_update(progress, "mapping the panorama onto a mirror ball", -1);
        RgbPicture texture;
        // The reason comes back without the file, so the name is put in front here, as it is for
        // pack_picture below. A message from read_picture is passed on unchanged.
        if (!panorama_to_texture(picture, &texture, error)) {
            *error = std::string(input) + ": " + *error;
            return false;
        }
        // From here on both routes share the same variable, so packing does not need to know which
        // one was taken.
        picture = std::move(texture);
    }
    // Never a second turn on top of the panorama mapping: parse_arguments refuses --half-turn
    // together with either panorama option.
    if (arguments.half_turn) turn_half(&picture);
    progress_update(progress, "scaling, quantising and compressing", -1);
    if (!pack_picture(picture, arguments.dither, file, error)) {
        *error = std::string(input) + ": " + *error;
        return false;
    }
    return true;
}

// Cheap refusals come first: the arguments, then the output's name against the input, and only
// then the reading and packing. The file is built completely in memory, so a picture that cannot
// be packed leaves the output untouched.
int run_pack(int argc, char** argv) {
    const char* command = envmap_pack_table().name;
    Arguments arguments;
    if (const int status = parse_arguments(envmap_pack_table(), argc, argv, 1, true, &arguments); status >= 0)
        return status;
    if (arguments.output == nullptr) return usage_error(command, "no output file given (IMAGE env.map or -o env.map)");
    const char* input = arguments.panorama != nullptr ? arguments.panorama : arguments.input;
    std::string error;
    if (!output_differs_from_inputs(arguments.output, {input}, &error)) return fault(command, "%s", error.c_str());
    std::vector<uint8_t> file;
    // Declared outside the block because the result is reported only after PackProgress is gone.
    // Its destructor erases the progress line, so neither the error nor the "Wrote" line is
    // appended to it.
    bool made = false;
    ProgressLine lines;
    lines.command = command;
    // The two kinds of progress exclude each other: --progress turns these lines on and, by the
    // negated flag below, PackProgress off.
    lines.lines = arguments.progress_lines;
    lines.enabled = arguments.progress_lines;
    {
        // On a terminal one line says what is going on; --progress says
        // every stage instead.
        PackProgress progress(input, !arguments.progress_lines);
        made = make_env_map(arguments, input, &file, &error, &lines);
    }
    if (made) progress_update(&lines, "writing", -1);
    if (!made) return fault(command, "%s", error.c_str());
    if (!write_output_file(arguments.output, {input}, file.data(), file.size(), &error))
        return fault(command, "%s", error.c_str());
    std::fprintf(report_stream_for(arguments.output), "Wrote %s: %zu bytes (from %s)\n",
                 printable(arguments.output).c_str(), file.size(), printable(input).c_str());
    return 0;
}

// The name of the output is checked before env.map is loaded, so a wrong ending is a usage error
// even when the map is bad too.
int run_unpack(int argc, char** argv) {
    const char* command = envmap_unpack_table().name;
    Arguments arguments;
    if (const int status = parse_arguments(envmap_unpack_table(), argc, argv, 1, true, &arguments); status >= 0)
        return status;
    if (arguments.output == nullptr)
        return usage_error(command, "no output file given (env.map texture.png or -o texture.png)");
    if (std::string why; !output_name_fits_format(arguments.output, "PNG", &why))
        return usage_error(command, "%s", why.c_str());
    // The viewer's messages do not name the file, so one that cannot be
    // opened at all is named first; then the viewer's own loader ends glint
    // as it ends the viewer.
    std::string why;
    if (!input_opens(arguments.input, &why)) fault(command, "%s", why.c_str());
    // Fills the global g_environment_map, whose texture and palette are written below. There is no
    // result to test, because a map it refuses does not come back here.
    load_environment_map_from(arguments.input);
    OutputFile out;
    std::string error;
    // The order carries the guarantee: || stops at the first failure, so the output is committed
    // only after the whole PNG was written. All three steps share the one error string, which
    // holds the reason of the step that failed.
    if (!open_output(&out, arguments.output, {arguments.input}, &error) ||
        !write_indexed_png(&out, g_environment_map.texture, 256, 256, g_environment_map.palette, 256, &error) ||
        !commit_output(&out, &error))
        return fault(command, "%s", error.c_str());
    std::fprintf(report_stream(out), "Wrote %s: the 256 x 256 texture of %s with its palette\n",
                 printable(arguments.output).c_str(), printable(arguments.input).c_str());
    return 0;
}

// For a stored block gives equals -length; for a compressed one it is what the expansion produced.
struct BlockReport {
    int64_t length;  // as stored: negative for stored blocks
    uint32_t gives;
};

// Walks a chain that the viewer's reader has accepted, for the listing.
std::vector<BlockReport> list_blocks(const std::vector<uint8_t>& bytes, size_t* chain_end) {
    // Only the number of expanded bytes is wanted; the contents are overwritten by the next
    // compressed block. Being static, the buffer takes no stack.
    static uint8_t expanded[ENV_BLOCK_CAPACITY];
    std::vector<BlockReport> blocks;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        // The length is stored with its lowest byte first. Each byte is widened before its shift,
        // since a top byte of 0x80 or more would otherwise be shifted into the sign bit of an int.
        const uint32_t raw = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                             static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
        // Through int32_t the top bit becomes the sign: bytes FC FF FF FF give 0xFFFFFFFC and so
        // -4, a stored block of 4 bytes. The wider type then lets even the smallest 32-bit value
        // be negated without overflow.
        const int64_t length = static_cast<int32_t>(raw);
        at += 4;
        // The position has already moved past the zero, so *chain_end counts the closing length
        // word as part of the chain.
        if (length == 0) break;
        const size_t size = static_cast<size_t>(length < 0 ? -length : length);
        // Compared with the bytes that remain, not as at + size, so the sum cannot wrap. The loop
        // condition keeps at within the vector, so the subtraction cannot go below zero.
        if (size > bytes.size() - at) break;
        uint32_t gives = static_cast<uint32_t>(size);
        if (length > 0) expand_block_checked(bytes.data() + at, size, expanded, sizeof expanded, &gives);
        blocks.push_back({length, gives});
        at += size;
    }
    *chain_end = at;
    return blocks;
}

// The viewer's reader judges the file first; only a chain it accepts is read a second time and
// listed. The stream is closed on each way out, before anything is printed.
int run_info(int argc, char** argv) {
    const char* command = envmap_info_table().name;
    Arguments arguments;
    if (const int status = parse_arguments(envmap_info_table(), argc, argv, 1, false, &arguments); status >= 0)
        return status;
    const char* path = arguments.input;
    std::string error;
    FILE* stream = open_input(path, &error);
    if (stream == nullptr) return fault(command, "%s", error.c_str());
    const int verdict = read_environment_map_stream(stream);
    if (verdict != ENV_OK) {
        std::fclose(stream);
        return fault(command, "%s: %s", path, one_line(environment_map_fault_message(verdict)).c_str());
    }
    // The reader stopped right after the chain, and a chain its rules
    // accept is at most a few hundred kilobytes; whatever follows is only
    // counted, never read.
    const long chain_length = std::ftell(stream);
    struct stat status;
    std::vector<uint8_t> bytes;
    // fstat asks about the stream that is already open, so the size belongs to the file that was
    // read even if the path names another one by now. status is filled only when this succeeds,
    // hence the return before st_size is used.
    const bool read = chain_length >= 0 && fstat(fileno(stream), &status) == 0 &&
                      read_prefix(stream, static_cast<size_t>(chain_length), &bytes);
    std::fclose(stream);
    if (!read) return fault(command, "%s: cannot read: %s", path, std::strerror(errno));
    const uint64_t file_size = static_cast<uint64_t>(status.st_size);
    size_t chain_end = 0;
    const std::vector<BlockReport> blocks = list_blocks(bytes, &chain_end);
    // Sums what the blocks give, in 64 bits; it may come out below or above the size the map uses.
    uint64_t image = 0;
    std::printf("%s: %zu %s\n", printable(path).c_str(), blocks.size(), plural(blocks.size(), "block", "blocks"));
    for (size_t i = 0; i < blocks.size(); ++i) {
        const BlockReport& block = blocks[i];
        const bool stored = block.length < 0;
        std::printf("  block %zu: %-10s %6lld bytes -> %6u bytes\n", i + 1, stored ? "stored" : "compressed",
                    static_cast<long long>(stored ? -block.length : block.length), block.gives);
        image += block.gives;
    }
    std::printf("image: %llu bytes (the map uses %zu; missing bytes read as 0, extra ones are ignored)\n",
                static_cast<unsigned long long>(image), ENV_IMAGE_LAYOUT_SIZE);
    std::printf("file: %llu bytes", static_cast<unsigned long long>(file_size));
    // Both figures count from the start of the file: a chain that ends at 1008 in a file of 1020
    // bytes leaves 12 ignored.
    if (chain_end < file_size) {
        std::printf(" (%llu after the end of the chain, ignored)",
                    static_cast<unsigned long long>(file_size - chain_end));
    }
    std::printf("\n");
    // Guards the division. The divisor includes the length words: one compressed block of 1000
    // bytes makes a chain of 4 + 1000 + 4 = 1008 bytes, and if it gives 4032 the ratio is 4.00.
    if (chain_end > 0) {
        std::printf("compression ratio: %.2f : 1 (image bytes per file byte of the chain)\n",
                    static_cast<double>(image) / static_cast<double>(chain_end));
    }
    return 0;
}

// Takes no input, so the first operand is already the output. The picture is square: one size
// serves as width and height.
int run_scene(int argc, char** argv) {
    const char* command = envmap_scene_table().name;
    Arguments arguments;
    if (const int status = parse_arguments(envmap_scene_table(), argc, argv, 0, true, &arguments); status >= 0)
        return status;
    if (arguments.output == nullptr) return usage_error(command, "no output file given (-o picture.png)");
    if (std::string why; !output_name_fits_format(arguments.output, "PNG", &why))
        return usage_error(command, "%s", why.c_str());
    const int32_t size = arguments.size;
    const std::vector<uint8_t> rgb = make_studio_scene(size);
    std::string error;
    if (!write_rgb_png(arguments.output, rgb.data(), size, size, &error)) return fault(command, "%s", error.c_str());
    std::fprintf(report_stream_for(arguments.output), "Wrote %s (%d x %d)\n", printable(arguments.output).c_str(), size,
                 size);
    return 0;
}

const CommandTable& envmap_pack_table() {
    // Built at the first call and kept until the program ends, so references to it and the name
    // pointer taken by run_pack stay valid. The other tables work the same way.
    static const CommandTable table{
        .name = "envmap pack",
        .forms = {"IMAGE env.map", "--panorama PICTURE env.map", "--auto-panorama IMAGE env.map", "... -o env.map"},
        .description =
            "Reads a PNG or JPEG picture, scales it to 256 x 256 (area averaging when\n"
            "shrinking, linear blending when enlarging), quantises it to at most 236\n"
            "colours (the map colours the display shows) and writes it as a chain of\n"
            "compressed blocks, stored where compression does not pay.\n"
            "\n"
            "The viewer picks texel (u, v) for a surface whose outward normal points\n"
            "at the screen direction (127 - u, 127 - v): the texture is a mirror-ball\n"
            "picture (middle: what is behind the viewer; rim: what is behind the\n"
            "object) turned by half a turn. --half-turn turns a mirror-ball picture\n"
            "that is the right way up.\n"
            "\n"
            "--panorama reads an equirectangular panorama instead (twice as wide as\n"
            "high, a PNG or JPEG, as panoramic cameras and HDRI collections publish\n"
            "them) and computes the mirror-ball texture for it: the object then\n"
            "reflects the panorama as a mirror ball would, sky up, with the\n"
            "panorama's centre behind the viewer (so it fills the middle of the\n"
            "object and its seam falls into the outline), reversed as in a mirror.\n",
        .options =
            {
                output_option("the env.map to write, instead of env.map (one of the two is required)"),
                {.name = "--panorama",
                 .kind = ValueKind::file,
                 .value_name = "PICTURE",
                 .help = "an equirectangular panorama as the input"},
                {.name = "--dither", .help = "Floyd-Steinberg dithering", .default_text = "none"},
                {.name = "--half-turn",
                 .help = "turn the picture by 180 degrees first (not with --panorama, which turns it for the "
                         "viewer itself)"},
                {.name = "--auto-panorama",
                 .help = "pack IMAGE as with --panorama when it is twice as wide as high, else as it is (what the "
                         "viewer's File / Open Environment... does with a picture)"},
                progress_option(),
            },
    };
    return table;
}

const CommandTable& envmap_unpack_table() {
    static const CommandTable table{
        .name = "envmap unpack",
        .forms = {"env.map texture.png", "env.map -o texture.png"},
        .description =
            "Reads env.map exactly as the viewer does (refusing what it refuses, with\n"
            "the same message and exit status 1) and writes the 256 x 256 texture as an\n"
            "8-bit indexed PNG: the texel values as stored in the file, with all 256\n"
            "palette entries in the map's own numbering.\n",
        .options = {output_option("the PNG to write, instead of texture.png (one of the two is required)")},
    };
    return table;
}

// Without an output form or option, to match run_info, which parses with writes false and prints
// its listing to stdout.
const CommandTable& envmap_info_table() {
    static const CommandTable table{
        .name = "envmap info",
        .forms = {"env.map"},
        .description =
            "Checks env.map as the viewer reads it and lists its blocks: kind, bytes in\n"
            "the file, bytes they give, and the compression ratio of the whole.\n",
    };
    return table;
}

const CommandTable& envmap_scene_table() {
    static const CommandTable table{
        .name = "envmap scene",
        .forms = {"picture.png", "-o picture.png"},
        .description =
            "Draws the procedural studio behind the default env.map (sky, bright\n"
            "horizon, softbox highlights, a tiled floor) as a mirror-ball picture for\n"
            "'glint envmap pack'.\n",
        .options =
            {
                output_option("the PNG to write, instead of picture.png (one of the two is required)"),
                number_option("--size", "N", "picture width and height", 256, 4096, 1024),
            },
    };
    return table;
}

// Holds pointers to the table functions, not the tables, so the array needs none of them built. A
// new subcommand needs its entry here to be reached and to appear in the help of envmap.
const GlintCommand SUBCOMMANDS[] = {
    {run_pack, "a PNG or JPEG picture, or a panorama, into an env.map", envmap_pack_table},
    {run_unpack, "the texture as an indexed PNG", envmap_unpack_table},
    {run_info, "blocks, sizes and compression ratio", envmap_info_table},
    {run_scene, "the procedural studio of the default env.map", envmap_scene_table},
};

}  // namespace

// The span only refers to the array, which lives as long as the program.
std::span<const GlintCommand> envmap_subcommands() { return SUBCOMMANDS; }

// The list of subcommands is generated from SUBCOMMANDS at the first call, so the help text
// follows the array without being edited.
const CommandTable& envmap_table() {
    static const CommandTable table{
        .name = "envmap",
        .forms = {"SUBCOMMAND [ARGUMENTS]"},
        .description = "Make, take apart and inspect the environment maps the viewer reflects.\nSubcommands:\n" +
                       command_list(SUBCOMMANDS) +
                       "\n"
                       "Each writes its output where named last or after -o (the same). 'glint envmap\n"
                       "SUBCOMMAND --help' describes each.\n",
    };
    return table;
}
