// glint shape: primitive objects written as PLG files the viewer reads.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/mesh.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/files/output_file.h"
#include "tools/glint/objects/first_view.h"
#include "tools/glint/objects/shape_generators.h"

namespace {

constexpr const char* COMMAND = "shape";
constexpr int32_t DEFAULT_EXTENT = 850;
constexpr int32_t MINIMUM_EXTENT = 10;
// The initial distance is 1.5 times the extent; the viewer's 32-bit
// arithmetic holds while coordinates and distance stay below 8192.
constexpr int32_t MAXIMUM_EXTENT = 5461;

bool parse_offset(const char* text, std::array<int32_t, 3>* offset) {
    std::string parts[3];
    int part = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == ',') {
            if (++part > 2) return false;
        } else {
            parts[part] += *c;
        }
    }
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

std::string kinds_described() {
    std::string text;
    for (const ShapeKind& kind : shape_kinds()) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-11s %s (default %d triangles)\n", kind.name, kind.summary,
                      kind.default_triangles);
        text += line;
    }
    return text + "  (sphere is taken for uv-sphere)\n";
}

std::vector<std::string> kind_words() {
    std::vector<std::string> words;
    for (const ShapeKind& kind : shape_kinds()) words.push_back(kind.name);
    words.push_back("sphere");
    return words;
}

}  // namespace

const CommandTable& shape_table() {
    static const CommandTable table{
        .name = COMMAND,
        .usage =
            "glint shape KIND OBJECT.plg [--triangles N] [--extent N] [--name NAME] [--at X,Y,Z]\n"
            "glint shape KIND -o OBJECT.plg [...]",
        .description =
            "Writes a primitive object as a PLG file with integer coordinates and\n"
            "outward-facing polygons, ready for the viewer: unless --at moves it, it is\n"
            "written moved along x so that the viewer's first view shows all of it. KIND\n"
            "is one of:\n" +
            kinds_described(),
        .options =
            {
                output_option("the PLG file to write, instead of OBJECT.plg (one of the two is required)"),
                {.name = "--triangles",
                 .kind = ValueKind::number,
                 .value_name = "N",
                 .help = "at most N triangles, as many as the kind's grid allows",
                 .low = 1,
                 .high = MAX_TRIANGLES,
                 .default_text = "the kind's own"},
                number_option("--extent", "N", "the largest coordinate magnitude about the object's centre",
                              MINIMUM_EXTENT, MAXIMUM_EXTENT, DEFAULT_EXTENT),
                {.name = "--name",
                 .kind = ValueKind::text,
                 .value_name = "NAME",
                 .help = "the object's name in the header",
                 .default_text = "KIND"},
                {.name = "--at",
                 .kind = ValueKind::text,
                 .value_name = "X,Y,Z",
                 .help = "moves the object by X,Y,Z in the file's axes (y is up in the viewer); objects "
                         "written this way can be joined into one file with cat"},
            },
        .first_operand_words = kind_words(),
    };
    return table;
}

int command_shape(int argc, char** argv) {
    const CommandTable& table = shape_table();
    ParsedCommand parsed;
    if (const int status = parse_command_line(table, argc, argv, &parsed); status >= 0) return status;
    if (parsed.operands.empty()) return usage_error(COMMAND, "which KIND of shape?");
    const char* kind_name = parsed.operands[0].c_str();
    const char* output = nullptr;
    if (const int status = take_output(table, parsed, 1, &output); status >= 0) return status;
    if (output == nullptr) return usage_error(COMMAND, "-o OBJECT.plg is required (or name it after KIND)");
    const int32_t triangles_given = parsed.has("--triangles") ? parsed.number(table, "--triangles") : -1;
    const int32_t extent = parsed.number(table, "--extent");
    const char* name = parsed.value("--name");
    if (name != nullptr && !valid_name(name))
        return usage_error(COMMAND, "--name wants one word of at most 99 bytes without blanks");
    std::array<int32_t, 3> offset{0, 0, 0};
    if (const char* at = parsed.value("--at"); at != nullptr && !parse_offset(at, &offset))
        return usage_error(COMMAND, "--at wants X,Y,Z, three whole numbers from %d to %d, not '%s'", -MAXIMUM_EXTENT,
                           MAXIMUM_EXTENT, at);
    int32_t triangles = triangles_given;
    const ShapeKind* kind = find_shape_kind(kind_name);
    if (kind == nullptr) {
        std::string kinds;
        for (const ShapeKind& known : shape_kinds()) kinds += std::string(kinds.empty() ? "" : ", ") + known.name;
        return usage_error(COMMAND, "unknown KIND '%s'; the kinds are %s (sphere for uv-sphere)", kind_name,
                           kinds.c_str());
    }
    if (triangles < 0) triangles = kind->default_triangles;
    if (triangles < kind->minimum_triangles) {
        return usage_error(COMMAND, "a %s needs at least %d triangles", kind->name, kind->minimum_triangles);
    }

    ShapeMesh mesh;
    kind->build(triangles, &mesh);
    PlgObject object = to_plg_object(mesh, name != nullptr ? name : kind->name, extent, offset);
    // An object of its own is placed so that the viewer's first view shows
    // it whole; one moved with --at is a part of a file the user puts
    // together, where it must stay where it was put.
    if (!parsed.has("--at")) {
        const int32_t shift = first_view_shift(object.file_points);
        for (FilePoint& point : object.file_points) point[0] += shift;
    }
    std::string error;
    const std::string text = format_plg(object);
    if (!write_output_file(output, {}, text.data(), text.size(), &error)) return fault(COMMAND, "%s", error.c_str());
    std::fprintf(report_stream_for(output), "Wrote %s: %s with %zu vertices and %d triangles\n",
                 printable(output).c_str(), printable(object.name).c_str(), object.file_points.size(),
                 mesh.triangle_count());
    return 0;
}
