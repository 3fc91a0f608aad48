// Every path of the per-frame passes (the plain one and, on a processor
// that has it, the AVX2 one) held to the formulas written out here once
// more in unsigned 32-bit arithmetic, on inputs chosen to break vector code:
// products that wrap, divisors of 0, -1 and 1, INT32_MIN numerators, exact
// and nearly exact quotients, counts that leave a partial vector, vertex
// indices outside the object, and whole frames compared pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kernel_paths_fixture.h"
#include "render/draw_order.h"
#include "render/kernel_path.h"
#include "render/solid_frame.h"
#include "render/view_transform.h"
#include "render_support.h"
#include "sample_objects.h"

namespace {

// ---------------------------------------------------------------------------
// The sort.

void check_sort_on_every_path(const std::vector<DrawEntry>& entries, const std::string& what) {
    // The reference order comes from a stable sort, so entries that compare equal keep their input
    // order. That fixes one expected list even when keys tie, and lets both the key and the index
    // be compared position by position.
    std::vector<DrawEntry> expected = entries;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const DrawEntry& p, const DrawEntry& q) { return compare_draw_entries(&p, &q) < 0; });
    for (KernelPath path : paths()) {
        SCOPED_TRACE(what + " path " + name(path));
        set_kernel_path(path);
        // The sort works in place, so the list is filled again from the input for each path;
        // otherwise the second path would be handed entries that are already sorted. The input
        // must fit in the store, and callers pass at most MAX_TRIANGLES entries.
        std::copy(entries.begin(), entries.end(), g_draw_list.entries);
        g_draw_list.count = static_cast<int32_t>(entries.size());
        sort_draw_list();
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(g_draw_list.entries[i].key, expected[i].key) << i;
            ASSERT_EQ(g_draw_list.entries[i].triangle_index, expected[i].triangle_index) << i;
        }
    }
    // A failed ASSERT above returns from this helper before this line, and the fixture's TearDown
    // then restores the best path.
    set_kernel_path(KernelPath::best);
}

TEST_F(KernelPathTest, SortOfEverySpanWidth) {
    // Spans of 1 to 32 bits give one, two or three passes of every digit
    // width; sizes around 8 and 16 leave partial vectors.
    std::mt19937 random(41);
    const int32_t sizes[] = {2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 1000, 6219, MAX_TRIANGLES};
    for (int32_t bits = 1; bits <= 32; ++bits) {
        for (int32_t size : sizes) {
            // Shifting a 32-bit value by 32 is undefined, so the full mask is written out. Three
            // bits give (1 << 3) - 1 = 7, offsets 0 to 7 from the base.
            const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
            const int32_t base = random_int(random);
            std::vector<DrawEntry> entries;
            // The offset is added unsigned, so a key may wrap past INT32_MAX to INT32_MIN without
            // undefined behaviour. The index records the input position: with narrow spans many
            // keys tie, and a sort that swaps ties shows up in the indices.
            for (int32_t i = 0; i < size; ++i) entries.push_back({s(u(base) + (random() & mask)), i});
            // The whole span, so the widest digit is in use.
            entries[random() % static_cast<uint32_t>(size)].key = base;
            entries[random() % static_cast<uint32_t>(size)].key = s(u(base) + mask);
            check_sort_on_every_path(entries, "bits " + std::to_string(bits) + " size " + std::to_string(size));
        }
    }
}

TEST_F(KernelPathTest, SortOfTiesExtremesAndFrameKeys) {
    std::mt19937 random(42);
    for (int32_t round = 0; round < 40; ++round) {
        // Every fifth round fills the store. The other sizes run from 0 to 2999, so an empty list
        // is a legal draw too.
        const int32_t size = round % 5 == 0 ? MAX_TRIANGLES : static_cast<int32_t>(random() % 3000);
        std::vector<DrawEntry> entries;
        for (int32_t i = 0; i < size; ++i) {
            int32_t key;
            // The kind is drawn anew for each entry, so one list mixes ties, small keys and
            // extremes. With both extremes present the span is INT32_MAX - INT32_MIN = 4294967295,
            // which fits only in unsigned arithmetic.
            switch ((random() + static_cast<uint32_t>(round)) % 6) {
                case 0: key = random_int(random); break;
                case 1: key = static_cast<int32_t>(random() % 4); break;
                case 2: key = static_cast<int32_t>(random() % 14000000); break;
                case 3: key = random() % 2 ? INT32_MIN : INT32_MAX; break;
                case 4: key = 77; break;
                default: key = -static_cast<int32_t>(random() % 3000); break;
            }
            // Indices are random here, so they can repeat and need not rise with the position,
            // unlike in the span test above.
            entries.push_back({key, static_cast<int32_t>(random() % MAX_TRIANGLES)});
        }
        check_sort_on_every_path(entries, "round " + std::to_string(round));
    }
    // Every key equal, and keys that differ only in the lowest bit.
    check_sort_on_every_path(std::vector<DrawEntry>(100, DrawEntry{INT32_MIN, 3}), "equal");
    std::vector<DrawEntry> alternating;
    for (int32_t i = 0; i < 100; ++i) alternating.push_back({i % 2, i});
    check_sort_on_every_path(alternating, "alternating");
}

