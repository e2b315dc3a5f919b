// Whether this build has vector code at all: x86 with the compiler's vector
// types, unless the build asks for none (CPCONV_SIMD=OFF in CMake defines
// CPCONV_NO_SIMD). Without it the files of the x86 levels fill nothing and
// levels.cpp offers the scalar level alone. Each level's file is inside one
// target region (begin_sse2.h, begin_ssse3.h, begin_avx2.h).
#ifndef CPCONV_CODEC_X86_SIMD_H
#define CPCONV_CODEC_X86_SIMD_H

#if defined(__SSE2__) && defined(__GNUC__) && !defined(CPCONV_NO_SIMD)
#define CPCONV_SIMD 1
#include <immintrin.h>
#endif

#endif
