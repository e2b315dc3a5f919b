// Decoding a single-byte page 32 bytes at a time (decode_tables.h), compiled
// for AVX2; the rest of the text sixteen bytes at a time.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include <cstdint>

#include "codec/x86/single_byte_blocks.h"
#include "codec/terminated_text.h"

#include "codec/x86/begin_avx2.h"

#include "codec/generic/decode_single_byte_blocks.h"

namespace code_pages {

namespace {

template <bool SHUFFLES>
std::size_t decode(const decode_tables& tables, const char16_t* table, const unsigned char* in, std::size_t n,
                   char16_t* out) {
    const std::size_t wide = decode_blocks_of<vec256, SHUFFLES>(tables, table, in, n, out);
    return wide + decode_blocks_of<vec128, SHUFFLES>(tables, table, in + wide, n - wide, out + wide);
}

}  // namespace

// Rows decode_filling/PAGE/russian/64Mi at avx2 of the kernel benchmark,
// medians of five rounds side by side, without and with these blocks: 1251
// 19.6 and 15.1 ms, 866 19.8 and 17.1, KOI8-R 21.1 and 18.5. The 1Mi rows,
// whose output stays in the cache, do not stream.
std::size_t decode_blocks_streamed_avx2(const decode_tables& tables, const char16_t* table,
                                        const unsigned char* in, std::size_t n, char16_t* out) {
    std::size_t head = (64 - reinterpret_cast<std::uintptr_t>(out) % 64) % 64 / sizeof(char16_t);
    if (head >= n) {
        return 0;
    }
    for (std::size_t k = 0; k < head; ++k) {
        out[k] = table[in[k]];
    }
    const std::size_t blocks =
        tables.paired
            ? decode_blocks_of<vec256, true, true, true>(tables, table, in + head, n - head, out + head)
        : tables.shuffles
            ? decode_blocks_of<vec256, true, true>(tables, table, in + head, n - head, out + head)
            : decode_blocks_of<vec256, false, true>(tables, table, in + head, n - head, out + head);
    _mm_sfence();
    return head + blocks;
}

std::size_t decode_blocks_avx2(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                               std::size_t n, char16_t* out) {
    return tables.shuffles ? decode<true>(tables, table, in, n, out)
                           : decode<false>(tables, table, in, n, out);
}

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
