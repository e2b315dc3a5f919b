// The search for a possible mark in blocks of 64 units, compiled for AVX2
// (row encode_sizing/cp1251/russian/1Mi of bench/results/kernels.txt: 8.70
// GB/s at ssse3, 12.92 at avx2; the 64Mi row is bound by memory). Each
// block keeps the least distance of its units above the first mark, two
// operations per sixteen units, and compares it with the span once: with it,
// rather than a comparison per sixteen units, encode_sizing/PAGE/russian/1Mi
// went from 0.079 to 0.068 ms (1251), 0.075 to 0.069 (866), 0.074 to 0.067
// (KOI8-R), and /mixed/64Mi from about 85 to 79, medians of seven rounds side
// by side; the /russian/64Mi rows stay where memory holds them.
#include "platform/posix/code_pages/simd.h"

#include <cstdint>

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"
#include "platform/posix/code_pages/single_byte/compositions.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

namespace code_pages {

std::size_t skip_markless_blocks_avx2(char16_t first_mark, char16_t span, const char16_t* in,
                                      std::size_t from, std::size_t n) {
    constexpr std::size_t BLOCK = 64;
    const __m256i first_lanes = _mm256_set1_epi16(static_cast<short>(first_mark));
    const __m256i span_lanes = _mm256_set1_epi16(static_cast<short>(span));
    const __m256i zero = _mm256_setzero_si256();
    for (; n - from >= BLOCK; from += BLOCK) {
        __m256i least = _mm256_set1_epi16(-1);
        for (std::size_t k = 0; k < BLOCK / 16; ++k) {
            const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + from + 16 * k));
            least = _mm256_min_epu16(least, _mm256_sub_epi16(units, first_lanes));
        }
        const __m256i hits = _mm256_cmpeq_epi16(_mm256_subs_epu16(least, span_lanes), zero);
        if (!_mm256_testz_si256(hits, hits)) {
            break;
        }
    }
    return from;
}

std::size_t composed_marks_avx2(const single_byte_page& page, const char16_t* in, std::size_t n) {
    constexpr std::size_t BLOCK = 64;
    const __m256i first_lanes = _mm256_set1_epi16(static_cast<short>(page.first_mark));
    const __m256i span_lanes =
        _mm256_set1_epi16(static_cast<short>(static_cast<char16_t>(page.last_mark - page.first_mark)));
    const __m256i zero = _mm256_setzero_si256();
    std::size_t pairs = 0;
    // One past the last mark taken with its base, 0 for none: a mark right
    // after it has no base to take it.
    std::size_t taken = 0;
    std::size_t from = 0;
    for (; n - from >= BLOCK; from += BLOCK) {
        __m256i above[BLOCK / 16];
        for (std::size_t k = 0; k < BLOCK / 16; ++k) {
            const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + from + 16 * k));
            above[k] = _mm256_sub_epi16(units, first_lanes);
        }
        const __m256i least =
            _mm256_min_epu16(_mm256_min_epu16(above[0], above[1]), _mm256_min_epu16(above[2], above[3]));
        if (_mm256_testz_si256(_mm256_cmpeq_epi16(_mm256_subs_epu16(least, span_lanes), zero),
                               _mm256_set1_epi16(-1))) {
            continue;
        }
        // The block's marks in order, a bit per unit, each looked up with
        // the unit before it where that unit is not a mark just taken.
        std::uint64_t lanes = 0;
        for (std::size_t k = 0; k < BLOCK / 32; ++k) {
            const __m256i hits =
                _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(above[2 * k], span_lanes), zero),
                                   _mm256_cmpeq_epi16(_mm256_subs_epu16(above[2 * k + 1], span_lanes), zero));
            const auto mask =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(hits, 0xD8)));
            lanes |= static_cast<std::uint64_t>(mask) << (32 * k);
        }
        for (; lanes != 0; lanes &= lanes - 1) {
            const std::size_t at = from + static_cast<std::size_t>(__builtin_ctzll(lanes));
            unsigned char byte;
            if (at != 0 && at != taken && find_composition(page, in[at - 1], in[at], &byte)) {
                ++pairs;
                taken = at + 1;
            }
        }
    }
    for (; from < n; ++from) {
        unsigned char byte;
        if (may_be_mark(page, in[from]) && from != 0 && from != taken &&
            find_composition(page, in[from - 1], in[from], &byte)) {
            ++pairs;
            taken = from + 1;
        }
    }
    return pairs;
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
