// The check is the one of three byte shuffles per step (Keiser and Lemire,
// "Validating UTF-8 in less than one instruction per byte", 2021): each pair
// of neighbouring bytes is looked up by the high and low four bits of the
// first and the high four bits of the second, each lookup giving the set of
// ill-formed kinds that part allows, and the pair is ill-formed where all
// three agree on a kind. A continuation byte after a continuation byte is
// ill-formed unless a lead two or three bytes back asks for it.
#include "platform/posix/code_pages/utf8/well_formed_blocks.h"

#include <cstdint>

#if defined(__SSE2__) && defined(__GNUC__)
#define CPCONV_UTF8_WELL_FORMED_BLOCKS_SIMD 1
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>

#include "platform/posix/code_pages/utf8/lane_packing.h"
#endif

namespace code_pages {

#if defined(CPCONV_UTF8_WELL_FORMED_BLOCKS_SIMD)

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

// The three tables in registers.
struct pair_checks {
    __m128i first_high;
    __m128i first_low;
    __m128i second_high;
};

pair_checks load_checks() {
    return {load(FIRST_HIGH), load(FIRST_LOW), load(SECOND_HIGH)};
}

// Nonzero in the lanes of bytes that are ill-formed after the sixteen bytes
// before them.
__attribute__((target("ssse3"))) __m128i ill_formed(const pair_checks& checks, __m128i bytes,
                                                    __m128i before) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i before_1 = _mm_alignr_epi8(bytes, before, 15);
    const __m128i kinds = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(checks.first_high, _mm_and_si128(_mm_srli_epi16(before_1, 4), nibble)),
                      _mm_shuffle_epi8(checks.first_low, _mm_and_si128(before_1, nibble))),
        _mm_shuffle_epi8(checks.second_high, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble)));
    // Bit 7 where a lead two bytes back (E0..FF) or three bytes back
    // (F0..FF) asks for a third or fourth byte.
    const __m128i before_2 = _mm_alignr_epi8(bytes, before, 14);
    const __m128i before_3 = _mm_alignr_epi8(bytes, before, 13);
    const __m128i asked =
        _mm_and_si128(_mm_or_si128(_mm_subs_epu8(before_2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                                   _mm_subs_epu8(before_3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)))),
                      _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(kinds, asked);
}

// Nonzero where the sixteen bytes leave a sequence unfinished: a lead of two
// bytes or more in byte 15, of three or more in 14, of four in 13.
__m128i unfinished(__m128i bytes) {
    const __m128i finished_below =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                      static_cast<char>(0xDF), static_cast<char>(0xBF));
    return _mm_subs_epu8(bytes, finished_below);
}

__attribute__((target("ssse3"))) run_progress count_ssse3(const unsigned char* in, std::size_t n) {
    const pair_checks checks = load_checks();
    const __m128i zero = _mm_setzero_si128();
    __m128i previous = zero;  // the block before, ASCII before the first
    __m128i units = zero;     // two 64-bit sums
    std::uint64_t ascii = 0;  // the units of groups of ASCII alone
    std::size_t read = 0;
    while (n - read >= GROUP) {
        // A group of ASCII after a finished sequence is well-formed as it
        // stands (ASCII text, bench/kernels 1 Mi hot: 4.9 GB/s without this,
        // 25 with it; 12 before the groups).
        const __m128i group = _mm_or_si128(_mm_or_si128(load(in + read), load(in + read + 16)),
                                           _mm_or_si128(load(in + read + 32), load(in + read + 48)));
        if (_mm_movemask_epi8(group) == 0 &&
            _mm_movemask_epi8(_mm_cmpeq_epi8(unfinished(previous), zero)) == 0xFFFF) {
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
            errors = _mm_or_si128(errors, ill_formed(checks, bytes, last));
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

// The same 32 bytes per step with AVX2. Byte shuffles and alignments work
// within each half of the register, so the bytes before each half are put
// together from the step before and the first half first.
__attribute__((target("avx2"))) __m256i ill_formed_avx2(const __m256i (&tables)[3], __m256i bytes,
                                                        __m256i before) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i shifted = _mm256_permute2x128_si256(before, bytes, 0x21);
    const __m256i before_1 = _mm256_alignr_epi8(bytes, shifted, 15);
    const __m256i kinds = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(tables[0], _mm256_and_si256(_mm256_srli_epi16(before_1, 4), nibble)),
            _mm256_shuffle_epi8(tables[1], _mm256_and_si256(before_1, nibble))),
        _mm256_shuffle_epi8(tables[2], _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble)));
    const __m256i before_2 = _mm256_alignr_epi8(bytes, shifted, 14);
    const __m256i before_3 = _mm256_alignr_epi8(bytes, shifted, 13);
    const __m256i asked = _mm256_and_si256(
        _mm256_or_si256(_mm256_subs_epu8(before_2, _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80))),
                        _mm256_subs_epu8(before_3, _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)))),
        _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(kinds, asked);
}

