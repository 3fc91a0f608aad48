// The AVX2 halves of two steps of the draw list's sort, sixteen or eight
// elements at a time. Each takes the whole vectors at the front, gives bit
// for bit what the plain step gives for them, and returns how far it got;
// the plain step finishes the rest.
#pragma once

#include <cstdint>

#include "render/draw_entry.h"
#include "render/kernel_path.h"

#if GLINT_HAS_AVX2_KERNELS

// The largest and smallest key among the entries of the whole blocks of
// eight in the first count (count >= 1), starting from entries[0].key.
// Returns how many entries it looked at.
int32_t key_range_avx2(const DrawEntry* entries, int32_t count, int32_t* largest, int32_t* smallest);

// Turns counts[0..buckets) into the offset at which each digit's entries
// start, for the whole blocks of sixteen. Returns how many counts it did and
// leaves in *offset the offset of the first it did not.
uint32_t exclusive_sums_avx2(uint16_t* counts, uint32_t buckets, uint16_t* offset);

#endif
