// Naming the converted objects and writing them as a PLG file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/glint/convert/convert_fit.h"

// A name the PLG reader takes as one header token: control characters and
// white space become '_', at most 99 bytes (cut at a UTF-8 character
// boundary), never empty.
constexpr size_t MAX_OBJECT_NAME = 99;
std::string sanitise_object_name(const std::string& name);

// Names the objects: with a chosen name, that name for a single object and
// NAME_1, NAME_2, ... for several; otherwise each mesh's own name, or the
// fallback (the file's stem) for meshes without one.
void name_objects(std::vector<ConvertedObject>* objects, const std::string& chosen, const std::string& fallback);

// The PLG text of the objects: per object the header "name V P", V vertex
// lines and P lines "1 3 a b c".
void write_plg_objects(FILE* out, const std::vector<ConvertedObject>& objects);

// Writes the objects to path through a temporary file in the same folder,
// so a failed write never leaves a partial file under the final name.
bool write_plg_file(const char* path, const std::vector<ConvertedObject>& objects, std::string* error);
