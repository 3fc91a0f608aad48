// glint check: reads a PLG file exactly as the viewer's File / Open does and
// reports what the viewer would get, or the first fault and where it is.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "loading/object_loading.h"
#include "model/mesh.h"
#include "model/plg_reader.h"
#include "tools/glint/cli/cli.h"
#include "tools/glint/cli/commands.h"
#include "tools/glint/cli/printable.h"
#include "tools/glint/convert/convert_shells.h"
#include "tools/glint/files/input_file.h"
#include "tools/glint/objects/loaded_facing.h"
#include "view/view_state.h"

namespace {

const char* const COMMAND = "check";
// Text output names at most this many vertices or triangles per warning;
// --json lists them all.
constexpr int32_t LISTED_IN_TEXT = 10;

}  // namespace

const CommandTable& check_table() {
    static const CommandTable table{
        .name = COMMAND,
        .forms = {"[--json] OBJECT.plg [MORE.plg ...]"},
        .description =
            "Reads OBJECT.plg as the viewer's File / Open does (same reader, same\n"
            "preparation) and reports the number of objects, vertices and triangles and\n"
            "the extent, or the first fault with its message and line number. Warns\n"
            "about a file with no triangles, object headers whose counts are not\n"
            "numbers (a line starting with # is an object's header, not a comment),\n"
            "vertices no triangle uses, used vertices whose normal sum has zero\n"
            "length, triangles without area, four-point polygons kept as one\n"
            "triangle because their fourth point repeats one of the first three, and\n"
            "triangles so large that the viewer's 32-bit facing value can wrap at some\n"
            "view (with the extent at which it cannot).\n"
            "\n"
            "The reader's progress lines go to standard output (standard error with\n"
            "--json).\n"
            "\n"
            "Several files are checked one after the other, each as if opened alone.\n",
        .options = {{.name = "--json",
                     .help = "print each file's report as one JSON object on a line of its own on standard "
                             "output (one line per file)"}},
        .notes =
            "Exit status: 0 when every file is valid, 1 when any has a fault, 2 for a\n"
            "usage error.\n",
    };
    return table;
}

