// Decoding blocks of 32 bytes of one- and two-byte sequences (short_forms.h),
// compiled for AVX2: a lead in byte 31 carried into the next step, and the
// rest sixteen at a time. With the read-ahead of the next piece
// (read_ahead.h), once per line of input, row decode_filling/utf8 of the
// kernel benchmark at avx2, medians of five rounds alternating with the
// build before: russian/64Mi 57.2 -> 50.7 ms, ascii/64Mi 20.3 -> 16.2; in
// the cache as before (russian/1Mi 0.778 -> 0.783, ascii/1Mi 0.088 ->
// 0.087). At 512 MiB (bench/memory/run_steps UTF8 CP_1251 right after
// bench/memory/fresh_blocks --huge 2048, medians of seven rounds) the filling
// pass of the Russian corpus went from 179.6 to 156.9 ms, of the mixed one
// from 337.5 to 308.9, where design_floor's took 44.9 and 45.1:
// what is left is the blocks' own work, not the memory's.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/read_ahead.h"
#include "platform/posix/code_pages/utf8/block_kernels.h"
#include "platform/posix/code_pages/utf8/lane_packing.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/utf8/short_forms.h"

namespace code_pages {

namespace {

constexpr std::size_t WIDE_DECODE_LOOKAHEAD = 32 + 24;

__m256i short_units_of(__m128i bytes, __m128i next) {
    const __m256i b0 = _mm256_cvtepu8_epi16(bytes);
    const __m256i b1 = _mm256_cvtepu8_epi16(next);
    const __m256i pair = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x1F)), 6),
                                         _mm256_and_si256(b1, _mm256_set1_epi16(0x3F)));
    return _mm256_blendv_epi8(pair, b0, _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), b0));
}

// Sixteen units, of which the lanes of dropped (16 bits) are left out.
char16_t* store_kept(__m256i units, unsigned dropped, char16_t* out) {
    const unsigned low = dropped & 0xFF;
    const unsigned high = dropped >> 8;
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[low]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[high])), 1);
    const __m256i packed = _mm256_shuffle_epi8(units, shuffle);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    out += LANE_PACKING.kept[low];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packed, 1));
    return out + LANE_PACKING.kept[high];
}

}  // namespace

run_progress decode_short_forms_avx2(const unsigned char* in, std::size_t n, char16_t* out,
                                     std::size_t capacity) {
    run_progress progress{0, 0};
    unsigned carry = 0;
    while (n - progress.read >= WIDE_DECODE_LOOKAHEAD && capacity - progress.written >= 32) {
        const unsigned char* at = in + progress.read;
        char16_t* const to = out + progress.written;
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        read_next_piece_once_per_line<32>(at);
        const unsigned high_bits = static_cast<unsigned>(_mm256_movemask_epi8(bytes));
        if (high_bits == 0 && carry == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
            progress.written += 32;
            progress.read += 32;
            continue;
        }
        const __m256i flipped = _mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i is_lead = _mm256_and_si256(_mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(0x41)),
                                                 _mm256_cmpgt_epi8(_mm256_set1_epi8(0x60), flipped));
        const __m256i is_continuation =
            _mm256_cmpeq_epi8(_mm256_and_si256(bytes, _mm256_set1_epi8(static_cast<char>(0xC0))),
                              _mm256_set1_epi8(static_cast<char>(0x80)));
        const unsigned leads = static_cast<unsigned>(_mm256_movemask_epi8(is_lead));
        const unsigned continuations = static_cast<unsigned>(_mm256_movemask_epi8(is_continuation));
        if ((~high_bits | leads | continuations) != 0xFFFFFFFFu || continuations != ((leads << 1) | carry)) {
            break;
        }
        const __m128i low_bytes = _mm256_castsi256_si128(bytes);
        const __m128i high_bytes = _mm256_extracti128_si256(bytes, 1);
        char16_t* o =
            store_kept(short_units_of(low_bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1))),
                       continuations & 0xFFFF, to);
        o = store_kept(short_units_of(high_bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 17))),
                       continuations >> 16, o);
        progress.written += static_cast<std::size_t>(o - to);
        progress.read += 32;
        carry = leads >> 31;
    }
    const run_progress wide = back_up_carry(progress, carry);
    const run_progress rest =
        decode_short_forms_ssse3(in + wide.read, n - wide.read, out + wide.written, capacity - wide.written);
    return {wide.read + rest.read, wide.written + rest.written};
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
