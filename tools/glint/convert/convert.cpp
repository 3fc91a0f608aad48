// glint convert: a model of a common format (OBJ, STL, PLY, OFF, glTF,
// 3DS, ... whatever assimp reads) into a PLG file the viewer shows well.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/mesh.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/convert/convert_fence.h"
#include "tools/glint/convert/convert_model.h"
#include "tools/glint/convert/convert_place.h"
#include "tools/glint/files/input_file.h"
#include "tools/glint/files/output_file.h"

namespace {

constexpr int32_t DEFAULT_EXTENT = 1000;
// The viewer starts at 3/2 of the extent, and its arithmetic is exact while
// coordinates and distance stay below 8192.
constexpr int32_t MAX_EXTENT = 5461;

struct ConvertArguments {
    const char* model = nullptr;
    const char* output = nullptr;
    int32_t extent = DEFAULT_EXTENT;
    bool extent_given = false;
    int32_t max_triangles = MAX_TRIANGLES;
    const char* name = nullptr;
    UpAxis up = UpAxis::plus_y;
    ImportLimits limits;
};

// 0 to go on, otherwise the exit status (help shown, or a usage error).
int parse_arguments(int argc, char** argv, ConvertArguments* arguments, ParsedCommand* parsed) {
    const CommandTable& table = convert_table();
    const char* command = table.name;
    if (const int status = parse_command_line(table, argc, argv, parsed); status >= 0) return status == 0 ? -1 : 2;
    if (parsed->operands.empty()) return usage_error(command, "no model given");
    arguments->model = parsed->operands[0].c_str();
    if (take_output(table, *parsed, 1, &arguments->output) >= 0) return 2;
    if (arguments->output == nullptr) return usage_error(command, "no output file given (-o OBJECT.plg)");
    arguments->extent_given = parsed->has("--extent");
    arguments->extent = parsed->number(table, "--extent");
    arguments->max_triangles = parsed->number(table, "--max-triangles");
    arguments->name = parsed->value("--name");
    if (const char* up = parsed->value("--up")) parse_up_axis(up, &arguments->up);
    arguments->limits.memory_mb = parsed->number(table, "--import-memory");
    arguments->limits.seconds = parsed->number(table, "--import-seconds");
    return 0;
}

// The model's file name without folder and extension: the objects' name
// when the meshes have none.
std::string file_stem(const char* path) {
    std::string name = path;
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

const char* plural(int64_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// What the steps hand on: the model as read and what became of it.
struct Conversion {
    SourceModel model;
    size_t mesh_count = 0;
    int64_t vertices_in = 0, triangles_in = 0, skipped = 0;
    int64_t shells_turned = 0;
    FitLimits limits;
    std::vector<ConvertedObject> objects;
    FitReport report;
    int32_t extent = 0;
    bool lowered = false;        // the extent was lowered so the facing test cannot overflow
    int64_t facing_risks = 0;    // triangles whose facing test can still overflow (a chosen extent)
    int32_t safe_extent = 0;     // the largest extent at which none can
    int32_t first_distance = 0;  // where the viewer's first view stands, the objects placed
};

// The model can be read and the output is not it. The importer reads by
// name and would wait for ever on a FIFO, and reports a folder or an
// unreadable file without the reason.
bool check_inputs(const ConvertArguments& arguments, std::string* error) {
    if (FILE* probe = open_input(arguments.model, "rb", error)) {
        std::fclose(probe);
    } else {
        return false;
    }
    return output_differs_from_inputs(arguments.output, {arguments.model}, error);
}

// Reads the model in the fence. Every file the importer opened is an
// input as much as the model: an output naming one of them (a glTF's
// buffer, an OBJ's materials) would overwrite what the model is made of.
bool read_model(const ConvertArguments& arguments, Conversion* conversion, std::string* error, ProgressLine* progress) {
    if (!load_model_fenced(arguments.model, arguments.up, arguments.limits, &conversion->model, error, progress)) {
        *error = std::string(arguments.model) + ": " + *error;
        return false;
    }
    for (const std::string& opened : conversion->model.opened_files) {
        if (!output_differs_from_inputs(arguments.output, {opened.c_str()}, error)) return false;
    }
    const SourceModel& model = conversion->model;
    conversion->mesh_count = model.meshes.size();
    conversion->vertices_in = model.vertex_count;
    conversion->triangles_in = model.triangle_count;
    conversion->skipped = model.skipped_faces;
    return true;
}

// Outward, centred and scaled, rounded and simplified to the store.
bool fit_to_viewer(const ConvertArguments& arguments, Conversion* conversion, std::string* error,
                   ProgressLine* progress) {
    conversion->shells_turned = turn_shells_outward(&conversion->model);
    if (!normalise_model(&conversion->model, arguments.extent)) {
        *error = std::string(arguments.model) + ": the model has no size (all its points coincide)";
        return false;
    }
    conversion->limits.max_vertices = MAX_VERTICES;
    conversion->limits.max_triangles = arguments.max_triangles;
    fit_model(&conversion->model, conversion->limits, &conversion->objects, &conversion->report, progress);
    if (!conversion->objects.empty()) {
        conversion->first_distance = place_for_first_view(&conversion->objects);
        return true;
    }
    *error = std::string(arguments.model) +
             (conversion->report.simplified
                  ? ": nothing is left after simplifying and rounding to whole numbers"
                  : ": every triangle collapsed when rounded to whole numbers (a larger --extent keeps more)");
    return false;
}

// The viewer's 32-bit facing value wraps for triangles too large for
// their distance, and a face goes black at some view. Unless the user
// chose the extent, the model is made as large as it can be without that;
// a chosen one is kept, and the summary's warning names the largest safe
// one.
void choose_extent(const ConvertArguments& arguments, Conversion* conversion, ProgressLine* progress) {
    conversion->extent = arguments.extent;
    conversion->safe_extent = arguments.extent;
    conversion->facing_risks =
        count_facing_overflow_risks(conversion->objects, conversion->extent, &conversion->safe_extent);
    if (conversion->facing_risks == 0) return;
    progress_update(progress, "choosing an extent the viewer draws correctly", -1);
    std::vector<ConvertedObject> safe_objects;
    FitReport safe_report;
    const int32_t safe =
        largest_facing_safe_extent(conversion->model, conversion->report.simplified, conversion->limits,
                                   conversion->extent - 1, &safe_objects, &safe_report);
    if (safe > 0 && !arguments.extent_given) {
        conversion->objects = std::move(safe_objects);
        conversion->report = safe_report;
        conversion->extent = safe;
        conversion->lowered = true;
        conversion->facing_risks = 0;
        // Placed already by the search; this gives their first distance.
        conversion->first_distance = place_for_first_view(&conversion->objects);
    } else if (safe > 0) {
        conversion->safe_extent = safe;
    }
}

void print_summary(const char* command, const ConvertArguments& arguments, const Conversion& c, FILE* summary) {
    std::fprintf(summary, "%s: %zu %s, %lld %s, %lld %s\n", arguments.model, c.mesh_count,
                 plural(static_cast<int64_t>(c.mesh_count), "mesh", "meshes"), static_cast<long long>(c.vertices_in),
                 plural(c.vertices_in, "vertex", "vertices"), static_cast<long long>(c.triangles_in),
                 plural(c.triangles_in, "triangle", "triangles"));
    if (c.skipped > 0) {
        std::fprintf(summary, "skipped %lld %s (points, lines, or corners without a usable position)\n",
                     static_cast<long long>(c.skipped), plural(c.skipped, "face", "faces"));
    }
    if (c.shells_turned > 0) {
        std::fprintf(summary, "turned %lld closed %s outward (%s wound inside out)\n",
                     static_cast<long long>(c.shells_turned), plural(c.shells_turned, "shell", "shells"),
                     plural(c.shells_turned, "it was", "they were"));
    }
    const FitReport& report = c.report;
    if (report.simplified) {
        std::fprintf(summary, "simplified to fit %lld vertices and %lld %s\n",
                     static_cast<long long>(c.limits.max_vertices), static_cast<long long>(c.limits.max_triangles),
                     plural(c.limits.max_triangles, "triangle", "triangles"));
    }
    if (report.collapsed_triangles > 0) {
        std::fprintf(summary, "dropped %lld %s that collapsed when rounded to whole numbers\n",
                     static_cast<long long>(report.collapsed_triangles),
                     plural(report.collapsed_triangles, "triangle", "triangles"));
    }
    if (report.folded_triangles > 0) {
        std::fprintf(summary, "dropped %lld %s that simplification folded back onto each other\n",
                     static_cast<long long>(report.folded_triangles),
                     plural(report.folded_triangles, "triangle", "triangles"));
    }
    if (report.dropped_meshes > 0) {
        std::fprintf(summary, "left out %lld %s that simplifying or rounding emptied\n",
                     static_cast<long long>(report.dropped_meshes), plural(report.dropped_meshes, "mesh", "meshes"));
    }
    const std::string lowered_note =
        " (the largest up to " + std::to_string(DEFAULT_EXTENT) + " at which the viewer's facing test cannot overflow)";
    std::fprintf(summary, "Wrote %s: %zu %s, %lld %s, %lld %s, extent %d%s, first view from %d\n", arguments.output,
                 c.objects.size(), plural(static_cast<int64_t>(c.objects.size()), "object", "objects"),
                 static_cast<long long>(report.vertex_count), plural(report.vertex_count, "vertex", "vertices"),
                 static_cast<long long>(report.triangle_count), plural(report.triangle_count, "triangle", "triangles"),
                 c.extent, c.lowered ? lowered_note.c_str() : "", c.first_distance);
    if (c.facing_risks > 0) {
        std::fprintf(stderr,
                     "glint %s: warning: %lld %s so large that the viewer's 32-bit facing test can overflow "
                     "and show %s from the wrong side; --extent %d or less avoids it\n",
                     command, static_cast<long long>(c.facing_risks),
                     plural(c.facing_risks, "triangle is", "triangles are"), plural(c.facing_risks, "it", "them"),
                     c.safe_extent);
    }
}

}  // namespace

const CommandTable& convert_table() {
    static const CommandTable table{
        .name = "convert",
        .usage =
            "glint convert MODEL -o OBJECT.plg [--extent N] [--max-triangles N] [--name NAME]\n"
            "              [--up AXIS] [--import-memory MB] [--import-seconds S]\n"
            "glint convert MODEL OBJECT.plg [...]",
        .description =
            "Turns a model of any format that assimp reads (OBJ, STL, PLY, OFF, glTF,\n"
            "3DS, ...) into a PLG file for the viewer: polygons triangulated, identical\n"
            "vertices joined, each mesh of the scene an object of its own. The model is\n"
            "centred and scaled to integer coordinates, turned so that its up axis is up\n"
            "and its front faces the first frame, and wound so that the outside of a\n"
            "closed model shows (a closed shell wound inside out is turned round).\n"
            "It is written moved along x so that the viewer's first view, whose distance\n"
            "comes from the file's largest coordinate, shows all of it; the viewer centres\n"
            "it again, so only that distance changes.\n"
            "Models over the viewer's limits (" +
            std::to_string(MAX_VERTICES) + " vertices and " + std::to_string(MAX_TRIANGLES) +
            " triangles in all) are\nsimplified until they fit.\n",
        .options =
            {
                {.name = "--output",
                 .short_form = 'o',
                 .kind = ValueKind::file,
                 .value_name = "PATH",
                 .help = "the PLG file to write, instead of OBJECT.plg (one of the two is required)"},
                {.name = "--extent",
                 .kind = ValueKind::number,
                 .value_name = "N",
                 .help = "largest coordinate magnitude of the model about its centre",
                 .low = 1,
                 .high = MAX_EXTENT,
                 .fallback = DEFAULT_EXTENT,
                 .default_text = std::to_string(DEFAULT_EXTENT) +
                                 ", or the largest below it at which the viewer's 32-bit facing test cannot "
                                 "overflow"},
                number_option("--max-triangles", "N", "at most N triangles in all", 1, MAX_TRIANGLES, MAX_TRIANGLES),
                {.name = "--name",
                 .kind = ValueKind::text,
                 .value_name = "NAME",
                 .help = "the object's name; NAME_1, NAME_2, ... for several objects",
                 .default_text = "each mesh's own name, else the file's name"},
                {.name = "--up",
                 .kind = ValueKind::choice,
                 .value_name = "AXIS",
                 .help = "the model's up axis; most formats have y, most CAD and 3D-printing STL files z",
                 .choices = "x y z -x -y -z",
                 .also_accepted = "+x +y +z",
                 .default_text = "y"},
                number_option("--import-memory", "MB",
                              "memory the model's reader may use; a damaged file that needs more is refused", 1,
                              MAX_IMPORT_MEMORY_MB, DEFAULT_IMPORT_MEMORY_MB),
                // Not given: 0, the time by the size of what is read.
                {.name = "--import-seconds",
                 .kind = ValueKind::number,
                 .value_name = "S",
                 .help = "time the model's reader may take",
                 .low = 1,
                 .high = MAX_IMPORT_SECONDS,
                 .fallback = 0,
                 .default_text = std::to_string(IMPORT_BASE_SECONDS) + " seconds plus " +
                                 std::to_string(IMPORT_SECONDS_PER_MB) + " per megabyte of the files it reads"},
            },
        .notes =
            "The model is read in a process of its own, which may open only regular files\n"
            "in the model's folder; a file that crashes the reader is reported as damaged,\n"
            "one that goes past a limit with the limit and the option that raises it, and\n"
            "one whose structure shows it cut short (a PLY header without its end) is\n"
            "refused before it is read. Every file the reader opens (an OBJ's materials, a\n"
            "glTF's buffers) is an input: -o may not name it.\n"
            "\n"
            "Exit status: 0 written, 1 the model could not be converted, 2 usage error.\n",
    };
    return table;
}

int command_convert(int argc, char** argv) {
    const char* command = argv[0];
    ConvertArguments arguments;
    ParsedCommand parsed;
    if (const int status = parse_arguments(argc, argv, &arguments, &parsed); status != 0)
        return status < 0 ? 0 : status;

    std::string error;
    if (!check_inputs(arguments, &error)) return fault(command, "%s", error.c_str());
    FILE* const summary = report_stream_for(arguments.output);
    ProgressLine progress;
    progress.terminal = isatty(STDERR_FILENO) != 0;
    Conversion conversion;
    bool converted = read_model(arguments, &conversion, &error, &progress) &&
                     fit_to_viewer(arguments, &conversion, &error, &progress);
    if (converted) {
        choose_extent(arguments, &conversion, &progress);
        name_objects(&conversion.objects, arguments.name != nullptr ? arguments.name : "", file_stem(arguments.model));
        progress_update(&progress, "writing", -1);
        converted = write_plg_file(arguments.output, conversion.objects, &error);
    }
    progress_finish(&progress);
    if (!converted) return fault(command, "%s", error.c_str());
    print_summary(command, arguments, conversion, summary);
    return 0;
}
