// glint convert: a model of a common format (OBJ, STL, PLY, OFF, glTF,
// 3DS, ... whatever assimp reads) into a PLG file the viewer shows well.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/mesh.h"
#include "tools/glint/cli.h"
#include "tools/glint/commands.h"
#include "tools/glint/convert_fence.h"
#include "tools/glint/convert_model.h"
#include "tools/glint/input_file.h"
#include "tools/glint/output_file.h"

namespace {

constexpr int32_t DEFAULT_EXTENT = 1000;
// The viewer starts at 3/2 of the extent, and its arithmetic is exact while
// coordinates and distance stay below 8192.
constexpr int32_t MAX_EXTENT = 5461;

// What parse_arguments takes from the command line. The model's path points into the
// ParsedCommand's operands, so that object must outlive this one; command_convert keeps both as
// locals.
struct ConvertArguments {
    const char* model = nullptr;
    const char* output = nullptr;
    // At most MAX_EXTENT: 5461 * 3/2 is 8191.5, just below 8192, while 5462 would give 8193.
    int32_t extent = DEFAULT_EXTENT;
    // Tells a typed --extent 1000 from the default 1000. Only the default may be lowered later to
    // avoid overflow in the facing test.
    bool extent_given = false;
    int32_t max_triangles = MAX_TRIANGLES;
    // Null without --name; command_convert then passes an empty string to name_objects, along with
    // the file's stem.
    const char* name = nullptr;
    UpAxis up = UpAxis::plus_y;
    ImportLimits limits;
};

// An option that takes a whole number from 1 to high. shows_fallback becomes has_fallback in the
// specification.
OptionSpec whole_number(const char* name, const char* value_name, const char* help, int32_t high, int32_t fallback,
                        bool shows_fallback) {
    return {.name = name,
            .kind = ValueKind::number,
            .value_name = value_name,
            .help = help,
            .low = 1,
            .high = high,
            .fallback = fallback,
            .has_fallback = shows_fallback};
}

// 0 to go on, otherwise the exit status (help shown, or a usage error).
int parse_arguments(int argc, char** argv, ConvertArguments* arguments, ParsedCommand* parsed) {
    const CommandSpec& spec = convert_spec();
    const char* command = spec.name;
    // A negative status means that parsing succeeded and work goes on. Zero, for help shown,
    // becomes -1 because 0 already means "go on" here; command_convert turns it back into exit
    // status 0. Anything else ends as 2.
    if (const int status = parse_command_line(spec, argc, argv, parsed); status >= 0) return status == 0 ? -1 : 2;
    if (parsed->operands.empty()) return usage_error(command, "no model given");
    arguments->model = parsed->operands[0].c_str();
    if (take_output(spec, *parsed, 1, &arguments->output) >= 0) return 2;
    if (arguments->output == nullptr) return usage_error(command, "no output file given (-o OBJECT.plg)");
    arguments->extent_given = parsed->has("--extent");
    arguments->extent = parsed->number(spec, "--extent");
    arguments->max_triangles = parsed->number(spec, "--max-triangles");
    arguments->name = parsed->value("--name");
    // Without --up the value is null and the axis stays plus_y.
    if (const char* up = parsed->value("--up")) parse_up_axis(up, &arguments->up);
    arguments->limits.memory_mb = parsed->number(spec, "--import-memory");
    arguments->limits.seconds = parsed->number(spec, "--import-seconds");
    return 0;
}

// The model's file name without folder and extension: the objects' name
// when the meshes have none.
std::string file_stem(const char* path) {
    std::string name = path;
    const size_t slash = name.rfind('/');
    // The folder goes first, so that a dot in its name is not taken for the extension:
    // "v1.2/teapot" gives "teapot", not "v1".
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    // Only the last extension is cut, so "teapot.old.obj" gives "teapot.old". A dot at the very
    // start is kept, or ".obj" would leave an empty name.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Zero takes the plural form, as in "0 triangles".
const char* plural(int64_t count, const char* one, const char* many) { return count == 1 ? one : many; }

}  // namespace

const CommandSpec& convert_spec() {
    // Built on the first call and kept, since callers hold a reference to it. The limits in the
    // texts and ranges come from the same constants the conversion uses, so the help follows when
    // one of them changes.
    static const CommandSpec spec{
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
            "closed model shows. Models over the viewer's limits (" +
            std::to_string(MAX_VERTICES) + " vertices and " + std::to_string(MAX_TRIANGLES) +
            "\ntriangles in all) are simplified until they fit.\n",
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
                 .help = "largest coordinate magnitude",
                 .low = 1,
                 .high = MAX_EXTENT,
                 .fallback = DEFAULT_EXTENT,
                 .default_text = std::to_string(DEFAULT_EXTENT) +
                                 ", or the largest below it at which the viewer's 32-bit facing test cannot "
                                 "overflow"},
                whole_number("--max-triangles", "N", "at most N triangles in all", MAX_TRIANGLES, MAX_TRIANGLES, true),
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
                whole_number("--import-memory", "MB",
                             "memory the model's reader may use; a damaged file that needs more is refused",
                             MAX_IMPORT_MEMORY_MB, DEFAULT_IMPORT_MEMORY_MB, true),
                whole_number("--import-seconds", "S", "time the model's reader may take", MAX_IMPORT_SECONDS,
                             DEFAULT_IMPORT_SECONDS, true),
            },
        .notes =
            "The model is read in a process of its own, which may open only regular files\n"
            "in the model's folder; a file that crashes the reader or goes past its limits\n"
            "is reported as damaged.\n"
            "\n"
            "Exit status: 0 written, 1 the model could not be converted, 2 usage error.\n",
    };
    return spec;
}

