// Checking well-formed UTF-8 and counting its units, 64 bytes per group in
// steps of 32 (well_formed_checks.h), compiled for AVX2.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include <cstdint>

#include "platform/posix/code_pages/utf8/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/utf8/well_formed_checks.h"

namespace code_pages {

namespace {

// The same 32 bytes per step with AVX2. Byte shuffles and alignments work
// within each half of the register, so the bytes before each half are put
// together from the step before and the first half first.
__m256i ill_formed_avx2(const __m256i (&tables)[3], __m256i bytes, __m256i before) {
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

}  // namespace

// Sizing pass over Russian text, bench/kernels 1 Mi hot: 2.95 G chars/s
// sixteen bytes per step, 4.9 so (64 Mi: 2.5, 3.5).
run_progress validate_count_avx2(const unsigned char* in, std::size_t n) {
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

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
