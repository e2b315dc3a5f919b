// Decoding a single-byte page sixteen bytes at a time (decode_tables.h),
// compiled for SSSE3.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/single_byte_blocks.h"
#include "codec/terminated_text.h"

#include "codec/x86/begin_ssse3.h"

#include "codec/generic/decode_single_byte_blocks.h"

namespace code_pages {

std::size_t decode_blocks_ssse3(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                                std::size_t n, char16_t* out) {
    return tables.shuffles ? decode_blocks_of<vec128, true>(tables, table, in, n, out)
                           : decode_blocks_of<vec128, false>(tables, table, in, n, out);
}

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
