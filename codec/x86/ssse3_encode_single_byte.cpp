// Encoding into a single-byte page sixteen units at a time (encode_tables.h),
// compiled for SSSE3.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/single_byte_blocks.h"

#include "codec/x86/begin_ssse3.h"

#include "codec/generic/encode_single_byte_blocks.h"

namespace code_pages {

// Encodes into a single-byte page by whole blocks of sixteen units, with or without the page's
// compositions. Both functions read tables.consecutive once and run the matching template
// instance, so the two instances must give the same bytes wherever both apply.
composed_blocks encode_blocks_composing_ssse3(const encode_tables& tables, const single_byte_page& page,
                                              const unsigned char* flat, const char16_t* in, std::size_t n,
                                              unsigned char* out, std::size_t capacity) {
    return tables.consecutive
               ? encode_composing_blocks_of<vec128, true>(tables, page, flat, in, n, out, capacity)
               : encode_composing_blocks_of<vec128, false>(tables, page, flat, in, n, out, capacity);
}

std::size_t encode_blocks_ssse3(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                                std::size_t n, unsigned char* out) {
    // One count serves for units and bytes here: of 40 units, 32 are converted and the last eight
    // are left to the caller.
    return tables.consecutive ? encode_blocks_of<vec128, true>(tables, flat, in, n, out)
                              : encode_blocks_of<vec128, false>(tables, flat, in, n, out);
}

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
