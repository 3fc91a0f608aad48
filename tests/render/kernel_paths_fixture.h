// What the kernel path tests share: the paths to compare, the inputs at the
// edges of the 32-bit range, and a fixture that leaves the best path chosen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/kernel_path.h"
#include "render_support.h"

inline uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }
inline int32_t s(uint32_t v) { return static_cast<int32_t>(v); }

// The paths to compare: plain always, AVX2 where it runs.
inline std::vector<KernelPath> paths() {
    std::vector<KernelPath> result{KernelPath::plain};
    if (kernel_path_available(KernelPath::avx2)) result.push_back(KernelPath::avx2);
    return result;
}

inline const char* name(KernelPath path) { return path == KernelPath::avx2 ? "avx2" : "plain"; }

inline int32_t random_int(std::mt19937& random) { return static_cast<int32_t>(random()); }

// Values at and around the edges of the 32-bit range and of the divisors.
inline constexpr int32_t EDGES[] = {
    INT32_MIN, INT32_MIN + 1, -65536, -257,     -256,     -255,          -2,       -1, 0, 1, 2, 3, 255, 256,
    257,       65535,         65536,  0x7FFFFF, 0x800000, INT32_MAX - 1, INT32_MAX};

inline int32_t edgy_int(std::mt19937& random) {
    switch (random() % 4) {
        case 0: return EDGES[random() % (sizeof EDGES / sizeof EDGES[0])];
        case 1: return static_cast<int32_t>(random() % 2001) - 1000;
        default: return random_int(random);
    }
}

class KernelPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        build_trig_tables();
        g_mesh = Mesh{};
        set_kernel_path(KernelPath::best);
    }
    void TearDown() override { set_kernel_path(KernelPath::best); }
};
