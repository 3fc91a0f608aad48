// glint shape: primitive objects written as PLG files the viewer reads.
#include <cstdio>
#include <cstring>
#include <string>

#include "model/mesh.h"
#include "tools/glint/cli.h"
#include "tools/glint/commands.h"
#include "tools/glint/output_file.h"
#include "tools/glint/shape_generators.h"

namespace {

// Turns a command line into one primitive object and writes it as PLG text. The arguments are read
// and checked first, then the KIND is looked up in the shared table of shapes, whose entry
// supplies the default and minimum triangle counts and the build function. The mesh that function
// fills becomes a PLG object, then a string, and only then is the output written, so a usage error
// leaves no file behind. No state is kept between the steps beyond the locals of the command
// function.
constexpr const char* COMMAND = "shape";
constexpr int32_t DEFAULT_EXTENT = 850;
constexpr int32_t MINIMUM_EXTENT = 10;
// The initial distance is 1.5 times the extent; the viewer's 32-bit
// arithmetic holds while coordinates and distance stay below 8192.
constexpr int32_t MAXIMUM_EXTENT = 5461;

void print_help() {
    std::printf(
        "Usage: glint shape KIND -o OBJECT.plg [--triangles N] [--extent N] [--name NAME] [--at X,Y,Z]\n"
        "\n"
        "Writes a primitive object as a PLG file with integer coordinates and\n"
        "outward-facing polygons, ready for the viewer. KIND is one of:\n");
    // The list comes from the same table the command searches, so a kind added there shows up here
    // without a change to the text.
    for (const ShapeKind& kind : shape_kinds()) {
        std::printf("  %-11s %s (default %d triangles)\n", kind.name, kind.summary, kind.default_triangles);
    }
    std::printf("  (sphere is taken for uv-sphere)\n");
    std::printf(
        "\n"
        "Options:\n"
        "  -o FILE          the PLG file to write (required)\n"
        "  --output FILE    the same as -o\n"
        "  --triangles N    at most N triangles, as many as the kind's grid allows\n"
        "                   (up to %d, the viewer's limit)\n"
        "  --extent N       the largest coordinate magnitude, %d to %d (default %d)\n"
        "  --name NAME      the object's name in the header (default: KIND)\n"
        "  --at X,Y,Z       moves the object by X,Y,Z in the file's axes (y is up in\n"
        "                   the viewer); objects written this way can be joined\n"
        "                   into one file with cat\n"
        "  -h, --help       this text\n",
        MAX_TRIANGLES, MINIMUM_EXTENT, MAXIMUM_EXTENT, DEFAULT_EXTENT);
}

// Splits the text at its commas into three strings, then parses each one as an axis. Axes are
// stored as they are parsed, so "10,20,9999" returns false with the first two already changed; the
// caller must give up on false, as the command does.
bool parse_offset(const char* text, std::array<int32_t, 3>* offset) {
    std::string parts[3];
    int part = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == ',') {
            // The test comes before the next character is stored: in "1,2,3,4" the third comma
            // makes part 3 and returns, so parts[3] is never touched.
            if (++part > 2) return false;
        } else {
            parts[part] += *c;
        }
    }
    // Too few commas end here: "1,2" leaves part at 1.
    if (part != 2) return false;
    for (int axis = 0; axis < 3; ++axis) {
        if (!parse_int32(parts[axis].c_str(), &(*offset)[axis])) return false;
        if ((*offset)[axis] < -MAXIMUM_EXTENT || (*offset)[axis] > MAXIMUM_EXTENT) return false;
    }
    return true;
}

// A name is one header token of the reader: no blanks, at most 99 bytes.
bool valid_name(const std::string& name) {
    if (name.empty() || name.size() > 99) return false;
    for (char c : name) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a') return false;
    }
    return true;
}

}  // namespace