namespace {

// Which vertices and triangles a warning is about; filled once per run.
struct Findings {
    bool used[MAX_VERTICES];
    int64_t exact_sum[MAX_VERTICES][3];
    int64_t unused[MAX_VERTICES];
    int32_t unused_count;
    int64_t zero_normal[MAX_VERTICES];
    int32_t zero_normal_count;
    int64_t flat[MAX_TRIANGLES];
    int32_t flat_count;
    int64_t wide_face[MAX_TRIANGLES];
    int32_t wide_face_count;
    int64_t wide_sum[MAX_VERTICES];
    int32_t wide_sum_count;
    int64_t facing[MAX_TRIANGLES];
    int32_t facing_count;
    int32_t facing_safe_extent;
};
Findings g_findings;

bool fits_int32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// The face normal of triangle t in 64 bits, to see whether the 32-bit one
// that the viewer works with has wrapped.
void exact_face_normal(int32_t t, int64_t n[3]) {
    const Triangle& triangle = g_mesh.triangles[t];
    const Vertex& p = g_mesh.vertices[triangle.first];
    const Vertex& q = g_mesh.vertices[triangle.second];
    const Vertex& r = g_mesh.vertices[triangle.third];
    const int64_t ux = int64_t{r.x} - p.x, uy = int64_t{r.y} - p.y, uz = int64_t{r.z} - p.z;
    const int64_t wx = int64_t{r.x} - q.x, wy = int64_t{r.y} - q.y, wz = int64_t{r.z} - q.z;
    n[0] = uy * wz - uz * wy;
    n[1] = uz * wx - ux * wz;
    n[2] = ux * wy - uy * wx;
}

void find_warnings() {
    Findings& f = g_findings;
    std::memset(f.used, 0, sizeof f.used);
    std::memset(f.exact_sum, 0, sizeof f.exact_sum);
    f.unused_count = f.zero_normal_count = f.flat_count = f.wide_face_count = f.wide_sum_count = 0;
    f.facing_count = 0;
    long double worst_reach = 0;
    for (int32_t t = 0; t < g_mesh.triangle_count; ++t) {
        const Triangle& triangle = g_mesh.triangles[t];
        f.used[triangle.first] = f.used[triangle.second] = f.used[triangle.third] = true;
        const Vector3& n = g_mesh.face_normals[t];
        if (n.x == 0 && n.y == 0 && n.z == 0) f.flat[f.flat_count++] = t;
        int64_t exact[3];
        exact_face_normal(t, exact);
        if (exact[0] != n.x || exact[1] != n.y || exact[2] != n.z) f.wide_face[f.wide_face_count++] = t;
        if (long double reach; loaded_triangle_may_wrap(t, &reach)) {
            f.facing[f.facing_count++] = t;
            worst_reach = std::max(worst_reach, reach);
        }
        // Coordinates fit 32 bits, so these sums stay far inside 64 bits.
        for (int32_t vertex : {triangle.first, triangle.second, triangle.third}) {
            for (int axis = 0; axis < 3; ++axis) f.exact_sum[vertex][axis] += exact[axis];
        }
    }
    // The reach grows with the cube of the object's size (normals with its
    // square, distances with it); 1% off covers the rounding of a
    // conversion at the smaller size.
    f.facing_safe_extent = g_mesh.extent;
    if (f.facing_count > 0) {
        const long double scale = std::cbrt(static_cast<long double>(INT32_MAX) / worst_reach) * 0.99L;
        f.facing_safe_extent = std::max(1, static_cast<int32_t>(std::floor(g_mesh.extent * scale)));
    }
    for (int32_t i = 0; i < g_mesh.vertex_count; ++i) {
        // An unused vertex has a zero normal sum too; it is named once, as unused.
        if (!f.used[i]) {
            f.unused[f.unused_count++] = i;
        } else if (g_mesh.zero_normal[i]) {
            f.zero_normal[f.zero_normal_count++] = i;
        }
        if (!fits_int32(f.exact_sum[i][0]) || !fits_int32(f.exact_sum[i][1]) || !fits_int32(f.exact_sum[i][2])) {
            f.wide_sum[f.wide_sum_count++] = i;
        }
    }
}

// One kind of warning: its sentence, and the vertices, triangles or lines
// it is about (`listed` of them known, `total` in all).
struct Warning {
    const char* kind;
    const char* list_key;
    const int64_t* items;  // vertex or triangle indices, or line numbers
    int32_t listed;
    int32_t total;
    const char* one;
    const char* many;
    const char* text;  // printf format taking the count, the noun and value
    const char* list_intro;
    int32_t value = 0;  // a number the sentence gives besides the count
};

constexpr int MAX_WARNING_KINDS = 10;

int32_t recorded_lines(int32_t count) { return count < PLG_REPORTED_QUAD_LINES ? count : PLG_REPORTED_QUAD_LINES; }

// What the reader makes of a line starting with '#', said where it matters.
constexpr const char* HASH_NOTE =
    "PLG files have no comment lines, so a line starting with # is the header of an object named #";

// The sentence for headers whose counts are not numbers; with the note
// when one of them is such a line.
const char* wordy_header_text() {
    const int64_t hash = g_plg_report.hash_header_line;
    bool hash_is_wordy = false;
    for (int32_t i = 0; i < recorded_lines(g_plg_report.wordy_headers); ++i)
        hash_is_wordy = hash_is_wordy || g_plg_report.wordy_header_lines[i] == hash;
    static char text[256];
    std::snprintf(text, sizeof text,
                  "%%d object %%s counts that are not numbers (read as their leading digits, or 0%s%s)",
                  hash_is_wordy ? "; " : "", hash_is_wordy ? HASH_NOTE : "");
    return text;
}

// The warnings that apply, in a fixed order; returns how many.
int collect_warnings(Warning (&out)[MAX_WARNING_KINDS]) {
    const Findings& f = g_findings;
    const int32_t quads = g_plg_report.collapsed_quads;
    const int32_t wordy = g_plg_report.wordy_headers;
    const InwardShells& inward = find_inward_shells(g_mesh);
    const Warning all[MAX_WARNING_KINDS] = {
        {"no_triangles", "triangles", nullptr, 0, g_mesh.triangle_count == 0 ? 1 : 0, "", "",
         "the file has no triangles: the viewer shows an empty frame and thumbnail makes no picture", ""},
        {"wordy_headers", "lines", g_plg_report.wordy_header_lines, recorded_lines(wordy), wordy, "header has",
         "headers have", wordy_header_text(), plural(wordy, ", on line ", ", on lines ")},
        {"unused_vertices", "vertices", f.unused, f.unused_count, f.unused_count, "vertex is", "vertices are",
         "%d %s used by no triangle", ": "},
        {"zero_normals", "vertices", f.zero_normal, f.zero_normal_count, f.zero_normal_count, "used vertex has",
         "used vertices have", "%d %s a zero-length normal sum (drawn with the normal 0, 0, 0)", ": "},
        {"flat_triangles", "triangles", f.flat, f.flat_count, f.flat_count, "triangle has", "triangles have",
         "%d %s no area (a zero face normal)", ": "},
        {"collapsed_quads", "lines", g_plg_report.collapsed_quad_lines, recorded_lines(quads), quads, "polygon",
         "polygons", "%d four-point %s kept as one triangle (the fourth point repeats one of the first three)",
         plural(quads, ", on line ", ", on lines ")},
        {"wrapped_face_normals", "triangles", f.wide_face, f.wide_face_count, f.wide_face_count, "triangle has",
         "triangles have", "%d %s a face normal beyond 32 bits, wrapped (the object is too large for its shading)",
         ": "},
        {"wrapped_normal_sums", "vertices", f.wide_sum, f.wide_sum_count, f.wide_sum_count, "vertex has",
         "vertices have", "%d %s a normal sum beyond 32 bits, wrapped (the object is too large for its shading)", ": "},
        {"facing_overflow", "triangles", f.facing, f.facing_count, f.facing_count, "triangle is", "triangles are",
         "%d %s so large that the viewer's 32-bit facing value can wrap at some view and show a face from the "
         "wrong side (at extent %d or less it cannot)",
         ": ", f.facing_safe_extent},
        {"inward_shells", "triangles", inward.first_triangles, inward.count, inward.count, "closed shell faces",
         "closed shells face", "%d %s inward (wound inside out, so the far side shows; glint convert turns it)",
         ", from triangle "},
    };
    int count = 0;
    for (const Warning& warning : all) {
        if (warning.total > 0) out[count++] = warning;
    }
    return count;
}

void describe(FILE* out, const Warning& warning) {
    std::fprintf(out, warning.text, static_cast<int>(warning.total), plural(warning.total, warning.one, warning.many),
                 static_cast<int>(warning.value));
}

void print_text_warnings(const char* path) {
    Warning warnings[MAX_WARNING_KINDS];
    const int count = collect_warnings(warnings);
    for (int w = 0; w < count; ++w) {
        const Warning& warning = warnings[w];
        std::printf("warning: %s: ", printable(path).c_str());
        describe(stdout, warning);
        std::printf("%s", warning.list_intro);
        const int32_t shown = warning.listed < LISTED_IN_TEXT ? warning.listed : LISTED_IN_TEXT;
        for (int32_t i = 0; i < shown; ++i) {
            std::printf("%s%lld", i == 0 ? "" : ", ", static_cast<long long>(warning.items[i]));
        }
        if (warning.items != nullptr && warning.total > shown)
            std::printf(" (and %d more)", static_cast<int>(warning.total - shown));
        std::printf("\n");
    }
}

// The length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when the
// bytes there are not one: a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF, or a sequence cut short.
int utf8_sequence_length(const unsigned char* p) {
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    int length = 0;
    uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;  // also stops at the terminating 0
        value = value << 6 | (p[i] & 0x3Fu);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
    return length;
}

// JSON text is UTF-8. File names on this system are any bytes, so a byte
// that is not part of a UTF-8 character becomes U+FFFD, the replacement
// character, and the output stays valid for every JSON reader.
void print_json_string(const char* text) {
    std::putchar('"');
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0';) {
        const int length = utf8_sequence_length(p);
        if (length == 0) {
            std::fputs("\\ufffd", stdout);
            ++p;
        } else if (*p == '"' || *p == '\\') {
            std::printf("\\%c", *p);
            ++p;
        } else if (*p < 0x20 || *p == 0x7F) {
            std::printf("\\u%04x", *p);
            ++p;
        } else {
            std::fwrite(p, 1, static_cast<size_t>(length), stdout);
            p += length;
        }
    }
    std::putchar('"');
}

