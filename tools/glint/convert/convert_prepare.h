// What glint convert reads of a model itself before the importer library
// does: the structure a format lets it check cheaply, so a damaged file is
// refused at once instead of when the importer's time runs out, and a
// reading of a valid file that the library takes in linear time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// False, with the reason in *error, when the file's own structure shows it
// damaged where the importer would spin rather than fail: a PLY file (one
// that begins "ply", whatever its name, as the library takes it) whose
// header never reaches its end_header line. Anything else passes.
bool check_model_structure(const char* path, std::string* error);

// The PLY header is searched this many bytes at a time; a line that
// straddles two of them is found all the same.
constexpr size_t PLY_HEADER_CHUNK = size_t{1} << 20;

// The library's OBJ reader looks each "o NAME" up among every object read
// before it, so a file of many objects takes time quadratic in their
// number; "g NAME" makes a new object the same way without the look-up.
// When every object line is a plain "o NAME" whose name comes once (and is
// not the name of the library's default object), the file has no groups,
// and its lines end at LF alone (no CR but before LF, no NUL or form feed,
// which the library also ends lines at), the two read alike, and this
// returns true with the text's object lines turned into group lines in
// *rewritten. Files of fewer than MIN_REWRITTEN_OBJECTS objects, where the
// look-up costs nothing worth saving, are left as they are (false), as is
// any other file.
constexpr int64_t MIN_REWRITTEN_OBJECTS = 1000;
bool obj_objects_as_groups(const std::string& text, std::string* rewritten);

// True for a path the library reads as OBJ by its name (".obj" in any case).
bool named_as_obj(const char* path);
