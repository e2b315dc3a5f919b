// The unaligned loads that every vector step uses. Included only by files
// compiled for one level; the functions have internal linkage so that a file
// compiled for AVX2 never lends its copy to a file of a lower level.
#ifndef CPCONV_CODEC_X86_VECTOR_LOADS_H
#define CPCONV_CODEC_X86_VECTOR_LOADS_H

#include <immintrin.h>

namespace code_pages {
namespace {

// Sixteen bytes at any address.
inline __m128i load(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

#if defined(CPCONV_TARGET_AVX2)
// Sixteen bytes in both halves of a register: byte shuffles work within each
// half, so a table of sixteen is in both.
inline __m256i both_halves(const void* at) {
    return _mm256_broadcastsi128_si256(load(at));
}
#endif

}  // namespace
}  // namespace code_pages

#endif
