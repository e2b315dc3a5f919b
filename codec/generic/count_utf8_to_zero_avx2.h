// The sizing pass of UTF-8 encoding for a text that ends at its first zero
// unit, in the same aligned turns of 64 units as the search for the zero
// (find_zero_avx2.h), for AVX2. A unit takes 3 bytes, less one at or below
// U+07FF and one more at or below U+007F; a lone surrogate's U+FFFD takes 3
// like any other unit, and a pair takes 4, two less than its two units: a
// high surrogate right before a low one is such a pair whatever comes
// before it. So the count needs no unit-by-unit turn for surrogates, only
// for the turn that holds the zero.
//
// One pass, rather than pieces each searched for their zero and then
// counted: the text is read once. The zero and the surrogates are looked
// for with one test per turn, as a test for each cost more than the pass
// saved, and the next piece is asked for while this one is counted
// (read_ahead.h), without which the pass waits for memory.

#include <cstdint>

#include <immintrin.h>

#include "codec/generic/read_ahead.h"

namespace code_pages {
namespace {

constexpr std::size_t TURN = 64;
// Each turn takes at most 8 from a 16-bit lane of the sum: flushed well
// before it could reach -32768.
constexpr std::size_t TURNS_PER_SUM = 2048;

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Bytes of one unit, as if each surrogate took 3.
std::uint64_t bytes_of(char16_t unit) {
    return unit <= 0x7F ? 1 : unit <= 0x7FF ? 2 : 3;
}

// The 64 lanes (a bit per unit, in order) of the four registers where
// matches holds all ones.
std::uint64_t lanes_of(const __m256i (&matches)[4]) {
    std::uint64_t lanes = 0;
    for (std::size_t k = 0; k < 2; ++k) {
        const __m256i packed = _mm256_packs_epi16(matches[2 * k], matches[2 * k + 1]);
        const auto mask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(packed, 0xD8)));
        lanes |= static_cast<std::uint64_t>(mask) << (32 * k);
    }
    return lanes;
}

// The pairs of a turn that holds a surrogate, the unit before it (before)
// included.
std::uint64_t pairs_in_turn(const __m256i (&units)[4], char16_t before) {
    const __m256i kind_bits = _mm256_set1_epi16(static_cast<short>(0xFC00));
    __m256i highs[4];
    __m256i lows[4];
    for (std::size_t k = 0; k < 4; ++k) {
        const __m256i kind = _mm256_and_si256(units[k], kind_bits);
        highs[k] = _mm256_cmpeq_epi16(kind, _mm256_set1_epi16(static_cast<short>(0xD800)));
        lows[k] = _mm256_cmpeq_epi16(kind, _mm256_set1_epi16(static_cast<short>(0xDC00)));
    }
    const std::uint64_t high_lanes = lanes_of(highs);
    const std::uint64_t low_lanes = lanes_of(lows);
    const std::uint64_t pairs =
        static_cast<std::uint64_t>(__builtin_popcountll(high_lanes & (low_lanes >> 1)));
    return pairs + ((is_high_surrogate(before) && (low_lanes & 1) != 0) ? 1 : 0);
}

// The sum of the 16-bit lanes, each at or below zero.
std::uint64_t minus_sum(__m256i less) {
    const __m256i wide = _mm256_madd_epi16(less, _mm256_set1_epi16(-1));
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(quarter)) +
           static_cast<std::uint32_t>(_mm_extract_epi32(quarter, 1));
}

// The loads of whole aligned turns past the zero never reach into the next
// page, as in find_zero_avx2.h, whose reasons for telling AddressSanitizer
// to leave them alone hold here as well.
__attribute__((no_sanitize_address)) std::uint64_t count_encoded_to_zero_avx2(const char16_t* text,
                                                                              std::size_t* length) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i surrogate = _mm256_set1_epi16(static_cast<short>(0xD800));
    const __m256i surrogate_last = _mm256_set1_epi16(0x7FF);  // above D800
    const __m256i ascii_last = _mm256_set1_epi16(0x7F);
    const __m256i two_byte_last = _mm256_set1_epi16(0x7FF);
    std::uint64_t bytes = 0;
    std::uint64_t pairs = 0;
    std::size_t i = 0;
    char16_t before = 0;
    for (; (reinterpret_cast<std::uintptr_t>(text + i) & (2 * TURN - 1)) != 0; ++i) {
        if (text[i] == 0) {
            *length = i;
            return bytes - 2 * pairs;
        }
        bytes += bytes_of(text[i]);
        pairs += is_high_surrogate(before) && is_low_surrogate(text[i]) ? 1 : 0;
        before = text[i];
    }
    for (bool found = false; !found;) {
        __m256i less = zero;  // minus the bytes below 3 per unit
        std::size_t turns = 0;
        for (; turns < TURNS_PER_SUM; ++turns, i += TURN) {
            const __m256i* turn = reinterpret_cast<const __m256i*>(text + i);
            // The two lines of the turn one piece on (read_ahead.h).
            read_next_piece(text + i);
            read_next_piece(text + i + TURN / 2);
            __m256i units[4];
            for (std::size_t k = 0; k < 4; ++k) {
                units[k] = _mm256_load_si256(turn + k);
            }
            // The zero and the surrogates are rare: one test for both. The
            // zero is found by a compare of each unit, and the test is a
            // mask, as in find_zero_avx2.h: so the units past the zero,
            // which the turn holds too, cannot change the test's result,
            // and memcheck can tell.
            const __m256i zeros = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi16(units[0], zero), _mm256_cmpeq_epi16(units[1], zero)),
                _mm256_or_si256(_mm256_cmpeq_epi16(units[2], zero), _mm256_cmpeq_epi16(units[3], zero)));
            const __m256i least_above =
                _mm256_min_epu16(_mm256_min_epu16(_mm256_sub_epi16(units[0], surrogate),
                                                  _mm256_sub_epi16(units[1], surrogate)),
                                 _mm256_min_epu16(_mm256_sub_epi16(units[2], surrogate),
                                                  _mm256_sub_epi16(units[3], surrogate)));
            const __m256i surrogates =
                _mm256_cmpeq_epi16(_mm256_subs_epu16(least_above, surrogate_last), zero);
            if (_mm256_movemask_epi8(_mm256_or_si256(zeros, surrogates)) != 0) {
                if (_mm256_movemask_epi8(zeros) != 0) {
                    found = true;
                    break;
                }
                pairs += pairs_in_turn(units, i == 0 ? char16_t{0} : text[i - 1]);
            }
            for (std::size_t k = 0; k < 4; ++k) {
                // -1 in each lane at or below the limit: unit <= limit
                // exactly where the saturating difference is 0.
                less = _mm256_add_epi16(
                    less,
                    _mm256_add_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(units[k], ascii_last), zero),
                                     _mm256_cmpeq_epi16(_mm256_subs_epu16(units[k], two_byte_last), zero)));
            }
        }
        bytes += 3 * TURN * turns - minus_sum(less);
    }
    before = i == 0 ? char16_t{0} : text[i - 1];
    for (; text[i] != 0; ++i) {
        bytes += bytes_of(text[i]);
        pairs += is_high_surrogate(before) && is_low_surrogate(text[i]) ? 1 : 0;
        before = text[i];
    }
    *length = i;
    return bytes - 2 * pairs;
}

}  // namespace
}  // namespace code_pages
#ifndef CPCONV_CODEC_GENERIC_COUNT_UTF8_TO_ZERO_AVX2_H
#define CPCONV_CODEC_GENERIC_COUNT_UTF8_TO_ZERO_AVX2_H

#endif
