// Two steps of the draw list's sort with AVX2: the key range, eight entries
// at a time, and the counts' running sums, sixteen at a time.
#include "render/draw_order_avx2.h"

#include <immintrin.h>

GLINT_AVX2_TARGET int32_t key_range_avx2(const DrawEntry* entries, int32_t count, int32_t* largest_key,
                                         int32_t* smallest_key) {
    __m256i largest = _mm256_set1_epi32(entries[0].key);
    __m256i smallest = largest;
    const int32_t whole = count & ~7;
    for (int32_t i = 0; i < whole; i += 8) {
        // Eight entries are eight keys between eight triangle indices; one
        // shuffle takes the keys of both loads (in an order that does not
        // matter here).
        const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i)));
        const __m256 b = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i + 4)));
        const __m256i keys = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
        largest = _mm256_max_epi32(largest, keys);
        smallest = _mm256_min_epi32(smallest, keys);
    }
    largest = _mm256_max_epi32(largest, _mm256_permute2x128_si256(largest, largest, 1));
    largest = _mm256_max_epi32(largest, _mm256_shuffle_epi32(largest, 0x4E));
    largest = _mm256_max_epi32(largest, _mm256_shuffle_epi32(largest, 0xB1));
    smallest = _mm256_min_epi32(smallest, _mm256_permute2x128_si256(smallest, smallest, 1));
    smallest = _mm256_min_epi32(smallest, _mm256_shuffle_epi32(smallest, 0x4E));
    smallest = _mm256_min_epi32(smallest, _mm256_shuffle_epi32(smallest, 0xB1));
    *largest_key = _mm256_cvtsi256_si32(largest);
    *smallest_key = _mm256_cvtsi256_si32(smallest);
    return whole;
}

// Sums within each half by shifted adds, the low half's total carried into
// the high half, then the running total of all before; the exclusive sum is
// the inclusive one less the count itself.
GLINT_AVX2_TARGET uint32_t exclusive_sums_avx2(uint16_t* counts, uint32_t buckets, uint16_t* offset) {
    const __m256i last_of_half = _mm256_set1_epi16(0x0F0E);
    __m256i running = _mm256_setzero_si256();
    const uint32_t whole = buckets & ~15u;
    for (uint32_t d = 0; d < whole; d += 16) {
        __m256i* at = reinterpret_cast<__m256i*>(counts + d);
        const __m256i n = _mm256_loadu_si256(at);
        __m256i sum = _mm256_add_epi16(n, _mm256_slli_si256(n, 2));
        sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 8));
        const __m256i half_totals = _mm256_shuffle_epi8(sum, last_of_half);
        sum = _mm256_add_epi16(sum, _mm256_permute2x128_si256(half_totals, half_totals, 0x08));
        sum = _mm256_add_epi16(sum, running);
        _mm256_storeu_si256(at, _mm256_sub_epi16(sum, n));
        const __m256i totals = _mm256_shuffle_epi8(sum, last_of_half);
        running = _mm256_permute2x128_si256(totals, totals, 0x11);
    }
    *offset = static_cast<uint16_t>(_mm256_extract_epi16(running, 0));
    return whole;
}
