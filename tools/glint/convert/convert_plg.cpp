/*
 * Turns object names into single header tokens and writes the objects as PLG text. The writer
 * prints names as they stand, so name_objects has to run before it: a blank left in a name would
 * push the two counts out of their places in the header. Chosen names, mesh names and the fallback
 * all pass through sanitise_object_name.
 */
#include "tools/glint/convert/convert_plg.h"

#include "tools/glint/files/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Names

std::string sanitise_object_name(const std::string& name) {
    std::string clean;
    for (const char ch : name) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        // Bytes up to the blank split the header's tokens or, like Ctrl-Z,
        // end a text-mode read; DEL is no better.
        clean.push_back(byte <= 0x20 || byte == 0x7F ? '_' : ch);
    }
    if (clean.size() > MAX_OBJECT_NAME) {
        // clean[cut] is the first byte dropped. With a two-byte character at bytes 98 and 99, byte
        // 99 is a continuation, so cut falls to 98 and the whole character goes.
        size_t cut = MAX_OBJECT_NAME;
        // Never end inside a UTF-8 sequence: back off its continuation bytes.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    // Reached by an empty name, or when the cut backed off to 0 through nothing but continuation
    // bytes.
    if (clean.empty()) clean = "object";
    return clean;
}

void name_objects(std::vector<ConvertedObject>* objects, const std::string& chosen, const std::string& fallback) {
    if (!chosen.empty()) {
        if (objects->size() == 1) {
            (*objects)[0].name = sanitise_object_name(chosen);
            return;
        }
        for (size_t i = 0; i < objects->size(); ++i) {
            // The suffix comes off the limit first, so the number survives a long name: "_12"
            // leaves 96 bytes for the base.
            const std::string suffix = "_" + std::to_string(i + 1);
            std::string base = sanitise_object_name(chosen);
            base = sanitise_object_name(base.substr(0, MAX_OBJECT_NAME - suffix.size()));
            if (base.size() + suffix.size() > MAX_OBJECT_NAME) base.resize(MAX_OBJECT_NAME - suffix.size());
            (*objects)[i].name = base + suffix;
        }
        return;
    }
    for (ConvertedObject& object : *objects) {
        object.name = sanitise_object_name(object.name.empty() ? fallback : object.name);
    }
}

// ---------------------------------------------------------------------------
// Writing

void write_plg_objects(FILE* out, const std::vector<ConvertedObject>& objects) {
    for (const ConvertedObject& object : objects) {
        // The counts must match the lines that follow; indices are written as stored, with no
        // offset for earlier objects.
        std::fprintf(out, "%s %zu %zu\n", object.name.c_str(), object.vertices.size(), object.triangles.size());
        for (const ConvertedVertex& v : object.vertices) std::fprintf(out, "%d %d %d\n", v.x, v.y, v.z);
        // The colour (first token) is read and ignored by the viewer.
        for (const ConvertedTriangle& t : object.triangles) std::fprintf(out, "1 3 %d %d %d\n", t.a, t.b, t.c);
    }
}

bool write_plg_file(const char* path, const std::vector<ConvertedObject>& objects, std::string* error) {
    OutputFile out;
    if (!open_output(&out, path, {}, error)) return false;
    write_plg_objects(out.stream, objects);
    return commit_output(&out, error);
}
