// Decoding well-formed UTF-8 of one to three bytes per unit, sixteen bytes
// per step (well_formed_checks.h), compiled for AVX2.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include <cstdint>

#include "platform/posix/code_pages/read_ahead.h"
#include "platform/posix/code_pages/utf8/block_kernels.h"
#include "platform/posix/code_pages/utf8/lane_packing.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/utf8/well_formed_checks.h"

namespace code_pages {

namespace {

// Decoding, sixteen bytes per step: one to three bytes per unit (a lead of
// four bytes, which gives two units, stops the blocks). Each step stores 16
// units and keeps one per byte that is not a continuation, so that nothing
// past the result is ever changed a step runs only while the bytes after it
// give at least its 16 units less the fewest it can keep (six, three bytes
// to a unit): 30 more bytes beyond the two that its last units read.
constexpr std::size_t DECODE_LOOKAHEAD = 16 + 2 + 30;

}  // namespace

run_progress decode_any_forms_avx2(const unsigned char* in, std::size_t n, char16_t* out,
                                   std::size_t capacity) {
    const pair_checks<vec128> checks = load_checks<vec128>();
    const __m128i zero = _mm_setzero_si128();
    const __m128i three_lead = _mm_set1_epi8(static_cast<char>(0xE0));
    __m128i previous = zero;
    run_progress progress{0, 0};
    while (n - progress.read >= DECODE_LOOKAHEAD && capacity - progress.written >= 16) {
        const unsigned char* at = in + progress.read;
        char16_t* to = out + progress.written;
        const __m128i bytes = load(at);
        // Every step asks (read_ahead.h): these blocks are called for a few
        // steps at a time between the blocks of short forms, each call from
        // another place in a line, and a test for the step that starts a
        // line missed its guess at every call. Row decode_filling/utf8 at
        // avx2, medians of seven rounds side by side with the build before,
        // without the read-ahead, with it at every step and once per line:
        // mixed/1Mi 3.66, 3.73 and 4.78 ms, mixed/64Mi 240, 249 and 240.
        read_next_piece(at);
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

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
