// The sizing pass of UTF-8 encoding 32 units per step, compiled for AVX2.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/utf8/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

namespace code_pages {

// The same sum 32 units per step with AVX2, up to the first step that holds
// a surrogate (Russian text, bench/kernels: 6.0..7.0 -> 10.8 G units/s
// 1 Mi hot, 4.0..4.3 -> 5.7 64 Mi).
run_progress count_encoded_blocks_avx2(const char16_t* in, std::size_t n) {
    constexpr std::size_t STEP = 32;
    // A lane falls by up to 4 per step, so 8192 steps reach -32768, the lowest 16-bit value; one
    // more step could wrap.
    constexpr std::size_t STEPS_PER_SUM = 8192;  // each takes at most 4 from a lane
    const __m256i zero = _mm256_setzero_si256();
    const __m256i surrogate_bits = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i surrogate = _mm256_set1_epi16(static_cast<short>(0xD800));
    const __m256i ascii_last = _mm256_set1_epi16(0x7F);
    const __m256i two_byte_last = _mm256_set1_epi16(0x7FF);
    run_progress done{0, 0};
    bool surrogates = false;
    // The flag ends this loop too, after the steps completed before the surrogate have been
    // summed.
    while (!surrogates && n - done.read >= STEP) {
        __m256i less = zero;
        std::size_t steps = 0;
        for (; steps < STEPS_PER_SUM && n - done.read >= STEP; ++steps, done.read += STEP) {
            const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done.read));
            const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done.read + 16));
            const __m256i any_surrogate =
                _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_and_si256(low, surrogate_bits), surrogate),
                                _mm256_cmpeq_epi16(_mm256_and_si256(high, surrogate_bits), surrogate));
            // Leaving here skips both the loop's increments and the update of less, so read, steps
            // and the sum all exclude this step.
            if (!_mm256_testz_si256(any_surrogate, any_surrogate)) {
                surrogates = true;
                break;
            }
            // Each true comparison is -1, so a lane holds the bytes saved against three: U+0041
            // gives -2, U+0434 gives -1 and U+2014 gives 0.
            const __m256i low_less =
                _mm256_add_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(low, ascii_last), zero),
                                 _mm256_cmpeq_epi16(_mm256_subs_epu16(low, two_byte_last), zero));
            const __m256i high_less =
                _mm256_add_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(high, ascii_last), zero),
                                 _mm256_cmpeq_epi16(_mm256_subs_epu16(high, two_byte_last), zero));
            less = _mm256_add_epi16(less, _mm256_add_epi16(low_less, high_less));
        }
        // Multiplying by 1 adds neighbouring signed lanes into 32 bits, where the totals of a full
        // run fit.
        const __m256i pairs = _mm256_madd_epi16(less, _mm256_set1_epi16(1));
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
        // The two shuffles swap 64-bit halves, then neighbouring lanes, leaving the whole total in
        // the lowest lane.
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
        // Three bytes per unit are assumed first and the savings then taken off: one step of 32
        // two-byte units gives 96 - 32 = 64. With no completed step both amounts are 0.
        done.written += 3 * STEP * steps;
        done.written -= static_cast<std::size_t>(-_mm_cvtsi128_si32(sum));
    }
    // The count covers exactly the first done.read units, a multiple of 32; the caller continues
    // from there.
    return done;
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
