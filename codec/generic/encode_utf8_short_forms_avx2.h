// Encoding runs of units below U+0800 32 at a time, for AVX2: 32 ASCII units
// pack to their bytes and 32 two-byte forms are stored as they stand; other
// blocks pack each eight units by the table of the SSSE3 step and store the
// four results one after the other. A block with three-byte forms and no
// surrogate goes through 32-bit lanes, four units per shuffle, without
// leaving the loop; blocks with a surrogate go eight at a time by the SSSE3
// step (encode_utf8_short_forms.h) up to it. The next piece of a terminated
// text is asked for while this one is encoded (read_ahead.h).
//
// Tried and not kept (bench/NOTES.md): counting once the steps that fit in
// the input and the room, so that the loop kept its constants in registers,
// which made the text with dashes leave the inner loop; the three-byte
// blocks inside the inner loop; blocks of three-byte forms packed by eights;
// a prefetch of the output; keeping the comparison with 0x80 from becoming
// a minimum and an equality.

#include "codec/generic/read_ahead.h"

#include "codec/generic/encode_utf8_short_forms.h"

#include <immintrin.h>

namespace code_pages {
namespace {

__m256i both_tables(const packing_table& packing, unsigned first, unsigned second) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(packing.shuffle[first]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(packing.shuffle[second])), 1);
}

// A step of 32 units stores at most 64 bytes from where it starts; its last
// store begins where the first 24 units' bytes end, and the last eight units
// keep at least eight of its sixteen bytes: eight more units after the step
// cover what it stores past its result.
constexpr std::size_t THIRTY_TWO_LOOKAHEAD = 32 + 8;
constexpr std::size_t THIRTY_TWO_ROOM = 64;

// A step of 32 units with three-byte forms among them stores sixteen bytes
// for each four units, the last where the first 28 units' bytes end (84 at
// most), and keeps at least four of those sixteen: twelve more units after
// the step cover what it stores past its result.
constexpr std::size_t TRIPLES_LOOKAHEAD = 32 + 12;
constexpr std::size_t TRIPLES_ROOM = 3 * 24 + TRIPLE_ROOM;

bool any_surrogate_among(__m256i low, __m256i high) {
    const __m256i surrogate_bits = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i surrogate = _mm256_set1_epi16(static_cast<short>(0xD800));
    const __m256i found =
        _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_and_si256(low, surrogate_bits), surrogate),
                        _mm256_cmpeq_epi16(_mm256_and_si256(high, surrogate_bits), surrogate));
    return _mm256_testz_si256(found, found) == 0;
}

// The one to three bytes of each of eight units in its 32-bit lane, first
// byte lowest, for units that are not surrogates.
__m256i triple_forms_of_eight(__m256i units) {
    const __m256i six_bits = _mm256_set1_epi32(0x3F);
    const __m256i continuation = _mm256_set1_epi32(0x80);
    const __m256i low_six = _mm256_or_si256(_mm256_and_si256(units, six_bits), continuation);
    const __m256i middle_six =
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(units, 6), six_bits), continuation);
    const __m256i three = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(units, 12), _mm256_set1_epi32(0xE0)),
                        _mm256_slli_epi32(middle_six, 8)),
        _mm256_slli_epi32(low_six, 16));
    const __m256i two = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(units, 6), _mm256_set1_epi32(0xC0)),
                                        _mm256_slli_epi32(low_six, 8));
    const __m256i is_ascii = _mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), units);
    const __m256i is_three = _mm256_cmpgt_epi32(units, _mm256_set1_epi32(0x7FF));
    return _mm256_blendv_epi8(_mm256_blendv_epi8(two, units, is_ascii), three, is_three);
}

// Thirty-two units without a surrogate, eight at a time through 32-bit
// lanes, without a branch on which of them take three bytes; returns the
// bytes kept.
unsigned store_thirty_two_triples(const char16_t* in, unsigned char* out) {
    unsigned written = 0;
    for (unsigned eight = 0; eight < 32; eight += 8) {
        const __m256i units =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + eight)));
        const unsigned ascii = static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), units))));
        const unsigned short_lanes = static_cast<unsigned>(
            _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(0x800), units))));
        const unsigned first = (ascii & 0xF) | (short_lanes & 0xF) << 4;
        const unsigned second = ascii >> 4 | (short_lanes >> 4) << 4;
        const __m256i packed =
            _mm256_shuffle_epi8(triple_forms_of_eight(units), both_tables(TRIPLE_PACKING, first, second));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), _mm256_castsi256_si128(packed));
        written += TRIPLE_PACKING.kept[first];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), _mm256_extracti128_si256(packed, 1));
        written += TRIPLE_PACKING.kept[second];
    }
    return written;
}

