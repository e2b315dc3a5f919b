// The search for the zero unit that ends a wide text, eight units per
// aligned load of sixteen bytes (SSE2).
#ifndef CPCONV_CODEC_GENERIC_FIND_ZERO_H
#define CPCONV_CODEC_GENERIC_FIND_ZERO_H

#include <cstddef>
#include <cstdint>

#include <immintrin.h>

namespace code_pages {
namespace {

// Eight units per aligned load. The block that holds the zero may run past
// the end of the text's memory, but never past the end of its page, so the
// load cannot fault. AddressSanitizer would count it as a read out of bounds,
// so it is told to leave this function alone, as it leaves the C library's
// own strlen.
__attribute__((no_sanitize_address)) std::size_t units_before_zero_sse2(const char16_t* text,
                                                                        std::size_t limit) {
    std::size_t i = 0;
    if ((reinterpret_cast<std::uintptr_t>(text) & 1) == 0) {
        // Unit by unit up to a 64-byte boundary: a turn of thirty-two units
        // below reads four blocks, 64 bytes, and from this boundary they
        // never reach into the next page.
        while (i < limit && (reinterpret_cast<std::uintptr_t>(text + i) & 63) != 0) {
            if (text[i] == 0) {
                return i;
            }
            ++i;
        }
        const __m128i zero = _mm_setzero_si128();
        // Thirty-two units per turn while no zero is among them; the turn
        // that finds one goes on eight at a time.
        while (limit - i >= 32) {
            const __m128i* block = reinterpret_cast<const __m128i*>(text + i);
            const __m128i zeros =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(_mm_load_si128(block), zero),
                                          _mm_cmpeq_epi16(_mm_load_si128(block + 1), zero)),
                             _mm_or_si128(_mm_cmpeq_epi16(_mm_load_si128(block + 2), zero),
                                          _mm_cmpeq_epi16(_mm_load_si128(block + 3), zero)));
            if (_mm_movemask_epi8(zeros) != 0) {
                break;
            }
            i += 32;
        }
        while (limit - i >= 8) {
            const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(text + i));
            const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)));
            if (zeros != 0) {
                return i + static_cast<std::size_t>(__builtin_ctz(zeros)) / 2;
            }
            i += 8;
        }
    }
    while (i < limit && text[i] != 0) {
        ++i;
    }
    return i;
}

}  // namespace
}  // namespace code_pages

#endif
