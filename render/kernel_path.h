// The ways the per-frame passes (the vertex passes of the view transform,
// the draw list of the solid frame and its order) can run: the plain
// formulas one element at a time, or eight at a time with AVX2 on a
// processor that has it. Every path gives the same bits; by default the
// widest available one runs. Tests pick each in turn to hold them to that,
// and glint bench to time each.
#pragma once

#include <cstdint>

enum class KernelPath : uint8_t { best, plain, avx2 };

// best and plain always; avx2 in a build that has the AVX2 kernels, on a
// processor (and system) that runs them.
bool kernel_path_available(KernelPath path);
// A path that is not available runs as plain.
void set_kernel_path(KernelPath path);
// The path the passes take now: plain or avx2, never best.
KernelPath kernel_path();

// The AVX2 kernels live in the *_avx2.cpp files, which the build compiles
// only for x86-64 and then defines GLINT_HAS_AVX2_KERNELS; everywhere else
// (WebAssembly, other processors) only the plain path exists. Code that
// calls a kernel checks kernel_path() at run time inside
// "#if GLINT_HAS_AVX2_KERNELS".
//
// Each kernel function carries GLINT_AVX2_TARGET instead of its file being
// compiled with -mavx2: an inline function from a shared header (the
// standard library's, base/arith.h's) emitted in such a file would be
// compiled for AVX2 too, and the linker may keep that copy for every
// caller, also on a processor without AVX2.
#if GLINT_HAS_AVX2_KERNELS
#if !defined(__x86_64__)
#error "GLINT_HAS_AVX2_KERNELS is for x86-64 builds only"
#endif
#define GLINT_AVX2_TARGET __attribute__((target("avx2")))
#endif
