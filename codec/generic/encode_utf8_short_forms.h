// Encoding units below U+0800 eight at a time, and blocks of eight with
// three-byte units among them, by SSSE3's byte shuffle: the step that the
// files of each level share (encode_short_forms_ssse3.cpp loops on it alone,
// encode_short_forms_avx2.cpp between its wider steps). Included inside a
// target region; internal linkage, so that a file compiled for AVX2 never
// lends its copy to a file of a lower level.
#ifndef CPCONV_CODEC_GENERIC_ENCODE_UTF8_SHORT_FORMS_H
#define CPCONV_CODEC_GENERIC_ENCODE_UTF8_SHORT_FORMS_H

#include <cstddef>

#include <immintrin.h>

#include "codec/generic/utf8_lane_packing.h"
#include "codec/level_operations.h"

namespace code_pages {

namespace {

// For each 8-bit mask of ASCII lanes, a byte shuffle that keeps the low byte
// of every 16-bit lane and the high byte of the lanes whose bit is clear.
constexpr packing_table make_byte_packing() {
    packing_table packing{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned kept = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            packing.shuffle[mask][kept++] = static_cast<unsigned char>(2 * lane);
            if ((mask >> lane & 1) == 0) {
                packing.shuffle[mask][kept++] = static_cast<unsigned char>(2 * lane + 1);
            }
        }
        for (unsigned byte = kept; byte < 16; ++byte) {
            packing.shuffle[mask][byte] = 0x80;
        }
        packing.kept[mask] = static_cast<unsigned char>(kept);
    }
    return packing;
}

// For each pattern of lengths of four units (bit k: unit k is ASCII, bit
// 4 + k: unit k is below U+0800), a byte shuffle that packs the one, two or
// three bytes of each unit's 32-bit lane, and how many bytes it keeps.
constexpr packing_table make_triple_packing() {
    packing_table packing{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned kept = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            const unsigned length = (mask >> lane & 1) != 0 ? 1 : (mask >> (4 + lane) & 1) != 0 ? 2 : 3;
            for (unsigned byte = 0; byte < length; ++byte) {
                packing.shuffle[mask][kept++] = static_cast<unsigned char>(4 * lane + byte);
            }
        }
        for (unsigned byte = kept; byte < 16; ++byte) {
            packing.shuffle[mask][byte] = 0x80;
        }
        packing.kept[mask] = static_cast<unsigned char>(kept);
    }
    return packing;
}

// A filling step stores sixteen bytes whatever it keeps, and the next steps
// overwrite the rest. So that nothing past the result is ever changed, a
// step runs only while the input left after it must give at least that many
// more bytes: 8 more units encode to at least 8 bytes.
constexpr std::size_t ENCODE_LOOKAHEAD = 8 + 8;
// A step with three-byte units stores sixteen bytes for each four units and
// keeps at least four of the last sixteen: twelve more units must follow, and
// the capacity must hold the first four units' twelve bytes and sixteen more.
constexpr std::size_t TRIPLE_LOOKAHEAD = 8 + 12;
constexpr std::size_t TRIPLE_ROOM = 12 + 16;

constexpr packing_table BYTE_PACKING = make_byte_packing();
constexpr packing_table TRIPLE_PACKING = make_triple_packing();

// Eight units below U+0800: their one- or two-byte forms, each as a 16-bit
// lane (first byte low), and the mask of the ASCII lanes. Not ok otherwise.
// short_units is the mask of the lanes below U+0800.
struct short_units {
    __m128i forms;
    unsigned ascii;
    unsigned short_units;
    bool ok;
};

short_units classify_units(__m128i units) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i is_ascii = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7F)), zero);
    const __m128i below_800 = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7FF)), zero);
    // One bit per lane.
    const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(is_ascii, zero)));
    const unsigned short_lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(below_800, zero)));
    const bool ok = short_lanes == 0xFF;
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
    const __m128i trail = _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i first = _mm_or_si128(_mm_and_si128(is_ascii, units), _mm_andnot_si128(is_ascii, lead));
    return {_mm_or_si128(first, _mm_slli_epi16(trail, 8)), ascii, short_lanes, ok};
}

bool any_surrogate(__m128i units) {
    const __m128i surrogate_bits = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(surrogate_bits, _mm_set1_epi16(static_cast<short>(0xD800)))) !=
           0;
}

// The one to three bytes of each of four units in its 32-bit lane, first
// byte lowest, for units below U+10000 that are not surrogates.
__m128i triple_forms(__m128i units) {
    const __m128i six_bits = _mm_set1_epi32(0x3F);
    const __m128i continuation = _mm_set1_epi32(0x80);
    const __m128i low_six = _mm_or_si128(_mm_and_si128(units, six_bits), continuation);
    const __m128i middle_six = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(units, 6), six_bits), continuation);
    const __m128i three =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 12), _mm_set1_epi32(0xE0)),
                                  _mm_slli_epi32(middle_six, 8)),
                     _mm_slli_epi32(low_six, 16));
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 6), _mm_set1_epi32(0xC0)),
                                     _mm_slli_epi32(low_six, 8));
    const __m128i is_ascii = _mm_cmplt_epi32(units, _mm_set1_epi32(0x80));
    const __m128i is_two = _mm_andnot_si128(is_ascii, _mm_cmplt_epi32(units, _mm_set1_epi32(0x800)));
    const __m128i is_three = _mm_cmpgt_epi32(units, _mm_set1_epi32(0x7FF));
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(is_ascii, units), _mm_and_si128(is_two, two)),
                        _mm_and_si128(is_three, three));
}

// Eight units of which some take three bytes: four at a time through their
// 32-bit lanes. Returns the bytes kept.
unsigned store_triples(__m128i units, const short_units& kind, unsigned char* out) {
    const __m128i zero = _mm_setzero_si128();
    const unsigned first = (kind.ascii & 0xF) | (kind.short_units & 0xF) << 4;
    const unsigned second = (kind.ascii >> 4) | (kind.short_units >> 4) << 4;
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out),
        _mm_shuffle_epi8(triple_forms(_mm_unpacklo_epi16(units, zero)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(TRIPLE_PACKING.shuffle[first]))));
    out += TRIPLE_PACKING.kept[first];
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out),
        _mm_shuffle_epi8(triple_forms(_mm_unpackhi_epi16(units, zero)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(TRIPLE_PACKING.shuffle[second]))));
    return TRIPLE_PACKING.kept[first] + TRIPLE_PACKING.kept[second];
}

// One step of eight units at progress, which it moves on; false where the
// step cannot be taken (a surrogate, or too little input left or room for
// its stores), and the caller stops there.
bool encode_eight(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity,
                  run_progress& progress) {
    if (n - progress.read < ENCODE_LOOKAHEAD || capacity - progress.written < 16) {
        return false;
    }
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read));
    const short_units kind = classify_units(units);
    if (!kind.ok) {
        // Russian text has its dashes (U+2014) and other punctuation
        // of three bytes here and there; they were a third of the time
        // of the filling pass when they were left to the caller's loop.
        if (n - progress.read < TRIPLE_LOOKAHEAD || capacity - progress.written < TRIPLE_ROOM ||
            any_surrogate(units)) {
            return false;
        }
        progress.written += store_triples(units, kind, out + progress.written);
        progress.read += 8;
        return true;
    }
    const __m128i shuffle =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(BYTE_PACKING.shuffle[kind.ascii]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + progress.written),
                     _mm_shuffle_epi8(kind.forms, shuffle));
    progress.written += BYTE_PACKING.kept[kind.ascii];
    progress.read += 8;
    return true;
}

}  // namespace

}  // namespace code_pages

#endif
