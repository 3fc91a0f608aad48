/*
 * Stores the requested path as given and resolves it on each query against what the build and
 * processor offer.
 */
#include "render/kernel_path.h"

namespace {

KernelPath g_kernel_path = KernelPath::best;

}  // namespace

bool kernel_path_available(KernelPath path) {
    switch (path) {
        case KernelPath::best:
        case KernelPath::plain: return true;
        case KernelPath::avx2: {
#if GLINT_HAS_AVX2_KERNELS
            // libgcc's and compiler-rt's answer also checks that the
            // system saves the 256-bit registers.
            static const bool available = [] {
                // Runs on the first avx2 query only; the static keeps the answer for later ones.
                __builtin_cpu_init();
                return __builtin_cpu_supports("avx2") != 0;
            }();
            return available;
#else
            return false;
#endif
        }
    }
    return false;
}

void set_kernel_path(KernelPath path) { g_kernel_path = path; }

KernelPath kernel_path() {
    if (g_kernel_path == KernelPath::plain) return KernelPath::plain;
    // Both best and avx2 end here, so an unavailable avx2 falls back to plain.
    return kernel_path_available(KernelPath::avx2) ? KernelPath::avx2 : KernelPath::plain;
}
