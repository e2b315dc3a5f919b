// The check is the one of three byte shuffles per step (Keiser and Lemire,
// "Validating UTF-8 in less than one instruction per byte", 2021): each pair
// of neighbouring bytes is looked up by the high and low four bits of the
// first and the high four bits of the second, each lookup giving the set of
// ill-formed kinds that part allows, and the pair is ill-formed where all
// three agree on a kind. A continuation byte after a continuation byte is
// ill-formed unless a lead two or three bytes back asks for it.
//
// The tables and the 16-byte check that the files of each level share
// (validate_count_*.cpp, decode_any_forms_avx2.cpp). The check needs SSSE3;
// only files compiled for SSSE3 or above include this. Internal linkage, so
// that a file compiled for AVX2 never lends its copy to a file of SSSE3.
#ifndef CPCONV_CODEC_GENERIC_UTF8_WELL_FORMED_CHECKS_H
#define CPCONV_CODEC_GENERIC_UTF8_WELL_FORMED_CHECKS_H

#include <cstddef>

#include "codec/x86/vector_types.h"

namespace code_pages {
namespace {

// Kinds of ill-formed pairs (first byte, second byte), one bit each.
constexpr unsigned char TOO_SHORT = 1 << 0;   // a lead, then no continuation
constexpr unsigned char TOO_LONG = 1 << 1;    // ASCII, then a continuation
constexpr unsigned char OVERLONG_3 = 1 << 2;  // E0, then 80..9F
constexpr unsigned char TOO_LARGE = 1 << 3;   // F4, then 90..BF; F5..FF, then 80..BF
constexpr unsigned char SURROGATE = 1 << 4;   // ED, then A0..BF
constexpr unsigned char OVERLONG_2 = 1 << 5;  // C0 or C1, then a continuation
// F0, then 80..8F (overlong), and F5..FF, then 80..8F (the rest of TOO_LARGE).
constexpr unsigned char OVERLONG_4_OR_LARGE = 1 << 6;
constexpr unsigned char TWO_CONTINUATIONS = 1 << 7;  // unless a lead asks for them
// Kinds that any low four bits of the first byte allow.
constexpr unsigned char ANY_LOW = TOO_SHORT | TOO_LONG | TWO_CONTINUATIONS;

// By the high four bits of the first byte.
alignas(16) constexpr unsigned char FIRST_HIGH[16] = {
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TOO_LONG,
    TWO_CONTINUATIONS,
    TWO_CONTINUATIONS,
    TWO_CONTINUATIONS,
    TWO_CONTINUATIONS,
    TOO_SHORT | OVERLONG_2,
    TOO_SHORT,
    TOO_SHORT | OVERLONG_3 | SURROGATE,
    TOO_SHORT | TOO_LARGE | OVERLONG_4_OR_LARGE,
};

// By the low four bits of the first byte.
alignas(16) constexpr unsigned char FIRST_LOW[16] = {
    ANY_LOW | OVERLONG_3 | OVERLONG_2 | OVERLONG_4_OR_LARGE,
    ANY_LOW | OVERLONG_2,
    ANY_LOW,
    ANY_LOW,
    ANY_LOW | TOO_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE | SURROGATE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
    ANY_LOW | TOO_LARGE | OVERLONG_4_OR_LARGE,
};

// By the high four bits of the second byte.
alignas(16) constexpr unsigned char SECOND_HIGH[16] = {
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_LONG | TWO_CONTINUATIONS | OVERLONG_2 | OVERLONG_3 | OVERLONG_4_OR_LARGE,
    TOO_LONG | TWO_CONTINUATIONS | OVERLONG_2 | OVERLONG_3 | TOO_LARGE,
    TOO_LONG | TWO_CONTINUATIONS | OVERLONG_2 | SURROGATE | TOO_LARGE,
    TOO_LONG | TWO_CONTINUATIONS | OVERLONG_2 | SURROGATE | TOO_LARGE,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
    TOO_SHORT,
};

constexpr std::size_t GROUP = 64;

// Where the sequence that runs across position at starts, for a prefix that
// is well-formed up to at: at itself when no sequence crosses it.
inline std::size_t sequence_start(const unsigned char* in, std::size_t at) {
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        const unsigned char b = in[at - back];
        if ((b & 0xC0) != 0x80) {
            const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            return length > back ? at - back : at;
        }
    }
    return at;
}

// The units that the lead at in[at] was counted as.
inline std::size_t units_of_lead(const unsigned char* in, std::size_t at) {
    return in[at] >= 0xF0 ? 2 : 1;
}

// The three tables in registers.
template <typename V>
struct pair_checks {
    typename V::reg first_high;
    typename V::reg first_low;
    typename V::reg second_high;
};

template <typename V>
pair_checks<V> load_checks() {
    return {V::table(FIRST_HIGH), V::table(FIRST_LOW), V::table(SECOND_HIGH)};
}

// Nonzero in the lanes of bytes that are ill-formed after the bytes before
// them.
template <typename V>
typename V::reg ill_formed(const pair_checks<V>& checks, typename V::reg bytes, typename V::reg before) {
    using reg = typename V::reg;
    const reg before_1 = V::template bytes_before<1>(bytes, before);
    const reg kinds = V::and_(V::and_(V::shuffle8(checks.first_high, V::high_nibbles(before_1)),
                                      V::shuffle8(checks.first_low, V::and_(before_1, V::set8(0x0F)))),
                              V::shuffle8(checks.second_high, V::high_nibbles(bytes)));
    // Bit 7 where a lead two bytes back (E0..FF) or three bytes back
    // (F0..FF) asks for a third or fourth byte.
    const reg asked = V::and_(
        V::or_(
            V::subs_u8(V::template bytes_before<2>(bytes, before), V::set8(static_cast<char>(0xE0 - 0x80))),
            V::subs_u8(V::template bytes_before<3>(bytes, before), V::set8(static_cast<char>(0xF0 - 0x80)))),
        V::set8(static_cast<char>(0x80)));
    return V::xor_(kinds, asked);
}

// Nonzero where the sixteen bytes leave a sequence unfinished: a lead of two
// bytes or more in byte 15, of three or more in 14, of four in 13.
inline __m128i unfinished(__m128i bytes) {
    const __m128i finished_below =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                      static_cast<char>(0xDF), static_cast<char>(0xBF));
    return _mm_subs_epu8(bytes, finished_below);
}

}  // namespace
}  // namespace code_pages

#endif
