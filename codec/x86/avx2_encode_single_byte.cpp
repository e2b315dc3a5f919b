// Encoding into a single-byte page 32 units at a time (encode_tables.h),
// compiled for AVX2; the rest of the text sixteen units at a time.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/single_byte_blocks.h"

#include "codec/x86/begin_avx2.h"

#include "codec/generic/encode_single_byte_blocks.h"

namespace code_pages {

namespace {

// Converts UTF-16 units to page bytes in two passes over the same text, blocks of 32 units first
// and blocks of 16 on what they left. The two functions outside the unnamed namespace test
// tables.consecutive once per call and choose a template instance, so the flag is a constant
// inside the block loops. Without composition one count moves both in and out: of 50 units the
// first pass takes 32, the second 16, and the returned 48 leaves two to the caller.
template <bool CONSECUTIVE>
std::size_t encode(const encode_tables& tables, const unsigned char* flat, const char16_t* in, std::size_t n,
                   unsigned char* out) {
    const std::size_t wide = encode_blocks_of<vec256, CONSECUTIVE>(tables, flat, in, n, out);
    return wide + encode_blocks_of<vec128, CONSECUTIVE>(tables, flat, in + wide, n - wide, out + wide);
}

template <bool CONSECUTIVE>
composed_blocks encode_composing(const encode_tables& tables, const single_byte_page& page,
                                 const unsigned char* flat, const char16_t* in, std::size_t n,
                                 unsigned char* out, std::size_t capacity) {
    const composed_blocks wide =
        encode_composing_blocks_of<vec256, CONSECUTIVE>(tables, page, flat, in, n, out, capacity);
    // Units read and bytes written are separate counts, as a mark composed with its base gives no
    // byte of its own. After 64 units read and 60 bytes written, input resumes at 64, output at
    // 60, and a capacity of 100 has 40 left.
    const composed_blocks rest = encode_composing_blocks_of<vec128, CONSECUTIVE>(
        tables, page, flat, in + wide.read, n - wide.read, out + wide.written, capacity - wide.written);
    return {wide.read + rest.read, wide.written + rest.written};
}

}  // namespace

composed_blocks encode_blocks_composing_avx2(const encode_tables& tables, const single_byte_page& page,
                                             const unsigned char* flat, const char16_t* in, std::size_t n,
                                             unsigned char* out, std::size_t capacity) {
    return tables.consecutive ? encode_composing<true>(tables, page, flat, in, n, out, capacity)
                              : encode_composing<false>(tables, page, flat, in, n, out, capacity);
}

std::size_t encode_blocks_avx2(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                               std::size_t n, unsigned char* out) {
    return tables.consecutive ? encode<true>(tables, flat, in, n, out)
                              : encode<false>(tables, flat, in, n, out);
}

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