// Checks the paths, reads the model in the fenced process, scales it, fits it to the limits,
// lowers the extent if the facing test calls for it, then names, writes and reports the objects.
// Each failure returns through fault() before the later steps run, so nothing is written unless
// there are objects to write.
int command_convert(int argc, char** argv) {
    const char* command = argv[0];
    ConvertArguments arguments;
    ParsedCommand parsed;
    if (const int status = parse_arguments(argc, argv, &arguments, &parsed); status != 0)
        return status < 0 ? 0 : status;

    std::string error;
    // The importer reads by name and would wait for ever on a FIFO, and
    // reports a folder or an unreadable file without the reason.
    if (FILE* probe = open_input(arguments.model, "rb", &error)) {
        std::fclose(probe);
    } else {
        return fault(command, "%s", error.c_str());
    }
    // Checked before the long work starts, and before writing could replace the model that is
    // being read.
    if (!output_differs_from_inputs(arguments.output, {arguments.model}, &error))
        return fault(command, "%s", error.c_str());
    // Chosen by the output because with "-o -" standard output carries the object itself, and
    // report lines mixed into it would spoil it.
    FILE* const summary = report_stream_for(arguments.output);

    ProgressLine progress;
    progress.terminal = isatty(STDERR_FILENO) != 0;
    SourceModel model;
    if (!load_model_fenced(arguments.model, arguments.up, arguments.limits, &model, &error, &progress)) {
        // Closes an open progress line first, so that the error message starts on a line of its
        // own. The other failure paths below do the same.
        progress_finish(&progress);
        return fault(command, "%s: %s", arguments.model, error.c_str());
    }
    // The counts are taken now because normalise_model and fit_model may change the model, and the
    // first line of the report describes it as it was read.
    const size_t mesh_count = model.meshes.size();
    const int64_t vertices_in = model.vertex_count;
    const int64_t triangles_in = model.triangle_count;
    const int64_t skipped = model.skipped_faces;
    if (!normalise_model(&model, arguments.extent)) {
        progress_finish(&progress);
        return fault(command, "%s: the model has no size (all its points coincide)", arguments.model);
    }

    FitLimits limits;
    // The vertex limit is always the viewer's; only the triangle limit can be set by the user.
    limits.max_vertices = MAX_VERTICES;
    limits.max_triangles = arguments.max_triangles;
    std::vector<ConvertedObject> objects;
    FitReport report;
    fit_model(&model, limits, &objects, &report, &progress);
    if (objects.empty()) {
        progress_finish(&progress);
        // A larger --extent is suggested only when nothing was simplified, because then rounding
        // alone emptied the model.
        if (report.simplified) {
            return fault(command, "%s: nothing is left after simplifying and rounding to whole numbers",
                         arguments.model);
        }
        return fault(command,
                     "%s: every triangle collapsed when rounded to whole numbers (a larger --extent keeps more)",
                     arguments.model);
    }

    // The viewer's 32-bit facing value wraps for triangles too large for
    // their distance, and a face goes black at some view. Unless the user
    // chose the extent, the model is made as large as it can be without
    // that; a chosen one is kept, and the warning below names the largest
    // safe one.
    int32_t extent = arguments.extent;
    bool lowered = false;
    // The extent that the warning at the end recommends. The count below may set it, and the
    // search may replace it with its own result.
    int32_t safe_extent = extent;
    int64_t risks = count_facing_overflow_risks(objects, extent, &safe_extent);
    if (risks > 0) {
        progress_update(&progress, "choosing an extent the viewer draws correctly", -1);
        // The search fills a separate list and report, so the first result is still there if no
        // smaller extent works or the user chose the extent.
        std::vector<ConvertedObject> safe_objects;
        FitReport safe_report;
        // Starts one below the current extent, which is already known to have risks: from the
        // default 1000 the search begins at 999.
        const int32_t safe =
            largest_facing_safe_extent(model, report.simplified, limits, extent - 1, &safe_objects, &safe_report);
        // Suppose the search returns 800. With the default extent, the objects made at 800 replace
        // the first ones and no warning follows. With --extent 1000 given, the objects stay at
        // 1000 and the warning names 800. A result of zero or less keeps the first objects and the
        // recommendation from the count.
        if (safe > 0 && !arguments.extent_given) {
            objects = std::move(safe_objects);
            // The report must change together with the objects, since the lines printed below take
            // their counts from it.
            report = safe_report;
            extent = safe;
            lowered = true;
            // The risks were counted for the objects just replaced; left as they were, they would
            // trigger the warning for a file that no longer has them.
            risks = 0;
        } else if (safe > 0) {
            safe_extent = safe;
        }
    }
    // Names are given only now because the search may have replaced the whole list; names set
    // earlier would be lost with it.
    name_objects(&objects, arguments.name != nullptr ? arguments.name : "", file_stem(arguments.model));
    progress_update(&progress, "writing", -1);
    if (!write_plg_file(arguments.output, objects, &error)) {
        progress_finish(&progress);
        return fault(command, "%s", error.c_str());
    }
    // Ends the progress line before the report, which may appear on the same terminal.
    progress_finish(&progress);

    // The path is escaped because a file name may hold control bytes. The casts to long long match
    // %lld on platforms where int64_t is a plain long.
    std::fprintf(summary, "%s: %zu %s, %lld %s, %lld %s\n", printable(arguments.model).c_str(), mesh_count,
                 plural(mesh_count, "mesh", "meshes"), static_cast<long long>(vertices_in),
                 plural(vertices_in, "vertex", "vertices"), static_cast<long long>(triangles_in),
                 plural(triangles_in, "triangle", "triangles"));
    if (skipped > 0) {
        std::fprintf(summary, "skipped %lld %s (points, lines, or corners without a usable position)\n",
                     static_cast<long long>(skipped), plural(skipped, "face", "faces"));
    }
    if (report.simplified) {
        // These are the limits that applied, not the counts reached; the "Wrote" line gives those.
        std::fprintf(summary, "simplified to fit %lld vertices and %lld %s\n",
                     static_cast<long long>(limits.max_vertices), static_cast<long long>(limits.max_triangles),
                     plural(limits.max_triangles, "triangle", "triangles"));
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
    // The note can name DEFAULT_EXTENT because the extent is lowered only when --extent was not
    // given, so the search started from the default.
    const std::string lowered_note =
        " (the largest up to " + std::to_string(DEFAULT_EXTENT) + " at which the viewer's facing test cannot overflow)";
    // The counts here belong to the objects written, after simplifying, rounding and any change of
    // extent, so they can differ from those in the first line.
    std::fprintf(summary, "Wrote %s: %zu %s, %lld %s, %lld %s, extent %d%s\n", printable(arguments.output).c_str(),
                 objects.size(), plural(static_cast<int64_t>(objects.size()), "object", "objects"),
                 static_cast<long long>(report.vertex_count), plural(report.vertex_count, "vertex", "vertices"),
                 static_cast<long long>(report.triangle_count), plural(report.triangle_count, "triangle", "triangles"),
                 extent, lowered ? lowered_note.c_str() : "");

    // Still above zero only if the user chose the extent or the search found none that works. The
    // file has been written by then, so this is a warning on stderr and the exit status stays 0.
    if (risks > 0) {
        std::fprintf(stderr,
                     "glint %s: warning: %lld %s so large that the viewer's 32-bit facing test can overflow "
                     "and show %s from the wrong side; --extent %d or less avoids it\n",
                     command, static_cast<long long>(risks), plural(risks, "triangle is", "triangles are"),
                     plural(risks, "it", "them"), safe_extent);
    }
    return 0;
}
