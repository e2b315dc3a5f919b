// Decoding well-formed UTF-8 of one to three bytes per unit, 32 bytes per
// step, for AVX2. A step of ASCII after a finished sequence is widened. Any
// other step is checked by the kinds of its bytes, a bit per byte: every
// byte above ASCII is a continuation (80..BF) or a lead of two (C2..DF) or
// three (E0..EF) bytes, and the continuations are exactly the bytes that the
// leads ask for, the first one or two of the step where the step before left
// a sequence open. Leads of three bytes also need the range of their second
// byte checked (E0 above A0, ED below it). So text with a dash or a quote
// mark of three bytes here and there goes on in the same loop, and a step
// without such a lead takes the cheaper units of two bytes. A step with a
// lead of four bytes goes one sequence at a time, inside the loop too.
//
// This loop took the place of blocks of short forms that stopped at every
// character of three bytes. Checking the kinds of bytes does not pay in the
// sizing pass (validate_utf8.h), which would need ten byte masks per group
// of 64 against none.

#include <cstdint>

#include <immintrin.h>

#include "codec/generic/read_ahead.h"
#include "codec/generic/utf8_lane_packing.h"

#include "codec/pages/utf8_lead_bytes.h"
#include "codec/generic/utf8_well_formed_checks.h"

namespace code_pages {
namespace {

// A step stores four groups of eight units, each where the units kept
// before it end, so that its last store reaches at most eight units less the
// fewest that its last eight bytes keep (two, three bytes to a unit) past
// what it keeps. So that nothing past the result is ever changed, a step
// runs only while the bytes after it give at least those six units more:
// 18 bytes beyond the two that its last units read.
constexpr std::size_t STEP = 32;
constexpr std::size_t ANY_FORMS_LOOKAHEAD = STEP + 2 + 18;

// Pairs of bytes in 16-bit lanes: a lead in the low byte and the byte after
// it in the high one, for the bytes 0..7 and 16..23 of a step (first) or
// 8..15 and 24..31 (last), as AVX2 interleaves within each half.
struct lane_units {
    __m256i first;
    __m256i last;
};

// The lead's byte, sign-extended: at or above zero for ASCII, -64..-33 for
// the leads of two bytes, -32..-17 for the leads of three.
__m256i signed_lead(__m256i pairs) {
    return _mm256_srai_epi16(_mm256_slli_epi16(pairs, 8), 8);
}

// (lead & 1F) << 6 | (second & 3F): the unit of a two-byte sequence, and of
// a three-byte one without its third byte (the leads E0..EF have bit 4
// clear).
__m256i two_byte_units(__m256i pairs) {
    return _mm256_maddubs_epi16(_mm256_and_si256(pairs, _mm256_set1_epi16(0x3F1F)),
                                _mm256_set1_epi16(0x0140));
}

// The unit of ASCII (the lead itself) and of a two-byte sequence; garbage
// at other bytes. leads holds each lead in both bytes of its lane, so that
// its top bit selects the whole lane and its high byte is the unit of ASCII.
__m256i short_form_units(__m256i pairs, __m256i leads) {
    return _mm256_blendv_epi8(_mm256_srli_epi16(leads, 8), two_byte_units(pairs), leads);
}

// The same, and the unit of a three-byte sequence, where thirds holds the
// byte two after each lead in the same lanes.
__m256i any_units(__m256i pairs, __m256i thirds) {
    const __m256i lead = signed_lead(pairs);
    const __m256i two = two_byte_units(pairs);
    const __m256i three =
        _mm256_or_si256(_mm256_slli_epi16(two, 6), _mm256_and_si256(thirds, _mm256_set1_epi16(0x3F)));
    const __m256i ascii = _mm256_and_si256(pairs, _mm256_set1_epi16(0x00FF));
    const __m256i long_units =
        _mm256_blendv_epi8(two, three, _mm256_cmpgt_epi16(lead, _mm256_set1_epi16(-33)));
    return _mm256_blendv_epi8(ascii, long_units, lead);
}

// Units at every byte of the step, in the lanes of lane_units.
lane_units short_units_of(__m256i bytes, __m256i next) {
    return {short_form_units(_mm256_unpacklo_epi8(bytes, next), _mm256_unpacklo_epi8(bytes, bytes)),
            short_form_units(_mm256_unpackhi_epi8(bytes, next), _mm256_unpackhi_epi8(bytes, bytes))};
}

lane_units any_units_of(__m256i bytes, __m256i next, __m256i after_next) {
    const __m256i zero = _mm256_setzero_si256();
    return {any_units(_mm256_unpacklo_epi8(bytes, next), _mm256_unpacklo_epi8(after_next, zero)),
            any_units(_mm256_unpackhi_epi8(bytes, next), _mm256_unpackhi_epi8(after_next, zero))};
}

// Nonzero where a lead of three bytes has a second byte out of its range:
// E0 below A0 (an overlong form) or ED from A0 (a surrogate).
__m256i wrong_second_bytes(__m256i bytes, __m256i next) {
    // A continuation from A0 is above -97 as a signed byte.
    const __m256i high_second = _mm256_cmpgt_epi8(next, _mm256_set1_epi8(-97));
    const __m256i overlong =
        _mm256_andnot_si256(high_second, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xE0))));
    const __m256i surrogate =
        _mm256_and_si256(high_second, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xED))));
    return _mm256_or_si256(overlong, surrogate);
}