// Thirty-two units per step from progress while all are below U+0800 and the
// step's lookahead and room are there; returns where the steps stopped. Two
// whole forms go out without packing: 32 units of two-byte forms (their
// 16-bit lanes are the bytes in order) and 32 ASCII units (packed to bytes).
run_progress encode_thirty_twos(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity,
                                run_progress progress) {
    const __m256i above_two = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i first_two = _mm256_set1_epi16(0x80);
    const __m256i form_bits = _mm256_set1_epi16(static_cast<short>(0x80C0));
    const __m256i six_bits_high = _mm256_set1_epi16(0x3F00);
    std::size_t read = progress.read;
    std::size_t written = progress.written;
    while (n - read >= THIRTY_TWO_LOOKAHEAD && capacity - written >= THIRTY_TWO_ROOM) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read + 16));
        read_next_piece(in + read);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), above_two) == 0) {
            // Russian text has a dash (U+2014) or an ellipsis about once in
            // 250 units: while these blocks left the loop for the steps of
            // eight, row encode_filling/utf8/russian/1Mi at avx2 took 0.44
            // ms, and 0.26 with its dashes made letters.
            if (n - read < TRIPLES_LOOKAHEAD || capacity - written < TRIPLES_ROOM ||
                any_surrogate_among(low, high)) {
                break;
            }
            written += store_thirty_two_triples(in + read, out + written);
            read += 32;
            continue;
        }
        // Every unit is below U+0800, so a signed comparison finds ASCII.
        const __m256i ascii_low = _mm256_cmpgt_epi16(first_two, low);
        const __m256i ascii_high = _mm256_cmpgt_epi16(first_two, high);
        // One bit per unit, by eights within each half of the register:
        // bits 0..7 units 0..7, 8..15 units 16..23, 16..23 units 8..15,
        // 24..31 units 24..31.
        const unsigned ascii =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(ascii_low, ascii_high)));
        if (ascii == ~0u) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written),
                                _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
            written += 32;
            read += 32;
            continue;
        }
        // The lead byte (0xC0 | bits 6..10) low, the trail (0x80 | bits
        // 0..5) high.
        const __m256i two_low =
            _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(low, 6),
                                            _mm256_and_si256(_mm256_slli_epi16(low, 8), six_bits_high)),
                            form_bits);
        const __m256i two_high =
            _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi16(high, 6),
                                            _mm256_and_si256(_mm256_slli_epi16(high, 8), six_bits_high)),
                            form_bits);
        if (ascii == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written), two_low);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written + 32), two_high);
            written += 64;
            read += 32;
            continue;
        }
        const unsigned mask_0 = ascii & 0xFF;
        const unsigned mask_2 = ascii >> 8 & 0xFF;
        const unsigned mask_1 = ascii >> 16 & 0xFF;
        const unsigned mask_3 = ascii >> 24;
        const __m256i packed_low = _mm256_shuffle_epi8(_mm256_blendv_epi8(two_low, low, ascii_low),
                                                       both_tables(BYTE_PACKING, mask_0, mask_1));
        const __m256i packed_high = _mm256_shuffle_epi8(_mm256_blendv_epi8(two_high, high, ascii_high),
                                                        both_tables(BYTE_PACKING, mask_2, mask_3));
        const unsigned kept_0 = BYTE_PACKING.kept[mask_0];
        const unsigned kept_1 = BYTE_PACKING.kept[mask_1];
        const unsigned kept_2 = BYTE_PACKING.kept[mask_2];
        unsigned char* const at = out + written;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(packed_low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + kept_0), _mm256_extracti128_si256(packed_low, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + kept_0 + kept_1),
                         _mm256_castsi256_si128(packed_high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + kept_0 + kept_1 + kept_2),
                         _mm256_extracti128_si256(packed_high, 1));
        written += kept_0 + kept_1 + kept_2 + BYTE_PACKING.kept[mask_3];
        read += 32;
    }
    return {read, written};
}

// Out of line, as the function of a level that calls it would otherwise
// lay out its loop anew.
__attribute__((noinline)) run_progress encode_short_forms_avx2(const char16_t* in, std::size_t n,
                                                               unsigned char* out, std::size_t capacity) {
    run_progress progress{0, 0};
    for (;;) {
        progress = encode_thirty_twos(in, n, out, capacity, progress);
        for (unsigned eight = 0; eight < 4; ++eight) {
            if (!encode_eight(in, n, out, capacity, progress)) {
                return progress;
            }
        }
    }
}

}  // namespace
}  // namespace code_pages
#ifndef CPCONV_CODEC_GENERIC_ENCODE_UTF8_SHORT_FORMS_AVX2_H
#define CPCONV_CODEC_GENERIC_ENCODE_UTF8_SHORT_FORMS_AVX2_H

#endif
