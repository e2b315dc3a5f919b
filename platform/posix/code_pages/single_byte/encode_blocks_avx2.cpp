// Encoding into a single-byte page 32 units at a time (encode_tables.h),
// compiled for AVX2; the rest of the text sixteen units at a time.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/single_byte/encode_blocks_kernel.h"

namespace code_pages {

namespace {

template <bool CONSECUTIVE, bool TO_MARK = false>
std::size_t encode(const encode_tables& tables, const unsigned char* flat, const char16_t* in, std::size_t n,
                   unsigned char* out) {
    const std::size_t wide = encode_blocks_of<vec256, CONSECUTIVE, TO_MARK>(tables, flat, in, n, out);
    // The wide loop otherwise runs until less than a block is left, so a longer remainder means a
    // mark. Going on would let the narrower blocks convert part of the block that holds it.
    if (n - wide >= vec256::BYTES) {
        return wide;  // stopped at a mark
    }
    return wide +
           encode_blocks_of<vec128, CONSECUTIVE, TO_MARK>(tables, flat, in + wide, n - wide, out + wide);
}

}  // namespace

// The result is a block boundary at or before the first mark, not the mark's own position, so the
// caller still has to look for it. The block with the mark is stored before the test, so out may
// be overwritten beyond the returned length.
std::size_t encode_blocks_to_mark_avx2(const encode_tables& tables, const unsigned char* flat,
                                       const char16_t* in, std::size_t n, unsigned char* out) {
    return tables.consecutive ? encode<true, true>(tables, flat, in, n, out)
                              : encode<false, true>(tables, flat, in, n, out);
}

std::size_t encode_blocks_avx2(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                               std::size_t n, unsigned char* out) {
    return tables.consecutive ? encode<true>(tables, flat, in, n, out)
                              : encode<false>(tables, flat, in, n, out);
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
