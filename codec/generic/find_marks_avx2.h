// The search for a possible mark in blocks of 64 units, for AVX2. Each block
// keeps the least distance of its units above the first mark, two
// operations per sixteen units, and compares it with the span once, rather
// than once per sixteen units.

#include <cstdint>

#include <immintrin.h>

#include "codec/pages/compositions.h"

namespace code_pages {
namespace {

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

// Whether in[at] (at not 0) is a mark that the page composes with the unit
// before it, as encoding with the composite check takes it: taken is one
// past the last mark taken with its base, or 0, and such a mark is no base.
inline bool composes(const single_byte_page& page, const char16_t* in, std::size_t at, std::size_t taken) {
    unsigned char byte;
    return at != taken && find_composition(page, in[at - 1], in[at], &byte);
}

// The pairs of the marks among lanes (a bit per unit from in[from], in
// order), each looked up with the unit before it.
inline std::size_t pairs_in_lanes(const single_byte_page& page, const char16_t* in, std::size_t from,
                                  std::uint64_t lanes, std::size_t* taken) {
    std::size_t pairs = 0;
    for (; lanes != 0; lanes &= lanes - 1) {
        const std::size_t at = from + static_cast<std::size_t>(__builtin_ctzll(lanes));
        if (at != 0 && composes(page, in, at, *taken)) {
            ++pairs;
            *taken = at + 1;
        }
    }
    return pairs;
}

// The lanes (a bit per unit, in order) of the 64 units whose differences
// from the first mark are above, that are marks: differences within span.
inline std::uint64_t mark_lanes_of(const __m256i (&above)[4], __m256i span_lanes) {
    const __m256i zero = _mm256_setzero_si256();
    std::uint64_t lanes = 0;
    for (std::size_t k = 0; k < 2; ++k) {
        const __m256i hits =
            _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(above[2 * k], span_lanes), zero),
                               _mm256_cmpeq_epi16(_mm256_subs_epu16(above[2 * k + 1], span_lanes), zero));
        const auto mask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_permute4x64_epi64(hits, 0xD8)));
        lanes |= static_cast<std::uint64_t>(mask) << (32 * k);
    }
    return lanes;
}

// Whether any of the 64 units whose differences from the first mark are
// above is a mark.
inline bool any_mark(const __m256i (&above)[4], __m256i span_lanes) {
    const __m256i least =
        _mm256_min_epu16(_mm256_min_epu16(above[0], above[1]), _mm256_min_epu16(above[2], above[3]));
    return !_mm256_testz_si256(
        _mm256_cmpeq_epi16(_mm256_subs_epu16(least, span_lanes), _mm256_setzero_si256()),
        _mm256_set1_epi16(-1));
}

std::size_t composed_marks_avx2(const single_byte_page& page, const char16_t* in, std::size_t n) {
    constexpr std::size_t BLOCK = 64;
    const __m256i first_lanes = _mm256_set1_epi16(static_cast<short>(page.first_mark));
    const __m256i span_lanes =
        _mm256_set1_epi16(static_cast<short>(static_cast<char16_t>(page.last_mark - page.first_mark)));
    std::size_t pairs = 0;
    std::size_t taken = 0;
    std::size_t from = 0;
    for (; n - from >= BLOCK; from += BLOCK) {
        __m256i above[BLOCK / 16];
        for (std::size_t k = 0; k < BLOCK / 16; ++k) {
            const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + from + 16 * k));
            above[k] = _mm256_sub_epi16(units, first_lanes);
        }
        if (any_mark(above, span_lanes)) {
            pairs += pairs_in_lanes(page, in, from, mark_lanes_of(above, span_lanes), &taken);
        }
    }
    for (; from < n; ++from) {
        if (may_be_mark(page, in[from]) && from != 0 && composes(page, in, from, taken)) {
            ++pairs;
            taken = from + 1;
        }
    }
    return pairs;
}

// The zero is found in the same turns of 64 units as the marks, aligned to
// 128 bytes as the search of find_zero_avx2.h, whose reasons for the loads
// past the zero (which never reach into the next page) and for telling
// AddressSanitizer to leave them alone hold here as well: the turn that
// holds the zero goes unit by unit up to it. So a terminated text is read
// once, rather than in pieces each searched for its zero and then again for
// its marks.
__attribute__((no_sanitize_address)) std::size_t composed_marks_to_zero_avx2(const single_byte_page& page,
                                                                             const char16_t* text,
                                                                             std::size_t* length) {
    constexpr std::size_t BLOCK = 64;
    const __m256i first_lanes = _mm256_set1_epi16(static_cast<short>(page.first_mark));
    const __m256i span_lanes =
        _mm256_set1_epi16(static_cast<short>(static_cast<char16_t>(page.last_mark - page.first_mark)));
    const __m256i zero = _mm256_setzero_si256();
    std::size_t pairs = 0;
    std::size_t taken = 0;
    std::size_t i = 0;
    const auto unit_by_unit = [&](std::size_t at) {
        if (may_be_mark(page, text[at]) && at != 0 && composes(page, text, at, taken)) {
            ++pairs;
            taken = at + 1;
        }
    };
    for (; (reinterpret_cast<std::uintptr_t>(text + i) & (2 * BLOCK - 1)) != 0; ++i) {
        if (text[i] == 0) {
            *length = i;
            return pairs;
        }
        unit_by_unit(i);
    }
    for (;; i += BLOCK) {
        const __m256i* block = reinterpret_cast<const __m256i*>(text + i);
        __m256i units[BLOCK / 16];
        for (std::size_t k = 0; k < BLOCK / 16; ++k) {
            units[k] = _mm256_load_si256(block + k);
        }
        const __m256i zeros = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi16(units[0], zero), _mm256_cmpeq_epi16(units[1], zero)),
            _mm256_or_si256(_mm256_cmpeq_epi16(units[2], zero), _mm256_cmpeq_epi16(units[3], zero)));
        // A mask and a test for zero, as in find_zero_avx2.h, before
        // the units past the zero are looked at.
        if (_mm256_movemask_epi8(zeros) != 0) {
            break;
        }
        __m256i above[BLOCK / 16];
        for (std::size_t k = 0; k < BLOCK / 16; ++k) {
            above[k] = _mm256_sub_epi16(units[k], first_lanes);
        }
        if (any_mark(above, span_lanes)) {
            pairs += pairs_in_lanes(page, text, i, mark_lanes_of(above, span_lanes), &taken);
        }
    }
    for (; text[i] != 0; ++i) {
        unit_by_unit(i);
    }
    *length = i;
    return pairs;
}

}  // namespace
}  // namespace code_pages
#ifndef CPCONV_CODEC_GENERIC_FIND_MARKS_AVX2_H
#define CPCONV_CODEC_GENERIC_FIND_MARKS_AVX2_H

#endif
