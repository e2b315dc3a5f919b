// Decoding a single-byte page 32 bytes at a time (decode_tables.h), compiled
// for AVX2; the rest of the text sixteen bytes at a time.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/single_byte/decode_blocks_kernel.h"

namespace code_pages {

namespace {

template <bool SHUFFLES>
std::size_t decode(const decode_tables& tables, const char16_t* table, const unsigned char* in, std::size_t n,
                   char16_t* out) {
    const std::size_t wide = decode_blocks_of<vec256, SHUFFLES>(tables, table, in, n, out);
    return wide + decode_blocks_of<vec128, SHUFFLES>(tables, table, in + wide, n - wide, out + wide);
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
