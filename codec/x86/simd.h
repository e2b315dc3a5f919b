// Whether this build has vector kernels at all: x86 with the compiler's
// vector types, unless the build asks for none (CPCONV_SIMD=OFF in CMake
// defines CPCONV_NO_SIMD). SSE2 is the baseline of every x86-64 build, so
// files that use it need no target of their own; SSSE3 and AVX2 kernels are
// in files of their own, each inside one target region (target_begin_*.h).
#ifndef CPCONV_CODEC_X86_SIMD_H
#define CPCONV_CODEC_X86_SIMD_H

#if defined(__SSE2__) && defined(__GNUC__) && !defined(CPCONV_NO_SIMD)
#define CPCONV_SIMD 1
#include <immintrin.h>
#endif

#endif