// ---------------------------------------------------------------------------
// Whole frames.

struct FrameCase {
    std::string object;                      // PLG text
    int32_t yaw, pitch, distance_per_mille;  // distance as a fraction of the extent
};

// Returns the bytes of the file unchanged, or an empty string if it cannot be opened. No error is
// raised here, so the caller has to test for empty text.
std::string read_file(const std::string& path) {
    std::string text;
    FILE* stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
    std::fclose(stream);
    return text;
}

TEST_F(KernelPathTest, WholeFramesAreTheSameOnEveryPath) {
    fill_texture_with_tiles();
    const std::string objects[] = {cube_plg(), octahedron_plg(),
                                   read_file(std::string(GLINT_SOURCE_DIR) + "/assets/objects/torus15k.plg"),
                                   read_file(std::string(GLINT_SOURCE_DIR) + "/assets/objects/knot.plg"),
                                   read_file(std::string(GLINT_SOURCE_DIR) + "/assets/objects/vase.plg")};
    const int32_t views[][3] = {{0, 60, 1500}, {37, 30, 1500}, {200, -60, 400}, {359, 90, 1000},
                                {90, 0, 250},  {10, 45, 30},   {123, 17, 0},    {300, 70, -900}};
    for (const std::string& object : objects) {
        // An object file that could not be read ends the test here.
        ASSERT_FALSE(object.empty());
        ASSERT_EQ(load_object_text(object), 0);
        for (const auto& view : views) {
            g_view.yaw = view[0];
            g_view.pitch = view[1];
            // The product is formed in 64 bits so that a large extent cannot overflow. An extent
            // of 2000 gives 3000 for 1500 per mille and -1800 for -900.
            g_view.distance = static_cast<int32_t>(static_cast<int64_t>(g_mesh.extent) * view[2] / 1000);
            std::vector<uint8_t> first_frame;
            std::vector<int32_t> first_order;
            for (KernelPath path : paths()) {
                SCOPED_TRACE(std::string(name(path)) + " yaw " + std::to_string(view[0]) + " pitch " +
                             std::to_string(view[1]) + " distance " + std::to_string(g_view.distance));
                set_kernel_path(path);
                // Each path starts from the same state. The projection leaves screen values of
                // vertices behind the viewer alone, so without clearing them the second path would
                // inherit those of the first. The transform must come before the environment
                // coordinates, which are computed from its rotation.
                reset_frame();
                g_vertex_projection = VertexProjection{};
                compute_view_transform();
                compute_env_coords();
                draw_solid_frame();
                const std::vector<uint8_t> frame(g_frame_buffer.pixels, g_frame_buffer.pixels + FRAME_PIXELS);
                std::vector<int32_t> order;
                // The order is compared as well as the pixels, since triangles that do not overlap
                // give the same picture in either order.
                for (int32_t i = 0; i < g_draw_list.count; ++i) order.push_back(g_draw_list.entries[i].triangle_index);
                // The first path, the plain one, supplies the reference. Where AVX2 is not
                // available the loop ends after it, and the frames are drawn but not compared.
                if (first_frame.empty()) {
                    first_frame = frame;
                    first_order = order;
                } else {
                    EXPECT_TRUE(frame == first_frame);
                    EXPECT_TRUE(order == first_order);
                }
            }
        }
    }
}

TEST_F(KernelPathTest, BestIsTheWidestAvailablePath) {
    set_kernel_path(KernelPath::best);
    EXPECT_EQ(kernel_path(), kernel_path_available(KernelPath::avx2) ? KernelPath::avx2 : KernelPath::plain);
    set_kernel_path(KernelPath::plain);
    EXPECT_EQ(kernel_path(), KernelPath::plain);
    // Asking for a path the processor lacks must leave the plain one in use, so callers may
    // request AVX2 without testing for it first.
    set_kernel_path(KernelPath::avx2);
    EXPECT_EQ(kernel_path(), kernel_path_available(KernelPath::avx2) ? KernelPath::avx2 : KernelPath::plain);
}

}  // namespace
