// Decoding blocks of sixteen bytes of one- and two-byte sequences
// (short_forms.h), compiled for SSSE3, whose byte shuffle packs the units.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/utf8_blocks.h"
#include "codec/generic/utf8_lane_packing.h"

#include "codec/x86/begin_ssse3.h"

#include "codec/generic/decode_utf8_short_forms.h"

namespace code_pages {

// Builds one candidate unit per input byte from that byte and the next, then shuffles out the
// lanes that classify_bytes marks as dropped. carry takes the state of a block's end into the
// check of the next block, and back_up_carry settles it when the loop ends.
run_progress decode_short_forms_ssse3(const unsigned char* in, std::size_t n, char16_t* out,
                                      std::size_t capacity) {
    const __m128i zero = _mm_setzero_si128();
    run_progress progress{0, 0};
    unsigned carry = 0;
    // Both stores write eight units whatever they keep, so a step needs room for 16; the load at
    // read + 1 touches a seventeenth byte.
    while (n - progress.read >= DECODE_LOOKAHEAD && capacity - progress.written >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read));
        // With a carry pending, even an all-ASCII block must go through classify_bytes.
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
        // One bit per byte: if the odd bytes are dropped, 0xAAAA splits into 0xAA and 0xAA, each
        // half keeps four lanes, and 16 bytes give eight units.
        const unsigned low_mask = kind.dropped & 0xFF;
        const unsigned high_mask = kind.dropped >> 8;
        char16_t* o = out + progress.written;
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o),
            _mm_shuffle_epi8(
                low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[low_mask]))));
        // The second store begins after the kept units and overwrites the first one's leftovers.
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

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