// The bytes in the range from LOW, COUNT values, a bit each.
template <unsigned char LOW, unsigned COUNT>
std::uint32_t bytes_in_range(__m256i bytes) {
    // Moved so that the range starts at -128, it is the signed bytes below
    // -128 + COUNT.
    const __m256i moved = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(LOW - 0x80)));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + COUNT)), moved)));
}

// The kinds of bytes: continuations, and the leads of two, three and four
// bytes that a well-formed sequence may start with.
std::uint32_t continuation_bytes(__m256i bytes) {
    // 80..BF are the signed bytes below -64.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-64), bytes)));
}

std::uint32_t two_byte_leads(__m256i bytes) {
    return bytes_in_range<0xC2, 0x1E>(bytes);
}

std::uint32_t three_byte_leads(__m256i bytes) {
    return bytes_in_range<0xE0, 0x10>(bytes);
}

std::uint32_t four_byte_leads(__m256i bytes) {
    return bytes_in_range<0xF0, 0x05>(bytes);
}

__m256i packing_of(unsigned low_group, unsigned high_group) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[low_group]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[high_group])), 1);
}

// Stores the units of the bytes that are not continuations (bit k of
// dropped: byte k is one) in order, and gives how many. The places of the
// groups are counted with POPCNT rather than looked up, which takes fewer
// instructions per step. The loop is bound by its instructions, not by the
// memory: it takes as long with its output kept in the cache.
__attribute__((always_inline)) inline std::size_t store_kept(lane_units units, std::uint32_t dropped,
                                                             char16_t* to) {
    const unsigned g0 = dropped & 0xFF;
    const unsigned g1 = (dropped >> 8) & 0xFF;
    const unsigned g2 = (dropped >> 16) & 0xFF;
    const unsigned g3 = dropped >> 24;
    const __m256i first = _mm256_shuffle_epi8(units.first, packing_of(g0, g2));
    const __m256i last = _mm256_shuffle_epi8(units.last, packing_of(g1, g3));
    const std::uint32_t kept = ~dropped;
    const unsigned before_1 = static_cast<unsigned>(_mm_popcnt_u32(kept & 0xFF));
    const unsigned before_2 = static_cast<unsigned>(_mm_popcnt_u32(kept & 0xFFFF));
    const unsigned before_3 = static_cast<unsigned>(_mm_popcnt_u32(kept & 0xFFFFFF));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + before_1), _mm256_castsi256_si128(last));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + before_2), _mm256_extracti128_si256(first, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + before_3), _mm256_extracti128_si256(last, 1));
    return static_cast<unsigned>(_mm_popcnt_u32(kept));
}

// Where a step one sequence at a time got to.
struct sequences_taken {
    const unsigned char* at;
    char16_t* to;
};