// Sizing pass over Russian text, bench/kernels 1 Mi hot: 2.95 G chars/s
// sixteen bytes per step, 4.9 so (64 Mi: 2.5, 3.5).
__attribute__((target("avx2"))) run_progress count_avx2(const unsigned char* in, std::size_t n) {
    const __m256i tables[3] = {_mm256_broadcastsi128_si256(load(FIRST_HIGH)),
                               _mm256_broadcastsi128_si256(load(FIRST_LOW)),
                               _mm256_broadcastsi128_si256(load(SECOND_HIGH))};
    const __m256i zero = _mm256_setzero_si256();
    __m256i previous = zero;
    __m256i units = zero;  // four 64-bit sums
    std::uint64_t ascii = 0;
    std::size_t read = 0;
    while (n - read >= GROUP) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read + 32));
        const __m128i last_of_previous = _mm256_extracti128_si256(previous, 1);
        if (_mm256_movemask_epi8(_mm256_or_si256(first, second)) == 0 &&
            _mm_testz_si128(unfinished(last_of_previous), unfinished(last_of_previous))) {
            previous = second;
            ascii += GROUP;
            read += GROUP;
            continue;
        }
        const __m256i errors =
            _mm256_or_si256(ill_formed_avx2(tables, first, previous), ill_formed_avx2(tables, second, first));
        if (!_mm256_testz_si256(errors, errors)) {
            break;
        }
        // One unit for each byte that is not a continuation, one more for
        // each lead of four bytes: at most 4 per byte lane over the two steps.
        __m256i counts = zero;
        const __m256i steps[2] = {first, second};
        for (const __m256i& bytes : steps) {
            const __m256i starts = _mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xBF)));
            const __m256i four =
                _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, _mm256_set1_epi8(static_cast<char>(0xF0))), bytes);
            counts = _mm256_sub_epi8(_mm256_sub_epi8(counts, starts), four);
        }
        units = _mm256_add_epi64(units, _mm256_sad_epu8(counts, zero));
        previous = second;
        read += GROUP;
    }
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(units), _mm256_extracti128_si256(units, 1));
    std::uint64_t written = ascii + static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves)) +
                            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
    const std::size_t end = sequence_start(in, read);
    if (end != read) {
        written -= units_of_lead(in, end);
    }
    return {end, static_cast<std::size_t>(written)};
}

// Decoding, sixteen bytes per step: one to three bytes per unit (a lead of
// four bytes, which gives two units, stops the blocks). Each step stores 16
// units and keeps one per byte that is not a continuation, so that nothing
// past the result is ever changed a step runs only while the bytes after it
// give at least its 16 units less the fewest it can keep (six, three bytes
// to a unit): 30 more bytes beyond the two that its last units read.
constexpr std::size_t DECODE_LOOKAHEAD = 16 + 2 + 30;

