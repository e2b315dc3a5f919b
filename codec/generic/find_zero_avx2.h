// The search for the zero unit that ends a wide text, for AVX2: 64 units per
// turn, four aligned blocks of sixteen, where the SSE2 search
// (find_zero.h) takes 32.

#include <cstdint>

#include <immintrin.h>

namespace code_pages {
namespace {

bool aligned_to(const char16_t* at, std::uintptr_t bytes) {
    return (reinterpret_cast<std::uintptr_t>(at) & (bytes - 1)) == 0;
}

// The first zero among sixteen units at an address aligned to 32 bytes, or
// 16 when there is none. Its loads are the search's, which AddressSanitizer
// is told to leave alone (see below).
__attribute__((no_sanitize_address)) unsigned zero_in_sixteen(const char16_t* at) {
    const __m256i units = _mm256_load_si256(reinterpret_cast<const __m256i*>(at));
    const unsigned zeros =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(units, _mm256_setzero_si256())));
    return zeros == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(zeros)) / 2;
}

// As units_before_zero in terminated_text.cpp, whose loads of whole aligned
// blocks this shares: a block of 32 bytes, or a turn of 128 bytes from an
// address aligned to 128, never reaches into the next page.
__attribute__((no_sanitize_address)) std::size_t units_before_zero_avx2(const char16_t* text,
                                                                        std::size_t limit) {
    std::size_t i = 0;
    if (aligned_to(text, 2)) {
        while (i < limit && !aligned_to(text + i, 32)) {
            if (text[i] == 0) {
                return i;
            }
            ++i;
        }
        // Sixteen at a time up to a 128-byte boundary.
        while (limit - i >= 16 && !aligned_to(text + i, 128)) {
            const unsigned zero = zero_in_sixteen(text + i);
            if (zero < 16) {
                return i + zero;
            }
            i += 16;
        }
        const __m256i zero = _mm256_setzero_si256();
        while (limit - i >= 64) {
            const __m256i* block = reinterpret_cast<const __m256i*>(text + i);
            const __m256i zeros =
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(_mm256_load_si256(block), zero),
                                                _mm256_cmpeq_epi16(_mm256_load_si256(block + 1), zero)),
                                _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_load_si256(block + 2), zero),
                                                _mm256_cmpeq_epi16(_mm256_load_si256(block + 3), zero)));
            // A mask and a test for zero rather than the least unit and a
            // vector test: memcheck follows which lanes are defined through
            // these, and sees that the answer never depends on the units past
            // the text that the turn loads.
            if (_mm256_movemask_epi8(zeros) != 0) {
                break;
            }
            i += 64;
        }
        // The turn that holds the zero, or the last whole blocks.
        while (limit - i >= 16) {
            const unsigned found = zero_in_sixteen(text + i);
            if (found < 16) {
                return i + found;
            }
            i += 16;
        }
    }
    while (i < limit && text[i] != 0) {
        ++i;
    }
    return i;
}

}  // namespace
}  // namespace code_pages
#ifndef CPCONV_CODEC_GENERIC_FIND_ZERO_AVX2_H
#define CPCONV_CODEC_GENERIC_FIND_ZERO_AVX2_H

#endif
