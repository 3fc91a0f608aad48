// Where glint puts the objects it writes (glint shape, glint convert), so
// that the viewer's first view shows each whole.
//
// The viewer starts every object at yaw 0, pitch 60 and distance
// extent * 3 / 2, where the extent is the largest coordinate magnitude of
// the file as read, before the object is centred on its bounding box. So a
// writer chooses the first distance by where it puts the object: moved
// along x, the object keeps its shape and, once centred, every coordinate
// the viewer draws, while its extent grows to whatever the first view
// needs. Files made elsewhere are not touched and open as they always did.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

using FilePoint = std::array<int32_t, 3>;  // file x, y, z, as a PLG file holds them

// How far to move every point along the file's x axis so that the viewer's
// first view of them (read as one file) frames all of them with the
// framing margin: the extent becomes the smallest whose first distance is
// at least the framing distance of that view. 0 when the first view shows
// them whole already (or there is nothing to frame). The move keeps the
// side the bounding box's middle lies on, so the viewer's centring (which
// halves towards zero) lands every point exactly where it would without
// it. Loads the points into the mesh store to measure.
int32_t first_view_shift(const std::vector<FilePoint>& points);

// The first distance the viewer starts from for these points as written.
int32_t first_view_distance(const std::vector<FilePoint>& points);
