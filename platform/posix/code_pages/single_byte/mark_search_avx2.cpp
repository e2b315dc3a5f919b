// The search for a possible mark in blocks of 64 units, compiled for AVX2
// (row encode_sizing/cp1251/russian/1Mi of bench/results/kernels.txt: 8.70
// GB/s at ssse3, 12.92 at avx2; the 64Mi row is bound by memory).
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

namespace code_pages {

std::size_t skip_markless_blocks_avx2(char16_t first_mark, char16_t span, const char16_t* in,
                                      std::size_t from, std::size_t n) {
    constexpr std::size_t BLOCK = 64;
    const __m256i first_lanes = _mm256_set1_epi16(static_cast<short>(first_mark));
    const __m256i span_lanes = _mm256_set1_epi16(static_cast<short>(span));
    const __m256i zero = _mm256_setzero_si256();
    for (; n - from >= BLOCK; from += BLOCK) {
        __m256i hits = zero;
        for (std::size_t k = 0; k < BLOCK / 16; ++k) {
            const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + from + 16 * k));
            const __m256i above = _mm256_subs_epu16(_mm256_sub_epi16(units, first_lanes), span_lanes);
            hits = _mm256_or_si256(hits, _mm256_cmpeq_epi16(above, zero));
        }
        if (!_mm256_testz_si256(hits, hits)) {
            break;
        }
    }
    return from;
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
