/*
 * Sorts a file into a kind by the ending of its name alone, without opening it, and builds the
 * wildcard patterns for file choosers from the same lists of endings. Classification cuts the path
 * down to its last component, then compares its tail with one list after another until one
 * matches. The choosers join those lists into text held in static buffers, filled on first use and
 * returned again on later calls. An ending added to a list therefore reaches both the
 * classification and the chooser.
 */
#include "resources/file_kinds.h"

#include <cstring>
#include <iterator>

// Entries are written in lower case and without the leading dot: has_ending lowers only the name's
// characters, so a capital here would never match. An entry may contain a dot itself, so
// "a.mesh.xml" matches "mesh.xml" while "a.xml" matches nothing.
const char* const MODEL_ENDINGS[] = {
    "3d",     "3ds", "3mf",  "ac",       "ac3d", "acc",  "amf",  "ase", "ask", "assbin",  "b3d",       "blend",
    "bsp",    "bvh", "cob",  "csm",      "dae",  "dxf",  "enff", "fbx", "glb", "gltf",    "hmp",       "ifc",
    "ifczip", "iqm", "irr",  "irrmesh",  "lwo",  "lws",  "lxo",  "md2", "md3", "md5anim", "md5camera", "md5mesh",
    "mdc",    "mdl", "mesh", "mesh.xml", "mot",  "ms3d", "ndo",  "nff", "obj", "off",     "ogex",      "pk3",
    "ply",    "pmx", "prj",  "q3o",      "q3s",  "raw",  "scn",  "sib", "smd", "step",    "stl",       "stp",
    "ter",    "uc",  "vta",  "x",        "x3d",  "x3db", "xgl",  "zae", "zgl",
};
const size_t MODEL_ENDING_COUNT = std::size(MODEL_ENDINGS);

namespace {

constexpr const char* ENVIRONMENT_ENDINGS[] = {"map"};
constexpr const char* PICTURE_ENDINGS[] = {"png", "jpg", "jpeg"};

// Folds A to Z only, whatever the locale; other bytes, negative char values included, pass through
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the name ends in "." and ending, in any case, with something
// before the dot ("x.obj", not ".obj" alone, which names no model).
bool has_ending(const char* name, size_t length, const char* ending) {
    const size_t ending_length = std::strlen(ending);
    // The 2 stands for the dot and at least one character before it, which also keeps tail[-1]
    // inside the name: "x.obj" has 5 characters and passes, ".obj" has 4 and fails.
    if (length < ending_length + 2) return false;
    const char* tail = name + length - ending_length;
    if (tail[-1] != '.') return false;
    for (size_t i = 0; i < ending_length; ++i) {
        if (lower(tail[i]) != ending[i]) return false;
    }
    return true;
}

template <size_t N>
bool has_any_ending(const char* name, size_t length, const char* const (&endings)[N]) {
    for (const char* ending : endings) {
        if (has_ending(name, length, ending)) return true;
    }
    return false;
}

bool is_model_name(const char* name, size_t length) {
    for (size_t i = 0; i < MODEL_ENDING_COUNT; ++i) {
        if (has_ending(name, length, MODEL_ENDINGS[i])) return true;
    }
    return false;
}

// Appends "*.a;*.b;..." for the endings to the pattern in buffer (which
// holds `used` characters); the buffers are sized for their lists.
template <size_t N>
size_t append_patterns(char (&buffer)[N], size_t used, const char* const* endings, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const size_t length = std::strlen(endings[i]);
        const size_t needed = (used > 0 ? 1 : 0) + 2 + length;
        // Stopping at equality keeps a byte for the terminator. An ending that does not fit is
        // left out whole, along with those after it, so the pattern never ends in half an entry.
        if (used + needed >= N) break;
        if (used > 0) buffer[used++] = ';';
        buffer[used++] = '*';
        buffer[used++] = '.';
        std::memcpy(buffer + used, endings[i], length);
        used += length;
    }
    buffer[used] = '\0';
    return used;
}

}  // namespace

FileKind file_kind_of_name(const char* path) {
    if (path == nullptr) return FileKind::other;
    const char* name = path;
    // Both separators count on every platform, and dots in directory names are ignored:
    // "a.obj/readme" is judged as "readme". A path ending in a separator leaves an empty name,
    // which gives other.
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    const size_t length = std::strlen(name);
    if (has_ending(name, length, "plg")) return FileKind::plg_object;
    if (has_any_ending(name, length, ENVIRONMENT_ENDINGS)) return FileKind::environment;
    if (has_any_ending(name, length, PICTURE_ENDINGS)) return FileKind::picture;
    if (is_model_name(name, length)) return FileKind::model;
    return FileKind::other;
}

const char* model_chooser_pattern() {
    static char pattern[1024];
    // Static storage starts zeroed, so an empty first character means the pattern has not been
    // built yet.
    if (pattern[0] == '\0') append_patterns(pattern, 0, MODEL_ENDINGS, MODEL_ENDING_COUNT);
    return pattern;
}

// An env.map or a picture to pack into one.
const char* environment_chooser_pattern() {
    static char pattern[64];
    if (pattern[0] == '\0') {
        const size_t used = append_patterns(pattern, 0, ENVIRONMENT_ENDINGS, std::size(ENVIRONMENT_ENDINGS));
        // Continues at used, overwriting the first call's terminator, which gives
        // "*.map;*.png;*.jpg;*.jpeg", 24 characters of the 64.
        append_patterns(pattern, used, PICTURE_ENDINGS, std::size(PICTURE_ENDINGS));
    }
    return pattern;
}
