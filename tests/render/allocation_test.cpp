// Frames allocate nothing: the allocations made while drawing N frames
// number the same as those made while drawing one. malloc, calloc, realloc
// and the global operator new are replaced for this executable to count
// calls; under AddressSanitizer, which owns the allocator, the test is
// skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/offscreen/offscreen.h"
#include "render/frame_driver.h"
#include "render_support.h"
#include "sample_objects.h"
#include "tests/support/sanitizer.h"

#define GLINT_COUNTS_ALLOCATIONS (!GLINT_TESTS_SANITIZED)

namespace {
std::atomic<long> g_allocations{0};
}

#if GLINT_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void __libc_free(void* pointer);

void* malloc(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
void free(void* pointer) { __libc_free(pointer); }
}

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
#endif

namespace {

long allocations_while_drawing(int32_t frames) {
    const long before = g_allocations.load();
    for (int32_t f = 0; f < frames; ++f) {
        g_view.yaw = (g_view.yaw + 2) % 360;
        draw_frame(offscreen_window());
    }
    return g_allocations.load() - before;
}

TEST(AllocationTest, FramesAllocateNoMoreThanOneFrameDoes) {
    if (!GLINT_COUNTS_ALLOCATIONS) GTEST_SKIP() << "the sanitizer owns the allocator";
    reset_frame();
    fill_texture_with_tiles();
    ASSERT_EQ(load_object_text(ring_plg()), 0);
    ASSERT_GT(g_mesh.triangle_count, 300);
    for (uint8_t wireframe = 0; wireframe < 2; ++wireframe) {
        SCOPED_TRACE(static_cast<int>(wireframe));
        g_view.wireframe = wireframe;
        const long one = allocations_while_drawing(1);
        const long many = allocations_while_drawing(200);
        EXPECT_EQ(many, one);
        EXPECT_EQ(one, 0);
    }
    // The counter itself works: this allocation is seen.
    const long before = g_allocations.load();
    void* volatile p = std::malloc(16);
    std::free(p);
    EXPECT_EQ(g_allocations.load() - before, 1);
}

}  // namespace