void print_json_array(const int64_t* items, int32_t count) {
    std::putchar('[');
    for (int32_t i = 0; i < count; ++i) std::printf("%s%lld", i == 0 ? "" : ",", static_cast<long long>(items[i]));
    std::putchar(']');
}

// Every listed item is given; for collapsed quads only the first lines are
// recorded, and count has them all. The sentences hold nothing that needs
// escaping.
void print_json_warnings() {
    Warning warnings[MAX_WARNING_KINDS];
    const int count = collect_warnings(warnings);
    std::putchar('[');
    for (int w = 0; w < count; ++w) {
        const Warning& warning = warnings[w];
        std::printf("%s{\"kind\":\"%s\",\"count\":%d,\"message\":\"", w == 0 ? "" : ",", warning.kind,
                    static_cast<int>(warning.total));
        describe(stdout, warning);
        std::printf("\",");
        if (std::strcmp(warning.kind, "facing_overflow") == 0) {
            std::printf("\"safe_extent\":%d,", static_cast<int>(warning.value));
        }
        std::printf("\"%s\":", warning.list_key);
        print_json_array(warning.items, warning.listed);
        std::putchar('}');
    }
    std::putchar(']');
}

void print_json_counts() {
    std::printf("\"objects\":%d,\"vertices\":%d,\"triangles\":%d,\"extent\":%d", static_cast<int>(g_plg_report.objects),
                static_cast<int>(g_mesh.vertex_count), static_cast<int>(g_mesh.triangle_count),
                static_cast<int>(g_mesh.extent));
}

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
        std::printf(",\"line\":%lld", static_cast<long long>(g_plg_report.line));
    }
    std::printf("}\n");
}

