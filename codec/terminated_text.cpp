#include "codec/terminated_text.h"

#include <string.h>

#include "codec/level_operations.h"
#include "codec/x86/simd.h"

namespace code_pages {

std::size_t units_before_zero(const char* text, std::size_t limit) {
    return strnlen(text, limit);
}

#if defined(CPCONV_SIMD)
// Eight units per aligned load. The block that holds the zero may run past
// the end of the text's memory, but never past the end of its page, so the
// load cannot fault. AddressSanitizer would count it as a read out of bounds,
// so it is told to leave this function alone, as it leaves the C library's
// own strlen.
__attribute__((no_sanitize_address)) std::size_t units_before_zero(const char16_t* text, std::size_t limit) {
    const kernel_table& level = kernels();
    if (level.units_before_zero != nullptr) {
        return level.units_before_zero(text, limit);
    }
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
#else
std::size_t units_before_zero(const char16_t* text, std::size_t limit) {
    std::size_t i = 0;
    while (i < limit && text[i] != 0) {
        ++i;
    }
    return i;
}
#endif

}  // namespace code_pages
