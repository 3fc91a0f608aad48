// One triangle of the solid frame's draw list: what the depth order sorts
// and what the triangle filler walks, so both can see it without seeing each
// other.
#pragma once

#include <cstdint>

struct DrawEntry {
    int32_t key;  // sum of the three vertices' depth keys
    int32_t triangle_index;
};
