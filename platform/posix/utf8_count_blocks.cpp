// The check is the one of three byte shuffles per step (Keiser and Lemire,
// "Validating UTF-8 in less than one instruction per byte", 2021): each pair
// of neighbouring bytes is looked up by the high and low four bits of the
// first and the high four bits of the second, each lookup giving the set of
// ill-formed kinds that part allows, and the pair is ill-formed where all
// three agree on a kind. A continuation byte after a continuation byte is
// ill-formed unless a lead two or three bytes back asks for it.
#include "platform/posix/utf8_count_blocks.h"

#include <cstdint>

#if defined(__SSE2__) && defined(__GNUC__)
#define CPCONV_UTF8_COUNT_BLOCKS_SIMD 1
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace code_pages {

#if defined(CPCONV_UTF8_COUNT_BLOCKS_SIMD)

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

__m128i load(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// Where the sequence that runs across position at starts, for a prefix that
// is well-formed up to at: at itself when no sequence crosses it.
std::size_t sequence_start(const unsigned char* in, std::size_t at) {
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
std::size_t units_of_lead(const unsigned char* in, std::size_t at) {
    return in[at] >= 0xF0 ? 2 : 1;
}

__attribute__((target("ssse3"))) run_progress count_ssse3(const unsigned char* in, std::size_t n) {
    const __m128i first_high = load(FIRST_HIGH);
    const __m128i first_low = load(FIRST_LOW);
    const __m128i second_high = load(SECOND_HIGH);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    __m128i previous = zero;  // the block before, ASCII before the first
    __m128i units = zero;     // two 64-bit sums
    // Nonzero where the block before leaves a sequence unfinished: a lead
    // of two bytes or more in byte 15, of three or more in 14, of four in 13.
    const __m128i finished_below =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                      static_cast<char>(0xDF), static_cast<char>(0xBF));
    std::uint64_t ascii = 0;  // the units of groups of ASCII alone
    std::size_t read = 0;
    while (n - read >= GROUP) {
        // A group of ASCII after a finished sequence is well-formed as it
        // stands (ASCII text, bench/kernels 1 Mi hot: 4.9 GB/s without this,
        // 25 with it; 12 before the groups).
        const __m128i group = _mm_or_si128(_mm_or_si128(load(in + read), load(in + read + 16)),
                                           _mm_or_si128(load(in + read + 32), load(in + read + 48)));
        if (_mm_movemask_epi8(group) == 0 &&
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(previous, finished_below), zero)) == 0xFFFF) {
            previous = load(in + read + 48);
            ascii += GROUP;
            read += GROUP;
            continue;
        }
        __m128i errors = zero;
        __m128i counts = zero;  // per byte lane, at most 2 per block
        __m128i last = previous;
        for (std::size_t k = 0; k < GROUP; k += 16) {
            const __m128i bytes = load(in + read + k);
            const __m128i before_1 = _mm_alignr_epi8(bytes, last, 15);
            const __m128i kinds = _mm_and_si128(
                _mm_and_si128(
                    _mm_shuffle_epi8(first_high, _mm_and_si128(_mm_srli_epi16(before_1, 4), nibble)),
                    _mm_shuffle_epi8(first_low, _mm_and_si128(before_1, nibble))),
                _mm_shuffle_epi8(second_high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble)));
            // Bit 7 where a lead two bytes back (E0..FF) or three bytes back
            // (F0..FF) asks for a third or fourth byte.
            const __m128i before_2 = _mm_alignr_epi8(bytes, last, 14);
            const __m128i before_3 = _mm_alignr_epi8(bytes, last, 13);
            const __m128i asked = _mm_and_si128(
                _mm_or_si128(_mm_subs_epu8(before_2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                             _mm_subs_epu8(before_3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)))),
                _mm_set1_epi8(static_cast<char>(0x80)));
            errors = _mm_or_si128(errors, _mm_xor_si128(kinds, asked));
            // One unit for each byte that is not a continuation, one more
            // for each lead of four bytes.
            const __m128i starts = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xBF)));
            const __m128i four =
                _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(0xF0))), bytes);
            counts = _mm_sub_epi8(_mm_sub_epi8(counts, starts), four);
            last = bytes;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(errors, zero)) != 0xFFFF) {
            break;
        }
        units = _mm_add_epi64(units, _mm_sad_epu8(counts, zero));
        previous = last;
        read += GROUP;
    }
    std::uint64_t written = ascii + static_cast<std::uint64_t>(_mm_cvtsi128_si64(units)) +
                            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(units, units)));
    const std::size_t end = sequence_start(in, read);
    if (end != read) {
        written -= units_of_lead(in, end);
    }
    return {end, static_cast<std::size_t>(written)};
}

}  // namespace

run_progress count_well_formed(const unsigned char* in, std::size_t n) {
    return __builtin_cpu_supports("ssse3") ? count_ssse3(in, n) : run_progress{0, 0};
}

#else

run_progress count_well_formed(const unsigned char*, std::size_t) {
    return {0, 0};
}

#endif

}  // namespace code_pages
