// glint check: reads a PLG file exactly as the viewer's File / Open does and
// reports what the viewer would get, or the first fault and where it is.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/mesh.h"
#include "model/plg_reader.h"
#include "shell/open_command.h"
#include "tools/glint/cli.h"
#include "tools/glint/commands.h"

namespace {

// Reads one PLG file through read_and_prepare_object and prints the outcome as text or as a single
// JSON object. The results stand in globals: the mesh in g_mesh, the reader's counts and fault
// line in g_plg_report, and the lists that find_warnings derives from the mesh in g_findings. The
// printing functions take their figures from there, so the order must be read, find, print.
// Warnings are looked for only after a successful read; a fault is reported with its line instead.
const char* const COMMAND = "check";
// Text output names at most this many vertices or triangles per warning;
// --json lists them all.
constexpr int32_t LISTED_IN_TEXT = 10;

void print_help(FILE* out) {
    std::fprintf(out,
                 "Usage: glint check [--json] OBJECT.plg\n"
                 "\n"
                 "Reads OBJECT.plg as the viewer's File / Open does (same reader, same\n"
                 "preparation) and reports the number of objects, vertices and triangles and\n"
                 "the extent, or the first fault with its message and line number. Warns\n"
                 "about vertices no triangle uses, used vertices whose normal sum has zero\n"
                 "length, triangles without area, and four-point polygons kept as one\n"
                 "triangle because their fourth point repeats one of the first three.\n"
                 "\n"
                 "The reader's progress lines go to standard output (standard error with\n"
                 "--json).\n"
                 "\n"
                 "Options:\n"
                 "  --json      print the report as one JSON object on standard output\n"
                 "  -h, --help  show this help\n"
                 "\n"
                 "Exit status: 0 for a valid file, 1 for a fault, 2 for a usage error.\n");
}

// Which vertices and triangles a warning is about; filled once per run.
struct Findings {
    // Indexed by vertex number, unlike the arrays below, which are lists of numbers whose valid
    // length is the count after each.
    bool used[MAX_VERTICES];
    int32_t unused[MAX_VERTICES];
    int32_t unused_count;
    int32_t zero_normal[MAX_VERTICES];
    int32_t zero_normal_count;
    // Holds triangle numbers. Each list has room for the largest mesh, so appending needs no
    // bounds check.
    int32_t flat[MAX_TRIANGLES];
    int32_t flat_count;
};
// Static, so arrays of this size take no stack space.
Findings g_findings;

// Works in two passes, because a vertex can be called unused only after the last triangle has
// marked its corners. With four vertices and the one triangle 0, 1, 2, vertex 3 ends up in the
// unused list. The corner numbers index used directly, so the mesh must have been read without a
// fault.
void find_warnings() {
    Findings& f = g_findings;
    std::memset(f.used, 0, sizeof f.used);
    f.unused_count = f.zero_normal_count = f.flat_count = 0;
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        const Triangle& triangle = g_mesh.triangles[t];
        f.used[triangle.first] = f.used[triangle.second] = f.used[triangle.third] = true;
        const Vector3& n = g_mesh.face_normals[t];
        // An exact comparison: a very thin triangle whose normal is not zero in all three parts is
        // not listed.
        if (n.x == 0 && n.y == 0 && n.z == 0) f.flat[f.flat_count++] = t;
    }
    // Runs in ascending order, so the printed lists are sorted by number.
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        // An unused vertex has a zero normal sum too; it is named once, as unused.
        if (!f.used[i]) {
            f.unused[f.unused_count++] = i;
        } else if (g_mesh.zero_normal[i]) {
            f.zero_normal[f.zero_normal_count++] = i;
        }
    }
}

// Only a count of exactly 1 takes the singular; 0 reads as in "0 objects".
const char* plural(int32_t count, const char* one, const char* many) {
    return count == 1 ? one : many;
}

// Prints at most limit items and then how many were left out: 12 items with a limit of 10 give ten
// numbers and " (and 2 more)". An empty list prints nothing.
void print_list(FILE* out, const int32_t* items, int32_t count, int32_t limit) {
    const int32_t shown = count < limit ? count : limit;
    for (int32_t i = 0; i < shown; ++i) std::fprintf(out, "%s%d", i == 0 ? "" : ", ", static_cast<int>(items[i]));
    if (count > shown) std::fprintf(out, " (and %d more)", static_cast<int>(count - shown));
}

// The reader counts every collapsed quad but records only the first PLG_REPORTED_QUAD_LINES line
// numbers, so the count is capped here before it serves as the length of that array.
int32_t recorded_quad_lines() {
    const int32_t n = g_plg_report.collapsed_quads;
    return n < PLG_REPORTED_QUAD_LINES ? n : PLG_REPORTED_QUAD_LINES;
}

