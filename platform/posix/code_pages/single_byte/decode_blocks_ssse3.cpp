// Decoding a single-byte page sixteen bytes at a time (decode_tables.h),
// compiled for SSSE3.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"
#include "platform/posix/code_pages/terminated_text.h"

#include "platform/posix/code_pages/target_begin_ssse3.h"

#include "platform/posix/code_pages/single_byte/decode_blocks_kernel.h"

namespace code_pages {

// Tests tables.shuffles once per call, outside the loop, so a page whose fast chunks are all
// consecutive runs without the per-chunk shuffles. Returns the length of the converted prefix: of
// 40 bytes, 32 are decoded and 8 stay for the caller.
std::size_t decode_blocks_ssse3(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                                std::size_t n, char16_t* out) {
    return tables.shuffles ? decode_blocks_of<vec128, true>(tables, table, in, n, out)
                           : decode_blocks_of<vec128, false>(tables, table, in, n, out);
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
