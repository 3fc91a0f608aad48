// The far-to-near order of the draw list: a least-significant-digit radix
// sort on each key's distance below the frame's largest key.
#include "render/draw_order.h"

#include <cstring>

#include "render/draw_order_avx2.h"
#include "render/kernel_path.h"

DrawList g_draw_list;

namespace {

// The entries of g_draw_list between the passes of the radix sort.
DrawEntry g_sort_scratch[MAX_TRIANGLES];

// Digits of at most 12 bits keep the passes few (two for the keys of a
// usual frame, whose span is below 2^24) and the counts small enough to
// stay in the first-level cache beside the entries. The digits of a span
// are made equal in width (two of 7 bits rather than 12 and 2), which keeps
// the counts to clear and add up few. A count never exceeds the number of
// entries, MAX_TRIANGLES, so 16 bits hold it.
constexpr int RADIX_MAX_BITS = 12;
constexpr uint32_t RADIX_MAX_BUCKETS = 1u << RADIX_MAX_BITS;
constexpr int RADIX_PASSES = 3;  // 36 bits cover every 32-bit span
static_assert(MAX_TRIANGLES <= 0xFFFF, "radix counts are 16-bit");
uint16_t g_radix_counts[RADIX_PASSES][RADIX_MAX_BUCKETS];

// The distance of a key below the largest key of the frame, as an unsigned
// number: ascending distance is descending key, and the difference of two
// signed 32-bit values always fits 32 unsigned bits. The keys of a frame
// span far less than 32 bits, so fewer passes are needed.
inline uint32_t distance_below(int32_t largest, int32_t key) {
    return static_cast<uint32_t>(largest) - static_cast<uint32_t>(key);
}

struct KeyRange {
    int32_t largest, smallest;
};

KeyRange key_range_plain(const DrawEntry* entries, int32_t first, int32_t end, KeyRange range) {
    for (int32_t i = first; i < end; ++i) {
        const int32_t key = entries[i].key;
        range.largest = key > range.largest ? key : range.largest;
        range.smallest = key < range.smallest ? key : range.smallest;
    }
    return range;
}

// The largest and smallest key of the count >= 1 entries.
KeyRange key_range(const DrawEntry* entries, int32_t count) {
    KeyRange range{entries[0].key, entries[0].key};
    int32_t done = 1;
#if GLINT_HAS_AVX2_KERNELS
    if (kernel_path() == KernelPath::avx2) done = key_range_avx2(entries, count, &range.largest, &range.smallest);
#endif
    return key_range_plain(entries, done, count, range);
}

// Counts into the offsets at which each digit's entries start, in place.
void exclusive_sums_plain(uint16_t* counts, uint32_t first, uint32_t end, uint16_t offset) {
    for (uint32_t d = first; d < end; ++d) {
        const uint16_t n = counts[d];
        counts[d] = offset;
        offset = static_cast<uint16_t>(offset + n);
    }
}

void exclusive_sums(uint16_t* counts, uint32_t buckets, bool avx2) {
    uint32_t done = 0;
    uint16_t offset = 0;
#if GLINT_HAS_AVX2_KERNELS
    if (avx2) done = exclusive_sums_avx2(counts, buckets, &offset);
#else
    (void)avx2;
#endif
    exclusive_sums_plain(counts, done, buckets, offset);
}

// One digit of a distance below the largest key. The distances are below
// 2^(Passes * width), so the last digit needs no mask, and the first no
// shift.
template <int Pass, int Passes>
inline uint32_t radix_digit(uint32_t distance, int width, uint32_t mask) {
    const uint32_t shifted = Pass == 0 ? distance : distance >> (Pass * width);
    return Pass == Passes - 1 ? shifted : shifted & mask;
}

// The passes from Pass on, each moving the entries from "from" to "to" in
// the order of its digit, stable; the last one leaves them in
// g_draw_list.entries.
template <int Pass, int Passes>
void radix_passes(DrawEntry* from, DrawEntry* to, int32_t count, int32_t largest, int width, bool avx2) {
    if constexpr (Pass == Passes) {
        if (from != g_draw_list.entries) std::memcpy(g_draw_list.entries, from, sizeof(DrawEntry) * count);
    } else {
        const uint32_t buckets = 1u << width;
        const uint32_t mask = buckets - 1;
        uint16_t* counts = g_radix_counts[Pass];
        exclusive_sums(counts, buckets, avx2);
        // Two entries a turn; the second's count is read after the first's
        // is stored, since both may fall in one bucket.
        const DrawEntry* next = from;
        const DrawEntry* const pairs_end = from + (count & ~1);
        for (; next != pairs_end; next += 2) {
            const DrawEntry first = next[0], second = next[1];
            to[counts[radix_digit<Pass, Passes>(distance_below(largest, first.key), width, mask)]++] = first;
            to[counts[radix_digit<Pass, Passes>(distance_below(largest, second.key), width, mask)]++] = second;
        }
        if ((count & 1) != 0)
            to[counts[radix_digit<Pass, Passes>(distance_below(largest, next->key), width, mask)]++] = *next;
        radix_passes<Pass + 1, Passes>(to, from, count, largest, width, avx2);
    }
}

// Passes passes of a least-significant-digit radix sort over digits of
// width bits of each entry's distance below the largest key.
template <int Passes>
void radix_sort(int32_t count, int32_t largest, int width) {
    const uint32_t buckets = 1u << width;
    const uint32_t mask = buckets - 1;
    for (int pass = 0; pass < Passes; ++pass) std::memset(g_radix_counts[pass], 0, sizeof(uint16_t) * buckets);
    const DrawEntry* entries = g_draw_list.entries;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t distance = distance_below(largest, entries[i].key);
        ++g_radix_counts[0][radix_digit<0, Passes>(distance, width, mask)];
        if constexpr (Passes > 1) ++g_radix_counts[1][radix_digit<1, Passes>(distance, width, mask)];
        if constexpr (Passes > 2) ++g_radix_counts[2][radix_digit<2, Passes>(distance, width, mask)];
    }
    radix_passes<0, Passes>(g_draw_list.entries, g_sort_scratch, count, largest, width,
                            kernel_path() == KernelPath::avx2);
}

}  // namespace

// Linear in the number of entries and stable by construction, so equal keys
// keep ascending triangle index and every frame is reproducible.
void sort_draw_list() {
    const int32_t count = g_draw_list.count;
    if (count < 2) return;
    const KeyRange range = key_range(g_draw_list.entries, count);
    const uint32_t span = distance_below(range.largest, range.smallest);
    // Equal keys everywhere: the list is in order already.
    if (span == 0) return;
    const int bits = 32 - __builtin_clz(span);
    const int passes = (bits + RADIX_MAX_BITS - 1) / RADIX_MAX_BITS;
    const int width = (bits + passes - 1) / passes;
    if (passes == 1)
        radix_sort<1>(count, range.largest, width);
    else if (passes == 2)
        radix_sort<2>(count, range.largest, width);
    else
        radix_sort<3>(count, range.largest, width);
}

int compare_draw_entries(const DrawEntry* p, const DrawEntry* q) {
    if (p->key > q->key) return -1;
    if (p->key < q->key) return 1;
    return 0;
}
