// Whether the viewer's 32-bit facing test can wrap for a converted model,
// and the largest extent at which it cannot.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/glint/convert/convert_fit.h"

// The viewer decides whether a triangle faces it with a 32-bit dot product
// of its unnormalised face normal and the way to the eye (facing_bound.h).
// For very large triangles that value can wrap at some view at the initial
// distance (3/2 of the extent the file gives it, placed as written:
// convert_place.h). Works the objects out as the viewer will
// once it has read them (one mesh, centred) and returns how many triangles
// are at risk at any yaw and pitch and any distance up to the initial one;
// *safe_extent is an estimate of the largest extent at which none would be
// (the reach grows with the cube of the size).
int64_t count_facing_overflow_risks(const std::vector<ConvertedObject>& objects, int32_t extent, int32_t* safe_extent);

// The largest extent from 1 to highest at which no triangle of the fitted
// model (as fit_model left it) can wrap, found by converting it again at
// trial extents and checking each exactly; *objects and *report hold the
// model converted at that extent. 0 when none is found (then *objects and
// *report are left alone).
int32_t largest_facing_safe_extent(const SourceModel& fitted, bool simplified, const FitLimits& limits, int32_t highest,
                                   std::vector<ConvertedObject>* objects, FitReport* report);
