// glint shape: primitive objects written as PLG files the viewer reads.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "loading/object_loading.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/cli/printable.h"
#include "tools/glint/files/output_file.h"
#include "tools/glint/objects/facing_bound.h"
#include "tools/glint/objects/first_view.h"
#include "tools/glint/objects/loaded_facing.h"
#include "tools/glint/objects/shape_generators.h"

namespace {

constexpr const char* COMMAND = "shape";
constexpr int32_t DEFAULT_EXTENT = 850;
constexpr int32_t MINIMUM_EXTENT = 10;
constexpr int32_t MAXIMUM_EXTENT = LARGEST_EXACT_EXTENT;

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

// The shape in integer PLG coordinates. An object of its own is placed so
// that the viewer's first view shows it whole; one moved with --at is a
// part of a file the user puts together, where it must stay where it was
// put.
PlgObject written_object(const ShapeMesh& mesh, const std::string& name, int32_t extent,
                         const std::array<int32_t, 3>& offset, bool placed) {
    PlgObject object = to_plg_object(mesh, name, extent, offset);
    if (placed) {
        const int32_t shift = first_view_shift(object.file_points);
        for (FilePoint& point : object.file_points) point[0] += shift;
    }
    return object;
}

// How many triangles of the object, read as the viewer reads the file
// (its reader, centring and initial view), can have their facing value
// wrap; -1 when the reader refuses the text.
int64_t facing_risks_as_read(const std::string& text) {
    FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (stream == nullptr) return -1;
    const bool progress = g_plg_progress_lines;
    g_plg_progress_lines = false;
    const int result = read_and_prepare_object(stream);
    g_plg_progress_lines = progress;
    // The reader closes the stream it read to the end; a refused one is left open.
    if (result != 0) {
        std::fclose(stream);
        return -1;
    }
    int64_t risks = 0;
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        long double reach;
        if (loaded_triangle_may_wrap(t, &reach)) ++risks;
    }
    return risks;
}

// The largest extent up to `highest` at which the viewer draws every face
// of the shape from the right side (MINIMUM_EXTENT when even that one is
// not: a shape that small has no triangle large enough to wrap). Rounding
// makes the reach step a little up and down as the extent grows, so this
// finds an edge between a safe extent and an unsafe one above it, each
// tried in full.
int32_t largest_safe_extent(const ShapeMesh& mesh, const std::string& name, int32_t highest,
                            const std::array<int32_t, 3>& offset, bool placed) {
    int32_t safe = MINIMUM_EXTENT, unsafe = highest + 1;
    while (unsafe - safe > 1) {
        const int32_t trial = safe + (unsafe - safe) / 2;
        if (facing_risks_as_read(format_plg(written_object(mesh, name, trial, offset, placed))) == 0) {
            safe = trial;
        } else {
            unsafe = trial;
        }
    }
    return safe;
}

}  // namespace

const CommandTable& shape_table() {
    static const CommandTable table{
        .name = COMMAND,
        .forms = {"KIND OBJECT.plg", "KIND -o OBJECT.plg"},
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
                number_option("--extent", "N",
                              "the largest coordinate magnitude about the object's centre; the default is lowered, and "
                              "a larger N is warned "
                              "about, where the viewer's facing test could overflow",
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
    const std::string object_name = name != nullptr ? name : kind->name;
    // The viewer's 32-bit facing value wraps for triangles too large for
    // their distance, and their faces go missing at some view. As convert
    // does, the default extent is lowered to the largest safe one; a chosen
    // extent is kept, with a warning naming the safe one.
    const bool placed = !parsed.has("--at");
    PlgObject object = written_object(mesh, object_name, extent, offset, placed);
    std::string text = format_plg(object);
    int32_t written_extent = extent;
    bool lowered = false;
    if (const int64_t risks = facing_risks_as_read(text); risks > 0) {
        const int32_t safe = largest_safe_extent(mesh, object_name, extent - 1, offset, placed);
        if (!parsed.has("--extent")) {
            written_extent = safe;
            lowered = true;
            object = written_object(mesh, object_name, safe, offset, placed);
            text = format_plg(object);
        } else {
            facing_bound::warn_of_overflow(COMMAND, risks, safe);
        }
    }
    std::string error;
    if (!write_output_file(output, {}, text.data(), text.size(), &error)) return fault(COMMAND, "%s", error.c_str());
    std::fprintf(report_stream_for(output), "Wrote %s: %s with %zu vertices and %d triangles%s%s, first view from %d\n",
                 printable(output).c_str(), printable(object.name).c_str(), object.file_points.size(),
                 mesh.triangle_count(), lowered ? (", extent " + std::to_string(written_extent)).c_str() : "",
                 lowered ? facing_bound::lowered_extent_note(DEFAULT_EXTENT).c_str() : "",
                 first_view_distance(object.file_points));
    return 0;
}
