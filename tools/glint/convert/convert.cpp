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
#include "tools/glint/cli/printable.h"
#include "tools/glint/convert/convert_fence.h"
#include "tools/glint/convert/convert_model.h"
#include "tools/glint/convert/convert_steps.h"
#include "tools/glint/files/input_file.h"
#include "tools/glint/files/output_file.h"
#include "tools/glint/objects/facing_bound.h"

namespace {

struct ConvertArguments {
    const char* model = nullptr;
    const char* output = nullptr;
    FitChoices fit;
    const char* name = nullptr;
    UpAxis up = UpAxis::plus_y;
    ImportLimits limits;
    bool progress_lines = false;
};

// Reads the command line by the table; -1 to go on, else the status (0
// after the help, 2 after a usage error). The names in *arguments point
// into *parsed.
int parse_arguments(int argc, char** argv, ConvertArguments* arguments, ParsedCommand* parsed) {
    const CommandTable& table = convert_table();
    const char* command = table.name;
    if (const int status = parse_command_line(table, argc, argv, parsed); status >= 0) return status;
    if (parsed->operands.empty()) return usage_error(command, "no model given");
    arguments->model = parsed->operands[0].c_str();
    arguments->fit.model = arguments->model;
    if (const int status = take_output(table, *parsed, 1, &arguments->output); status >= 0) return status;
    if (arguments->output == nullptr) return usage_error(command, "no output file given (-o OBJECT.plg)");
    arguments->fit.extent_given = parsed->has("--extent");
    arguments->fit.extent = parsed->number(table, "--extent");
    arguments->fit.max_triangles = parsed->number(table, "--max-triangles");
    arguments->name = parsed->value("--name");
    if (const char* up = parsed->value("--up")) parse_up_axis(up, &arguments->up);
    arguments->limits.memory_mb = parsed->number(table, "--import-memory");
    arguments->limits.seconds = parsed->number(table, "--import-seconds");
    arguments->progress_lines = parsed->has("--progress");
    return -1;
}

// The model can be read and the output is not it. The importer reads by
// name and would wait for ever on a FIFO, and reports a folder or an
// unreadable file without the reason.
bool check_inputs(const ConvertArguments& arguments, std::string* error) {
    if (FILE* probe = open_input(arguments.model, error)) {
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
    // A PLG file is read with the viewer's own reader, in this process: it
    // can be rescaled, re-framed and turned outward like any model.
    const bool plg = is_plg_path(arguments.model);
    const bool read =
        plg ? load_plg_model(arguments.model, arguments.up, &conversion->model, error)
            : load_model_fenced(arguments.model, arguments.up, arguments.limits, &conversion->model, error, progress);
    if (!read) {
        // The PLG reader's messages name the file and the line already.
        if (!plg) *error = std::string(arguments.model) + ": " + *error;
        return false;
    }
    for (const std::string& opened : conversion->model.opened_files) {
        if (!output_differs_from_inputs(arguments.output, {opened.c_str()}, error)) return false;
    }
    count_source_model(conversion);
    return true;
}

}  // namespace

const CommandTable& convert_table() {
    static const CommandTable table{
        .name = "convert",
        .forms = {"MODEL -o OBJECT.plg", "MODEL OBJECT.plg"},
        .description =
            "Turns a model of any format that assimp reads (OBJ, STL, PLY, OFF, glTF,\n"
            "3DS, ...), or a PLG file (read as the viewer reads it, to rescale, re-frame\n"
            "or turn outward), into a PLG file for the viewer: polygons triangulated, identical\n"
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
                output_option("the PLG file to write, instead of OBJECT.plg (one of the two is required)"),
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
                                 std::to_string(IMPORT_SECONDS_PER_MB) + " per megabyte it has read, at most " +
                                 std::to_string(IMPORT_CEILING_SECONDS)},
                progress_option(),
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
    if (const int status = parse_arguments(argc, argv, &arguments, &parsed); status >= 0) return status;

    std::string error;
    if (!check_inputs(arguments, &error)) return fault(command, "%s", error.c_str());
    FILE* const summary = report_stream_for(arguments.output);
    ProgressLine progress;
    progress.terminal = isatty(STDERR_FILENO) != 0;
    progress.lines = arguments.progress_lines;
    Conversion conversion;
    bool converted = read_model(arguments, &conversion, &error, &progress) &&
                     fit_to_viewer(arguments.fit, &conversion, &error, &progress);
    if (converted) {
        choose_extent(arguments.fit, &conversion, &progress);
        name_objects(&conversion.objects, arguments.name != nullptr ? arguments.name : "", file_stem(arguments.model));
        progress_update(&progress, "writing", -1);
        converted = write_plg_file(arguments.output, conversion.objects, &error);
    }
    progress_finish(&progress);
    if (!converted) return fault(command, "%s", error.c_str());
    print_summary(command, arguments.model, arguments.output, conversion, summary);
    return 0;
}
