// Whether the viewer's 32-bit facing test can wrap for a converted model.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/glint/convert_fit.h"

// The viewer decides whether a triangle faces it with a 32-bit dot product
// of its unnormalised face normal and the way to the eye. For very large
// triangles that product can wrap from some view at the initial distance
// (3/2 of the extent). Returns how many triangles are at risk and, in
// *safe_extent, the largest extent at which none would be.
int64_t count_facing_overflow_risks(const std::vector<ConvertedObject>& objects, int32_t extent, int32_t* safe_extent);