// The sentence of each kind of warning, shared by the text and JSON forms.
void describe_unused(FILE* out) {
    const int32_t n = g_findings.unused_count;
    std::fprintf(out, "%d %s used by no triangle", static_cast<int>(n), plural(n, "vertex is", "vertices are"));
}
// Like its neighbours, writes no newline or full stop, because the sentence is continued by a list
// in the text form and sits inside a string in JSON.
void describe_zero_normal(FILE* out) {
    const int32_t n = g_findings.zero_normal_count;
    std::fprintf(out, "%d %s a zero-length normal sum (drawn with the normal 0, 0, 0)", static_cast<int>(n),
                 plural(n, "used vertex has", "used vertices have"));
}
void describe_flat(FILE* out) {
    const int32_t n = g_findings.flat_count;
    std::fprintf(out, "%d %s no area (a zero face normal)", static_cast<int>(n), plural(n, "triangle has", "triangles have"));
}
// Takes its number from the reader's report rather than g_findings, and uses the full count, not
// the recorded one.
void describe_quads(FILE* out) {
    const int32_t n = g_plg_report.collapsed_quads;
    std::fprintf(out, "%d four-point %s kept as one triangle (the fourth point repeats one of the first three)",
                 static_cast<int>(n), plural(n, "polygon", "polygons"));
}

// Prints one line for each kind of warning that occurred and nothing at all for a mesh without
// any.
void print_text_warnings(const char* path) {
    const Findings& f = g_findings;
    if (f.unused_count > 0) {
        std::printf("warning: %s: ", path);
        describe_unused(stdout);
        std::printf(": ");
        print_list(stdout, f.unused, f.unused_count, LISTED_IN_TEXT);
        std::printf("\n");
    }
    if (f.zero_normal_count > 0) {
        std::printf("warning: %s: ", path);
        describe_zero_normal(stdout);
        std::printf(": ");
        print_list(stdout, f.zero_normal, f.zero_normal_count, LISTED_IN_TEXT);
        std::printf("\n");
    }
    if (f.flat_count > 0) {
        std::printf("warning: %s: ", path);
        describe_flat(stdout);
        std::printf(": ");
        print_list(stdout, f.flat, f.flat_count, LISTED_IN_TEXT);
        std::printf("\n");
    }
    if (g_plg_report.collapsed_quads > 0) {
        std::printf("warning: %s: ", path);
        describe_quads(stdout);
        std::printf(", on line%s ", g_plg_report.collapsed_quads == 1 ? "" : "s");
        print_list(stdout, g_plg_report.collapsed_quad_lines, recorded_quad_lines(), LISTED_IN_TEXT);
        // The list's own "and more" covers recorded lines only; this mark tells that there were
        // further quads whose lines were not recorded.
        if (g_plg_report.collapsed_quads > PLG_REPORTED_QUAD_LINES) std::printf(", ...");
        std::printf("\n");
    }
}

void print_json_string(const char* text) {
    std::putchar('"');
    // Read as unsigned, since with a signed char the bytes from 0x80 up would be negative and be
    // taken for control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') {
            std::printf("\\%c", *p);
        } else if (*p < 0x20) {
            std::printf("\\u%04x", *p);
        } else {
            std::putchar(*p);
        }
    }
    std::putchar('"');
}

void print_json_array(const int32_t* items, int32_t count) {
    std::putchar('[');
    for (int32_t i = 0; i < count; ++i) std::printf("%s%d", i == 0 ? "" : ",", static_cast<int>(items[i]));
    std::putchar(']');
}

// The sentences hold no characters that need escaping in JSON.
void print_json_warning(bool first, const char* kind, void (*describe)(FILE*), const char* list_key,
                        const int32_t* items, int32_t count, int32_t total) {
    // Leaves the message string open for describe to fill; the next printf closes it. The printed
    // count is total, which exceeds the length of the array when not every quad line was recorded.
    std::printf("%s{\"kind\":\"%s\",\"count\":%d,\"message\":\"", first ? "" : ",", kind, static_cast<int>(total));
    describe(stdout);
    std::printf("\",\"%s\":", list_key);
    print_json_array(items, count);
    std::putchar('}');
}

void print_json_warnings() {
    const Findings& f = g_findings;
    // Stays true until one warning is printed, so the comma goes between objects whichever kinds
    // are absent.
    bool first = true;
    std::putchar('[');
    if (f.unused_count > 0) {
        print_json_warning(first, "unused_vertices", describe_unused, "vertices", f.unused, f.unused_count,
                           f.unused_count);
        first = false;
    }
    if (f.zero_normal_count > 0) {
        print_json_warning(first, "zero_normals", describe_zero_normal, "vertices", f.zero_normal,
                           f.zero_normal_count, f.zero_normal_count);
        first = false;
    }
    if (f.flat_count > 0) {
        print_json_warning(first, "flat_triangles", describe_flat, "triangles", f.flat, f.flat_count, f.flat_count);
        first = false;
    }
    if (g_plg_report.collapsed_quads > 0) {
        // Only the first few lines are recorded; count has them all.
        print_json_warning(first, "collapsed_quads", describe_quads, "lines", g_plg_report.collapsed_quad_lines,
                           recorded_quad_lines(), g_plg_report.collapsed_quads);
    }
    std::putchar(']');
}