__attribute__((target("avx2"))) run_progress decode_avx2(const unsigned char* in, std::size_t n, char16_t* out,
                                                         std::size_t capacity) {
    const pair_checks checks = load_checks();
    const __m128i zero = _mm_setzero_si128();
    const __m128i three_lead = _mm_set1_epi8(static_cast<char>(0xE0));
    __m128i previous = zero;
    run_progress progress{0, 0};
    while (n - progress.read >= DECODE_LOOKAHEAD && capacity - progress.written >= 16) {
        const unsigned char* at = in + progress.read;
        char16_t* to = out + progress.written;
        const __m128i bytes = load(at);
        if (_mm_movemask_epi8(bytes) == 0 && _mm_testz_si128(unfinished(previous), unfinished(previous))) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_cvtepu8_epi16(bytes));
            progress.written += 16;
            progress.read += 16;
            previous = bytes;
            continue;
        }
        // Blocks of short forms alone are left to the caller's faster path,
        // once this one has taken the block it was called for.
        const __m128i long_forms = _mm_cmpeq_epi8(_mm_max_epu8(bytes, three_lead), bytes);
        if (progress.read != 0 && _mm_testz_si128(long_forms, long_forms)) {
            break;
        }
        const __m128i four =
            _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(0xF0))), bytes);
        const __m128i wrong = _mm_or_si128(ill_formed(checks, bytes, previous), four);
        if (!_mm_testz_si128(wrong, wrong)) {
            break;
        }
        // The unit that each byte would start, from it and the two after it
        // (garbage at continuation bytes, which are dropped).
        const __m256i b0 = _mm256_cvtepu8_epi16(bytes);
        const __m256i b1 = _mm256_cvtepu8_epi16(load(at + 1));
        const __m256i b2 = _mm256_cvtepu8_epi16(load(at + 2));
        const __m256i six = _mm256_set1_epi16(0x3F);
        const __m256i two = _mm256_or_si256(
            _mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x1F)), 6), _mm256_and_si256(b1, six));
        const __m256i three = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi16(b0, 12), _mm256_slli_epi16(_mm256_and_si256(b1, six), 6)),
            _mm256_and_si256(b2, six));
        const __m256i is_ascii = _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), b0);
        const __m256i is_three = _mm256_cmpgt_epi16(b0, _mm256_set1_epi16(0xDF));
        const __m256i units = _mm256_blendv_epi8(_mm256_blendv_epi8(two, three, is_three), b0, is_ascii);
        const unsigned dropped = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xC0))),
                                             _mm_set1_epi8(static_cast<char>(0x80)))));
        const unsigned low_mask = dropped & 0xFF;
        const unsigned high_mask = dropped >> 8;
        const __m256i shuffle =
            _mm256_inserti128_si256(_mm256_castsi128_si256(load(LANE_PACKING.shuffle[low_mask])),
                                    load(LANE_PACKING.shuffle[high_mask]), 1);
        const __m256i packed = _mm256_shuffle_epi8(units, shuffle);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + LANE_PACKING.kept[low_mask]),
                         _mm256_extracti128_si256(packed, 1));
        progress.written += LANE_PACKING.kept[low_mask] + LANE_PACKING.kept[high_mask];
        progress.read += 16;
        previous = bytes;
    }
    // A sequence that runs past the last block was written from bytes not
    // yet checked: its unit is given back and the caller starts at its lead.
    const std::size_t end = sequence_start(in, progress.read);
    if (end != progress.read) {
        progress.written -= 1;
        progress.read = end;
    }
    return progress;
}

}  // namespace

run_progress decode_well_formed(const unsigned char* in, std::size_t n, char16_t* out, std::size_t capacity) {
    return __builtin_cpu_supports("avx2") ? decode_avx2(in, n, out, capacity) : run_progress{0, 0};
}

run_progress count_well_formed(const unsigned char* in, std::size_t n) {
    if (__builtin_cpu_supports("avx2")) {
        return count_avx2(in, n);
    }
    return __builtin_cpu_supports("ssse3") ? count_ssse3(in, n) : run_progress{0, 0};
}

#else

run_progress count_well_formed(const unsigned char*, std::size_t) {
    return {0, 0};
}

run_progress decode_well_formed(const unsigned char*, std::size_t, char16_t*, std::size_t) {
    return {0, 0};
}

#endif

}  // namespace code_pages