int command_shape(int argc, char** argv) {
    const char* kind_name = nullptr;
    const char* output = nullptr;
    const char* name = nullptr;
    // -1 means not given. The option accepts nothing below 1, so no typed value can be mistaken
    // for it.
    int32_t triangles = -1;
    int32_t extent = DEFAULT_EXTENT;
    std::array<int32_t, 3> offset{0, 0, 0};

    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Help wins over whatever follows it, but a mistake earlier on the line is reported first.
        if (is_help_flag(argument)) {
            print_help();
            return 0;
        }
        // An option listed here also needs its own branch below, since the last branch treats
        // whatever is left as --at.
        const bool takes_value = std::strcmp(argument, "-o") == 0 || std::strcmp(argument, "--triangles") == 0 ||
                                 std::strcmp(argument, "--extent") == 0 || std::strcmp(argument, "--name") == 0 ||
                                 std::strcmp(argument, "--at") == 0;
        if (takes_value) {
            if (i + 1 >= argc) return usage_error(COMMAND, "%s needs a value", argument);
            // The value is taken whatever it starts with, so "--at -5,0,0" works. A repeated
            // option overwrites the earlier value, while a second KIND is refused.
            const char* value = argv[++i];
            if (std::strcmp(argument, "-o") == 0) {
                output = value;
            } else if (std::strcmp(argument, "--triangles") == 0) {
                if (!parse_int32(value, &triangles) || triangles < 1 || triangles > MAX_TRIANGLES) {
                    return usage_error(COMMAND, "--triangles wants a whole number from 1 to %d, not '%s'",
                                       MAX_TRIANGLES, value);
                }
            } else if (std::strcmp(argument, "--extent") == 0) {
                if (!parse_int32(value, &extent) || extent < MINIMUM_EXTENT || extent > MAXIMUM_EXTENT) {
                    return usage_error(COMMAND, "--extent wants a whole number from %d to %d, not '%s'", MINIMUM_EXTENT,
                                       MAXIMUM_EXTENT, value);
                }
            } else if (std::strcmp(argument, "--name") == 0) {
                if (!valid_name(value)) {
                    return usage_error(COMMAND, "--name wants one word of at most 99 bytes without blanks");
                }
                name = value;
            } else if (!parse_offset(value, &offset)) {
                return usage_error(COMMAND, "--at wants X,Y,Z, three whole numbers from %d to %d, not '%s'",
                                   -MAXIMUM_EXTENT, MAXIMUM_EXTENT, value);
            }
        } else if (argument[0] == '-' && argument[1] != '\0') {
            // A lone "-" is not an option and falls through to be taken as the KIND.
            return usage_error(COMMAND, "unknown option '%s'", argument);
        } else if (kind_name == nullptr) {
            kind_name = argument;
        } else {
            return usage_error(COMMAND, "more than one KIND ('%s' and '%s')", kind_name, argument);
        }
    }
    if (kind_name == nullptr) return usage_error(COMMAND, "which KIND of shape?");
    if (output == nullptr) return usage_error(COMMAND, "-o OBJECT.plg is required");
    const ShapeKind* kind = find_shape_kind(kind_name);
    if (kind == nullptr) {
        std::string kinds;
        for (const ShapeKind& known : shape_kinds()) kinds += std::string(kinds.empty() ? "" : ", ") + known.name;
        return usage_error(COMMAND, "unknown KIND '%s'; the kinds are %s (sphere for uv-sphere)", kind_name,
                           kinds.c_str());
    }
    // This has to wait until the KIND is known, because both the default and the minimum belong to
    // it.
    if (triangles < 0) triangles = kind->default_triangles;
    if (triangles < kind->minimum_triangles) {
        return usage_error(COMMAND, "a %s needs at least %d triangles", kind->name, kind->minimum_triangles);
    }

    ShapeMesh mesh;
    kind->build(triangles, &mesh);
    // Without --name the header gets the table's name for the kind, not the word that was typed.
    const PlgObject object = to_plg_object(mesh, name != nullptr ? name : kind->name, extent, offset);
    std::string error;
    const std::string text = format_plg(object);
    if (!write_output_file(output, {}, text.data(), text.size(), &error)) return fault(COMMAND, "%s", error.c_str());
    // The triangle count is taken from the finished mesh, since it can be lower than the number
    // asked for.
    std::fprintf(report_stream_for(output), "Wrote %s: %s with %zu vertices and %d triangles\n", output,
                 object.name.c_str(), object.file_points.size(), mesh.triangle_count());
    return 0;
}
