// The sizing pass of UTF-8 encoding 32 units per step, compiled for AVX2.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/generic/read_ahead.h"
#include "codec/x86/utf8_blocks.h"

#include "codec/x86/begin_avx2.h"

#include "codec/generic/count_utf8_blocks.h"

namespace code_pages {

// count_encoded_kernel.h 32 units per step (row
// encode_sizing/utf8/russian/1Mi of bench/results/kernels.txt: 4.62 G units/s
// at ssse3, sixteen units per step, 9.52 at avx2). With the read-ahead of
// the next piece (read_ahead.h), row encode_sizing/utf8 of the kernel
// benchmark at avx2, medians of 9 rounds alternating with the build before:
// russian/64Mi 14.7 -> 14.2 ms, mixed/64Mi 70.7 -> 62.6, ascii/64Mi 14.1 ->
// 13.1, russian/1Mi 0.103 -> 0.096.
run_progress count_encoded_blocks_avx2(const char16_t* in, std::size_t n) {
    return count_encoded_of<vec256>(in, n);
}

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