void print_json_open_failure(const char* path, const char* reason) {
    std::printf("{\"file\":");
    print_json_string(path);
    std::printf(
        ",\"valid\":false,\"objects\":0,\"vertices\":0,\"triangles\":0,\"extent\":0,\"warnings\":[],"
        "\"code\":null,\"message\":");
    print_json_string(reason);
    std::printf(",\"line\":null}\n");
}

void print_text_report(const char* path) {
    const int32_t objects = g_plg_report.objects;
    const int32_t vertices = g_mesh.vertex_count;
    const int32_t triangles = g_mesh.triangle_count;
    std::printf("%s: %d %s, %d %s, %d %s, extent %d\n", printable(path).c_str(), static_cast<int>(objects),
                plural(objects, "object", "objects"), static_cast<int>(vertices),
                plural(vertices, "vertex", "vertices"), static_cast<int>(triangles),
                plural(triangles, "triangle", "triangles"), static_cast<int>(g_mesh.extent));
    print_text_warnings(path);
}

// Checks one file; returns 0 for a valid one, 1 for a fault.
int check_file(const char* path, bool json) {
    int failure = 0;
    FILE* stream = open_regular_file(path, &failure);
    if (stream == nullptr) {
        const std::string reason = input_failure_reason(failure);
        if (json) print_json_open_failure(path, reason.c_str());
        return fault(COMMAND, "%s: cannot open: %s", path, reason.c_str());
    }
    // With --json standard output carries only the JSON objects. The
    // object names come from the file: shown with their control bytes
    // escaped.
    g_plg_progress_stream = printable_stream(json ? stderr : stdout);
    const int result = read_and_prepare_object(stream);
    g_plg_progress_stream = nullptr;
    std::fflush(stderr);
    if (result != PLG_OK) {
        // The reader leaves the stream open on a fault.
        std::fclose(stream);
        if (json) print_json_report(path, result);
        fault(COMMAND, "%s:%lld: %s", path, static_cast<long long>(g_plg_report.line), plg_result_message(result));
        // The likelier cause, when a header so far was such a line.
        if (g_plg_report.hash_header_line != 0)
            fault(COMMAND, "%s:%lld: note: %s", path, static_cast<long long>(g_plg_report.hash_header_line), HASH_NOTE);
        return 1;
    }
    find_warnings();
    if (json) {
        print_json_report(path, result);
    } else {
        print_text_report(path);
    }
    return 0;
}

}  // namespace

int command_check(int argc, char** argv) {
    ParsedCommand parsed;
    if (const int status = parse_command_line(check_table(), argc, argv, &parsed); status >= 0) return status;
    const bool json = parsed.has("--json");
    if (parsed.operands.empty()) return usage_error(COMMAND, "no OBJECT.plg given");
    std::vector<const char*> paths;
    for (const std::string& operand : parsed.operands) paths.push_back(operand.c_str());
    // Each file is read from a fresh start, as a new File / Open reads it;
    // the status is the worst of them.
    int status = 0;
    for (const char* path : paths) {
        const int result = check_file(path, json);
        if (result > status) status = result;
    }
    return status;
}