// Prints members only, without braces or a trailing comma, which the caller adds.
void print_json_counts() {
    std::printf("\"objects\":%d,\"vertices\":%d,\"triangles\":%d,\"extent\":%d", static_cast<int>(g_plg_report.objects),
                static_cast<int>(g_mesh.vertex_count), static_cast<int>(g_mesh.triangle_count),
                static_cast<int>(g_mesh.extent));
}

// A valid file gets its warnings and no code, message or line. A fault gets an empty warnings
// array, as find_warnings has not run, and the counts are whatever the globals hold when the
// reader stopped.
void print_json_report(const char* path, int result) {
    std::printf("{\"file\":");
    print_json_string(path);
    std::printf(",\"valid\":%s,", result == PLG_OK ? "true" : "false");
    print_json_counts();
    std::printf(",\"warnings\":");
    if (result == PLG_OK) {
        print_json_warnings();
    } else {
        std::printf("[],\"code\":%d,\"message\":", result);
        print_json_string(plg_result_message(result));
        std::printf(",\"line\":%d", static_cast<int>(g_plg_report.line));
    }
    std::printf("}\n");
}

// Gives the same keys as the report of a fault, so a consumer can treat both alike; code and line
// are null because the reader never ran.
void print_json_open_failure(const char* path, const char* reason) {
    std::printf("{\"file\":");
    print_json_string(path);
    std::printf(",\"valid\":false,\"objects\":0,\"vertices\":0,\"triangles\":0,\"extent\":0,\"warnings\":[],"
                "\"code\":null,\"message\":");
    print_json_string(reason);
    std::printf(",\"line\":null}\n");
}

void print_text_report(const char* path) {
    const int32_t objects = g_plg_report.objects;
    std::printf("%s: %d %s, %d vertices, %d triangles, extent %d\n", path, static_cast<int>(objects),
                plural(objects, "object", "objects"), static_cast<int>(g_mesh.vertex_count),
                static_cast<int>(g_mesh.triangle_count), static_cast<int>(g_mesh.extent));
    print_text_warnings(path);
}

}  // namespace

int command_check(int argc, char** argv) {
    bool json = false;
    const char* path = nullptr;
    // Set by "--", after which even "--json" or a name starting with a dash is taken as the path.
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!options_done && is_help_flag(argument)) {
            print_help(stdout);
            return 0;
        }
        if (!options_done && std::strcmp(argument, "--json") == 0) {
            json = true;
        } else if (!options_done && std::strcmp(argument, "--") == 0) {
            // Only the first "--" has this meaning; a second one is taken as a path.
            options_done = true;
        } else if (!options_done && argument[0] == '-' && argument[1] != '\0') {
            // A lone "-" has no second character and falls through to be taken as a path.
            return usage_error(COMMAND, "unknown option '%s'", argument);
        } else if (path != nullptr) {
            // A second path is refused rather than replacing the first.
            return usage_error(COMMAND, "one OBJECT.plg at a time ('%s' and '%s')", path, argument);
        } else {
            path = argument;
        }
    }
    if (path == nullptr) return usage_error(COMMAND, "no OBJECT.plg given");

    FILE* stream = std::fopen(path, "r");
    if (stream == nullptr) {
        // Fetched before anything is printed, because output calls may change errno.
        const char* reason = std::strerror(errno);
        if (json) print_json_open_failure(path, reason);
        return fault(COMMAND, "%s: cannot open: %s", path, reason);
    }
    // With --json standard output carries only the JSON object.
    g_plg_progress_stream = json ? stderr : stdout;
    const int result = read_and_prepare_object(stream);
    // Set only for the duration of the read, so the global does not keep pointing at a stream of
    // this command.
    g_plg_progress_stream = nullptr;
    std::fflush(stderr);
    if (result != PLG_OK) {
        // The reader leaves the stream open on a fault.
        std::fclose(stream);
        // The JSON object goes out first; the fault call then supplies the exit status in both
        // forms.
        if (json) print_json_report(path, result);
        return fault(COMMAND, "%s:%d: %s", path, static_cast<int>(g_plg_report.line), plg_result_message(result));
    }
    find_warnings();
    if (json) {
        print_json_report(path, result);
    } else {
        print_text_report(path);
    }
    // Warnings do not change the status: a file with flat triangles still counts as valid.
    return 0;
}
