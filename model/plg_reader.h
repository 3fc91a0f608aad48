// Reads a PLG text file into g_mesh.
#pragma once

#include <cstdint>
#include <cstdio>

#include "model/mesh.h"

// Result codes of read_plg. 0 and -1..-10 are the format's own; the codes
// from -11 on refuse files that break the store's limits.
enum PlgResult : int {
    PLG_OK = 0,
    PLG_BAD_HEADER = -1,
    PLG_MISSING_VERTICES = -4,
    PLG_BAD_VERTEX = -5,
    PLG_MISSING_POLYGONS = -6,
    PLG_EMPTY_POLYGON_LINE = -7,
    PLG_ONLY_COLOUR = -8,
    PLG_MISSING_INDEX = -9,
    PLG_TOO_MANY_POINTS = -10,
    PLG_TOO_MANY_VERTICES = -11,
    PLG_TOO_MANY_TRIANGLES = -12,
    PLG_NEGATIVE_COUNT = -13,
    PLG_INDEX_OUT_OF_RANGE = -14,
    PLG_BAD_COORDINATE = -15,
    PLG_TOKEN_TOO_LONG = -16,
    // The stream reported a read error (for instance a directory opened as
    // a file); without it the error would pass for the end of the file.
    PLG_READ_ERROR = -17,
};

// Reads every object of the stream (opened for reading, text mode) into
// g_mesh, scaling coordinates by g_mesh.scale. Returns 0 and closes the
// stream on success; on failure returns the first fault's code at once and
// leaves the stream open. Writes a progress line per object on stdout
// (within the bound below).
int read_plg(FILE* stream);

// What one file costs is bounded by what it can add to the store. An
// object that adds anything holds at least one vertex (its polygons may
// only name its own vertices), so a file that reads has at most
// MAX_VERTICES of those, and each costs its own lines. An object of 0
// vertices and 0 polygons adds nothing (a header whose counts are not
// numbers, a comment line of three words), yet each took a progress line
// and a scan: a 1 GB file of nothing but such headers printed 7.9 GB and
// kept every edition busy for minutes. So they get progress lines only up
// to the same number as the objects that can add to the store; past that
// they are read, counted and checked as before, with one line at the end
// saying how many there were, and what they cost is reading their bytes,
// as for blank lines. Nothing is refused for it: every file the reader
// accepted it still accepts with the same mesh, so a file whose objects fit
// the store reads as before, and one of up to this many empty objects also
// prints as before.
constexpr int32_t PLG_QUIET_EMPTY_OBJECTS_AFTER = MAX_VERTICES;

// False: no per-object progress lines at all (a thumbnailer logs what it
// runs, and the lines say nothing there). True by default.
extern bool g_plg_progress_lines;

// The fixed message the open command shows for a result code (nullptr for 0).
const char* plg_result_message(int code);

// Where the last read stood, for diagnostics (glint check): the 1-based
// number of the last physical line read (0 before any), the number of
// objects whose header was read, and the four-point polygons that were kept
// as one triangle because their fourth point repeated one of the first three.
// The physical lines of the first few of those collapsed polygons are kept
// so a report can point at them.
constexpr int32_t PLG_REPORTED_QUAD_LINES = 16;
// Line numbers are 64-bit: blank lines cost no store, so a file may hold
// more lines than 32 bits count.
//
// Headers whose counts are not whole numbers (atoi reads "a" as 0 and "3x"
// as 3) are counted with the lines of the first few, and the first header
// whose name starts with '#' is kept: other formats' comment lines read here
// as objects named "#", which is rarely what the file's author meant.
struct PlgReadReport {
    int64_t line;
    int32_t objects;
    int32_t collapsed_quads;
    int64_t collapsed_quad_lines[PLG_REPORTED_QUAD_LINES];
    int32_t wordy_headers;
    int64_t wordy_header_lines[PLG_REPORTED_QUAD_LINES];
    int64_t hash_header_line;  // 0 when no header's name starts with '#'
};
extern PlgReadReport g_plg_report;

// Where the progress lines go; stdout unless a caller (glint check --json)
// redirects them.
extern FILE* g_plg_progress_stream;

// The integer value of a count, point count or index token, read the way
// atoi reads it (leading white space, an optional sign, the digits up to the
// first non-digit; 0 when there are none), saturating to INT32_MAX or
// INT32_MIN when the digits leave the signed 32-bit range.
int32_t plg_atoi(const char* text);
