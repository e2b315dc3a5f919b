// Decoding a single-byte page 32 bytes at a time (decode_tables.h), compiled
// for AVX2; the rest of the text sixteen bytes at a time.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/single_byte/block_lanes.h"
#include "platform/posix/code_pages/vector_loads.h"

namespace code_pages {

namespace {

// Byte shuffles and interleaving work within each half of the register, so
// the tables are in both halves and the units are put back in order across
// the halves before they are stored.
template <bool SHUFFLES>
std::size_t decode(const decode_tables& tables, const char16_t* table, const unsigned char* in, std::size_t n,
                   char16_t* out) {
    const __m256i fast = both_halves(tables.fast);
    const __m256i offset = both_halves(tables.offset);
    const __m256i high = both_halves(tables.high);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i shuffled_chunk[MAX_SHUFFLED];
    __m256i shuffled_low[MAX_SHUFFLED];
    for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
        shuffled_chunk[slot] = _mm256_set1_epi8(static_cast<char>(tables.shuffled_chunk[slot]));
        shuffled_low[slot] = both_halves(tables.shuffled_low[slot]);
    }
    std::size_t i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i chunk = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        __m256i low = _mm256_add_epi8(bytes, _mm256_shuffle_epi8(offset, chunk));
        if (SHUFFLES) {
            const __m256i index = _mm256_and_si256(bytes, nibble);
            for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
                const __m256i mine = _mm256_cmpeq_epi8(chunk, shuffled_chunk[slot]);
                low = _mm256_blendv_epi8(low, _mm256_shuffle_epi8(shuffled_low[slot], index), mine);
            }
        }
        const __m256i high_bytes = _mm256_shuffle_epi8(high, chunk);
        const __m256i first = _mm256_unpacklo_epi8(low, high_bytes);  // units 0..7 and 16..23
        const __m256i last = _mm256_unpackhi_epi8(low, high_bytes);   // units 8..15 and 24..31
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute2x128_si256(first, last, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16),
                            _mm256_permute2x128_si256(first, last, 0x31));
        rewrite_lanes<32>(~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_shuffle_epi8(fast, chunk))),
                          in + i, out + i, table);
    }
    return i + decode_blocks_ssse3(tables, table, in + i, n - i, out + i);
}

}  // namespace

std::size_t decode_blocks_avx2(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                               std::size_t n, char16_t* out) {
    return tables.shuffles ? decode<true>(tables, table, in, n, out)
                           : decode<false>(tables, table, in, n, out);
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
