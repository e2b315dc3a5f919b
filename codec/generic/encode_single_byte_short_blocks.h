// Encoding into a single-byte page sixteen units at a time without the
// blocks' small tables (SSE2): what the levels without shuffles have, and
// what every level takes after its blocks.
#ifndef CPCONV_CODEC_GENERIC_ENCODE_SINGLE_BYTE_SHORT_BLOCKS_H
#define CPCONV_CODEC_GENERIC_ENCODE_SINGLE_BYTE_SHORT_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

namespace code_pages {
namespace {

// flat: the byte of every UTF-16 unit. Returns where fewer than sixteen
// units remain.
std::size_t encode_single_byte_short_blocks_sse2(const unsigned char* flat, const char16_t* in, std::size_t n,
                                                 unsigned char* out) {
    std::size_t i = 0;
    // Sixteen units below 0x80 pack into their sixteen bytes, since every page
    // writes ASCII as itself; others go through the table.
    for (; n - i >= 16; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
        const __m128i above_ascii = _mm_subs_epu16(_mm_or_si128(low, high), _mm_set1_epi16(0x7F));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(above_ascii, _mm_setzero_si128())) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
            continue;
        }
        // Eight bytes gathered in a register and stored at once (x86 is
        // little-endian, so byte k goes to bits 8k): one store instead of
        // eight.
        for (unsigned half = 0; half < 16; half += 8) {
            std::uint64_t bytes = 0;
            for (unsigned k = 0; k < 8; ++k) {
                bytes |= static_cast<std::uint64_t>(flat[in[i + half + k]]) << (8 * k);
            }
            std::memcpy(out + i + half, &bytes, sizeof bytes);
        }
    }
    return i;
}

}  // namespace
}  // namespace code_pages

#endif
