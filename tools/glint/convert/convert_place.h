// Where the converted objects go in the written file: moved along x so
// that the viewer's first view shows them whole (objects/first_view.h).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/glint/convert/convert_fit.h"

// Moves every vertex of the objects along the file's x axis by the first
// view's shift and returns the first distance the viewer will start from.
int32_t place_for_first_view(std::vector<ConvertedObject>* objects);
