// What kind of file a name is, by its ending: a PLG object the viewer reads
// itself, a model of another format for the converter, an env.map, or a
// picture to pack into one. The open commands' choosers offer these
// patterns, and a file dropped on the window or named on the command line
// goes to the command its kind says.
#pragma once

#include <cstddef>

enum class FileKind {
    plg_object,   // *.plg
    model,        // a format the converter reads (OBJ, STL, glTF, ...)
    environment,  // *.map, as env.map
    picture,      // *.png, *.jpg, *.jpeg: packed into an env.map
    other,
};

// By the name's ending, in any case; a folder part is ignored.
FileKind file_kind_of_name(const char* path);

// The endings (without the dot, lower case) of the models the converter
// reads: what its importer lists, less the plain "xml" that every XML file
// has. Tests hold this list against the importer's own.
extern const char* const MODEL_ENDINGS[];
extern const size_t MODEL_ENDING_COUNT;

// The choosers' patterns, "*.a;*.b" (the common dialogs' form; each backend
// writes them its own way).
const char* model_chooser_pattern();
const char* environment_chooser_pattern();
