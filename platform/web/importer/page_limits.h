// What the browser page takes on when it converts a model: the files it
// reads for one model, in all. The time a read may take is glint convert's
// own default rule (convert_fence.h); both reach the page's scripts through
// the shared numbers.
#pragma once

#include <cstdint>

#include "tools/glint/convert/convert_fence.h"

constexpr int32_t PAGE_MODEL_MAX_MB = 64;
