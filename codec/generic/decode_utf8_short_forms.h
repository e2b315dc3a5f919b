// What the blocks of one- and two-byte UTF-8 sequences share: the check of
// sixteen bytes and the units they give. Included by the files of each
// level; internal linkage, so that a file compiled for AVX2 never lends its
// copy to a file of a lower level.
#ifndef CPCONV_CODEC_GENERIC_DECODE_UTF8_SHORT_FORMS_H
#define CPCONV_CODEC_GENERIC_DECODE_UTF8_SHORT_FORMS_H

#include <cstddef>

#include <immintrin.h>

#include "codec/generic/utf8_lane_packing.h"
#include "codec/level_operations.h"

namespace code_pages {
namespace {

// A filling step stores sixteen units whatever it keeps, and the next steps
// overwrite the rest. So that nothing past the result is ever changed, a
// step runs only while the input left after it must give at least that many
// more units: 24 more bytes decode to at least 8 units (three bytes per unit
// at most).
constexpr std::size_t DECODE_LOOKAHEAD = 16 + 24;

// What sixteen bytes hold, when they hold only ASCII and two-byte sequences.
// Every block advances by sixteen, whatever it holds, so that the next load
// never waits for this one: a lead in byte 15 is taken with the first byte
// of the next block, which then must be its continuation (carry). When the
// blocks stop after such a lead, the caller backs up to it (back_up_carry).
struct short_bytes {
    unsigned dropped;  // bit k: byte k adds no unit (a continuation byte)
    unsigned carry;    // 1 when byte 15 leads a sequence
    bool ok;
};

inline short_bytes classify_bytes(__m128i bytes, unsigned carry) {
    // A lead byte C2..DF is 0x42..0x5F once its top bit is flipped.
    const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i is_lead = _mm_and_si128(_mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x41)),
                                          _mm_cmplt_epi8(flipped, _mm_set1_epi8(0x60)));
    const __m128i is_continuation = _mm_cmpeq_epi8(
        _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_set1_epi8(static_cast<char>(0x80)));
    const unsigned ascii = ~static_cast<unsigned>(_mm_movemask_epi8(bytes)) & 0xFFFF;
    const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(is_lead));
    const unsigned continuations = static_cast<unsigned>(_mm_movemask_epi8(is_continuation));
    // Well-formed exactly when every byte is one of the three kinds and the
    // continuation bytes are the bytes right after the leads.
    const bool ok =
        (ascii | leads | continuations) == 0xFFFF && continuations == (((leads << 1) | carry) & 0xFFFF);
    return {continuations, leads >> 15, ok};
}

// Where blocks stopped right after a lead in byte 15: its unit is given back
// and the caller starts at the lead.
inline run_progress back_up_carry(run_progress progress, unsigned carry) {
    return {progress.read - carry, progress.written - carry};
}

// The unit that starts at each of eight bytes (garbage at continuation bytes);
// next holds the bytes one further on, so that a lead meets its continuation.
inline __m128i units_of(__m128i bytes, __m128i next) {
    const __m128i pair = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(bytes, _mm_set1_epi16(0x1F)), 6),
                                      _mm_and_si128(next, _mm_set1_epi16(0x3F)));
    const __m128i is_ascii = _mm_cmplt_epi16(bytes, _mm_set1_epi16(0x80));
    return _mm_or_si128(_mm_and_si128(is_ascii, bytes), _mm_andnot_si128(is_ascii, pair));
}

// Sixteen ASCII bytes are their own units.
inline void store_widened(__m128i bytes, char16_t* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
}

// The units of runs of one- and two-byte sequences, sixteen bytes at a time,
// up to the first block with any other byte (SSE2).
inline run_progress count_utf8_short_forms_sse2(const unsigned char* in, std::size_t n) {
    run_progress progress{0, 0};
    unsigned carry = 0;
    while (n - progress.read >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read));
        if (_mm_movemask_epi8(bytes) == 0 && carry == 0) {
            progress.written += 16;
            progress.read += 16;
            continue;
        }
        const short_bytes kind = classify_bytes(bytes, carry);
        if (!kind.ok) {
            break;
        }
        progress.written += LANE_PACKING.kept[kind.dropped & 0xFF] + LANE_PACKING.kept[kind.dropped >> 8];
        progress.read += 16;
        carry = kind.carry;
    }
    return back_up_carry(progress, carry);
}

#if defined(CPCONV_TARGET_SSSE3)
// The same runs decoded, the lanes of continuation bytes dropped by byte
// shuffles (SSSE3). Kept out of line: inlined into the steps that call it,
// its loop ran slower on ASCII.
__attribute__((noinline)) run_progress decode_short_forms_ssse3(const unsigned char* in, std::size_t n,
                                                                char16_t* out, std::size_t capacity) {
    const __m128i zero = _mm_setzero_si128();
    run_progress progress{0, 0};
    unsigned carry = 0;
    while (n - progress.read >= DECODE_LOOKAHEAD && capacity - progress.written >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read));
        if (_mm_movemask_epi8(bytes) == 0 && carry == 0) {
            store_widened(bytes, out + progress.written);
            progress.written += 16;
            progress.read += 16;
            continue;
        }
        const short_bytes kind = classify_bytes(bytes, carry);
        if (!kind.ok) {
            break;
        }
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read + 1));
        const __m128i low = units_of(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(next, zero));
        const __m128i high = units_of(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(next, zero));
        const unsigned low_mask = kind.dropped & 0xFF;
        const unsigned high_mask = kind.dropped >> 8;
        char16_t* o = out + progress.written;
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o),
            _mm_shuffle_epi8(
                low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[low_mask]))));
        o += LANE_PACKING.kept[low_mask];
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o),
            _mm_shuffle_epi8(
                high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[high_mask]))));
        progress.written += LANE_PACKING.kept[low_mask] + LANE_PACKING.kept[high_mask];
        progress.read += 16;
        carry = kind.carry;
    }
    return back_up_carry(progress, carry);
}
#endif

}  // namespace
}  // namespace code_pages

#endif