// A step that holds a lead of four bytes, whose two units the lanes cannot
// keep, goes one sequence at a time: first the continuations that the step
// before asked for (open), then every sequence that starts in the step, the
// last one perhaps ending past it. Stops at the first sequence that is
// ill-formed or would not fit before out_end; what is before it is
// well-formed and written. The bytes it reads lie within the step's
// look-ahead.
sequences_taken take_sequences(const unsigned char* at, std::uint32_t open, char16_t* to,
                               const char16_t* out_end) {
    const unsigned char* const step = at;
    const unsigned char* const step_end = at + STEP;
    for (; open != 0; open >>= 1, ++at) {
        if ((*at & 0xC0) != 0x80) {
            return {step, to};
        }
    }
    while (at < step_end) {
        if (out_end - to < 2) {
            break;
        }
        if (at[0] < 0x80) {
            *to++ = at[0];
            ++at;
            continue;
        }
        const lead_byte lead = classify(at[0]);
        if (lead.length == 0) {
            break;
        }
        std::uint32_t code_point = at[0] & (0x7Fu >> lead.length);
        bool well_formed = true;
        for (unsigned k = 1; k < lead.length; ++k) {
            const unsigned char low = k == 1 ? lead.second_low : 0x80;
            const unsigned char high = k == 1 ? lead.second_high : 0xBF;
            if (at[k] < low || at[k] > high) {
                well_formed = false;
                break;
            }
            code_point = (code_point << 6) | (at[k] & 0x3Fu);
        }
        if (!well_formed) {
            break;
        }
        if (code_point >= 0x10000) {
            to[0] = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
            to[1] = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
            to += 2;
        } else {
            *to++ = static_cast<char16_t>(code_point);
        }
        at += lead.length;
    }
    return {at, to};
}

// Out of line, as the function of a level that calls it would otherwise
// lay out its loop anew.
__attribute__((noinline)) run_progress decode_any_forms_avx2(const unsigned char* in, std::size_t n,
                                                             char16_t* out, std::size_t capacity) {
    if (n < ANY_FORMS_LOOKAHEAD || capacity < STEP) {
        return {0, 0};
    }
    // Pointers, not counts, so that the loop keeps all it needs in registers.
    const unsigned char* at = in;
    char16_t* to = out;
    const unsigned char* const last_step = in + (n - ANY_FORMS_LOOKAHEAD);
    char16_t* const last_store = out + (capacity - STEP);
    // The continuations that the step before asks of this one's first two
    // bytes, a bit each.
    std::uint32_t open = 0;
    while (at <= last_step && to <= last_store) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        read_next_piece_once_per_line<STEP>(at);
        const std::uint32_t high_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
        if ((high_bits | open) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
            to += STEP;
            at += STEP;
            continue;
        }
        const std::uint32_t continuations = continuation_bytes(bytes);
        const std::uint32_t two_leads = two_byte_leads(bytes);
        // A step of ASCII and two-byte forms alone, the most common in
        // Cyrillic text, goes the shortest way: what it leaves open is the
        // continuation of a lead in its last byte.
        if ((two_leads | continuations) == high_bits && continuations == ((two_leads << 1) | open)) {
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
            to += store_kept(short_units_of(bytes, next), continuations, to);
            at += STEP;
            open = two_leads >> 31;
            continue;
        }
        // Leads of three bytes are looked for only in the steps that hold
        // more than ASCII, two-byte leads and continuations.
        const std::uint32_t three_leads = three_byte_leads(bytes);
        const bool known_kinds = (two_leads | three_leads | continuations) == high_bits;
        // The continuations that the leads ask for, up to two bytes past
        // the step.
        const std::uint64_t asked =
            (std::uint64_t{two_leads | three_leads} << 1) | (std::uint64_t{three_leads} << 2) | open;
        if (!known_kinds || continuations != static_cast<std::uint32_t>(asked)) {
            if (four_byte_leads(bytes) == 0) {
                break;
            }
            const sequences_taken taken = take_sequences(at, open, to, out + capacity);
            if (taken.at < at + STEP) {
                at = taken.at;
                to = taken.to;
                break;
            }
            at = taken.at;
            to = taken.to;
            open = 0;
            continue;
        }
        // Well-formed kinds with no lead of three bytes passed as a short
        // step above, so this step holds such a lead.
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i wrong = wrong_second_bytes(bytes, next);
        if (!_mm256_testz_si256(wrong, wrong)) {
            break;
        }
        const lane_units units =
            any_units_of(bytes, next, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2)));
        to += store_kept(units, continuations, to);
        at += STEP;
        open = static_cast<std::uint32_t>(asked >> 32);
    }
    // A sequence that runs past the last step was written from bytes not yet
    // checked: its unit is given back and the caller starts at its lead.
    run_progress progress{static_cast<std::size_t>(at - in), static_cast<std::size_t>(to - out)};
    const std::size_t end = sequence_start(in, progress.read);
    if (end != progress.read) {
        progress.written -= 1;
        progress.read = end;
    }
    return progress;
}

}  // namespace
}  // namespace code_pages
#ifndef CPCONV_CODEC_GENERIC_DECODE_UTF8_ANY_FORMS_AVX2_H
#define CPCONV_CODEC_GENERIC_DECODE_UTF8_ANY_FORMS_AVX2_H

#endif
