// The search for the next unit that may be a mark of one of a page's
// compositions, 32 units per block (SSE2): marks are rare, so most blocks are
// passed whole.
#ifndef CPCONV_CODEC_GENERIC_FIND_MARKS_H
#define CPCONV_CODEC_GENERIC_FIND_MARKS_H

#include <cstddef>

#include <immintrin.h>

namespace code_pages {
namespace {

// The first unit at or after from in first .. first + span, or where fewer
// than a block of units remain before any. The blocks are tested with SSE2
// by hand, as the compiler widened each unit to 32 bits.
std::size_t find_possible_mark_sse2(char16_t first, char16_t span, const char16_t* in, std::size_t from,
                                    std::size_t n) {
    constexpr std::size_t BLOCK = 32;
    const __m128i first_lanes = _mm_set1_epi16(static_cast<short>(first));
    const __m128i span_lanes = _mm_set1_epi16(static_cast<short>(span));
    const __m128i zero = _mm_setzero_si128();
    while (n - from >= BLOCK) {
        __m128i hits[BLOCK / 8];
        for (std::size_t k = 0; k < BLOCK / 8; ++k) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + from + 8 * k));
            // unit - first <= span, unsigned, exactly where the saturating
            // difference is 0.
            const __m128i above = _mm_subs_epu16(_mm_sub_epi16(units, first_lanes), span_lanes);
            hits[k] = _mm_cmpeq_epi16(above, zero);
        }
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(hits[0], hits[1]), _mm_or_si128(hits[2], hits[3]))) !=
            0) {
            // The first hit, found from the lanes rather than unit by unit.
            for (std::size_t k = 0;; ++k) {
                const unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(hits[k]));
                if (lanes != 0) {
                    return from + 8 * k + static_cast<std::size_t>(__builtin_ctz(lanes)) / 2;
                }
            }
        }
        from += BLOCK;
    }
    return from;
}

}  // namespace
}  // namespace code_pages

#endif
