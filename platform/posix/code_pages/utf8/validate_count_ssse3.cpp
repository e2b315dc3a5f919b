// Checking well-formed UTF-8 and counting its units, 64 bytes per group in
// steps of sixteen (well_formed_checks.h), compiled for SSSE3.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include <cstdint>

#include "platform/posix/code_pages/utf8/block_kernels.h"

#include "platform/posix/code_pages/target_begin_ssse3.h"

#include "platform/posix/code_pages/utf8/well_formed_checks.h"

namespace code_pages {

run_progress validate_count_ssse3(const unsigned char* in, std::size_t n) {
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

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
