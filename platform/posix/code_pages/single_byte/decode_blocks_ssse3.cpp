// Decoding a single-byte page sixteen bytes at a time (decode_tables.h),
// compiled for SSSE3.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"

#include "platform/posix/code_pages/target_begin_ssse3.h"

#include "platform/posix/code_pages/single_byte/block_lanes.h"
#include "platform/posix/code_pages/vector_loads.h"

namespace code_pages {

namespace {

template <bool SHUFFLES>
std::size_t decode(const decode_tables& tables, const char16_t* table, const unsigned char* in, std::size_t n,
                   char16_t* out) {
    const __m128i fast = load(tables.fast);
    const __m128i offset = load(tables.offset);
    const __m128i high = load(tables.high);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i shuffled_chunk[MAX_SHUFFLED];
    __m128i shuffled_low[MAX_SHUFFLED];
    for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
        shuffled_chunk[slot] = _mm_set1_epi8(static_cast<char>(tables.shuffled_chunk[slot]));
        shuffled_low[slot] = load(tables.shuffled_low[slot]);
    }
    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        const __m128i bytes = load(in + i);
        const __m128i chunk = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
        __m128i low = _mm_add_epi8(bytes, _mm_shuffle_epi8(offset, chunk));
        if (SHUFFLES) {
            const __m128i index = _mm_and_si128(bytes, nibble);
            for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
                const __m128i mine = _mm_cmpeq_epi8(chunk, shuffled_chunk[slot]);
                low = _mm_or_si128(_mm_andnot_si128(mine, low),
                                   _mm_and_si128(mine, _mm_shuffle_epi8(shuffled_low[slot], index)));
            }
        }
        const __m128i high_bytes = _mm_shuffle_epi8(high, chunk);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(low, high_bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(low, high_bytes));
        rewrite_lanes(~static_cast<unsigned>(_mm_movemask_epi8(_mm_shuffle_epi8(fast, chunk))) & 0xFFFF,
                      in + i, out + i, table);
    }
    return i;
}

}  // namespace

std::size_t decode_blocks_ssse3(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                                std::size_t n, char16_t* out) {
    return tables.shuffles ? decode<true>(tables, table, in, n, out)
                           : decode<false>(tables, table, in, n, out);
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
