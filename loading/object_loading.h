// Reading an object without a window: the file opened as the viewer opens
// it, read into the store and prepared for drawing, and the initial view.
// The open command, glint, the tests, the benchmarks and the fuzz targets
// all load objects through here, so each sees exactly the viewer's object.
// Nothing here reaches the platform layer.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens path for reading its bytes as they are (the reader applies its own
// line rules, alike in every edition). Only a regular file can be opened: the
// C library here opens a folder happily and then reads nothing, which would
// pass for an empty object, and a FIFO would block the window for ever
// waiting for a writer (it is opened without blocking and refused). Returns
// nullptr on failure with errno telling why (EISDIR for a folder, ENXIO for
// a FIFO, device or socket).
FILE* open_object_file(const char* path);

// The degrees an arrow key turns by after an open, until Options sets
// another step.
constexpr int32_t INITIAL_ARROW_STEP = 2;

// The steps of an open that touch no window: steps reset, scale 1, read,
// centre, tables, normals, centroids, and the initial view from the extent.
// Returns the reader's result code; on a nonzero code nothing is prepared
// and the stream is still open.
int read_and_prepare_object(FILE* stream);

// The view an open starts from: these angles, the distance as a fraction of
// the extent the reader measured, and a zoom step of a hundredth of it.
constexpr int32_t INITIAL_YAW = 0;
constexpr int32_t INITIAL_PITCH = 60;
constexpr int32_t INITIAL_DISTANCE_TIMES = 3, INITIAL_DISTANCE_PER = 2;  // 3/2 of the extent
// The viewer's 32-bit arithmetic is exact while coordinates and distance
// stay below 8192: the largest extent whose initial distance does, for the
// objects glint makes (about their centre: placed for the first view, their
// first distance is the framing one, which keeps the frame exact too).
constexpr int32_t LARGEST_EXACT_EXTENT = (8192 * INITIAL_DISTANCE_PER - 1) / INITIAL_DISTANCE_TIMES;
void set_initial_view();
