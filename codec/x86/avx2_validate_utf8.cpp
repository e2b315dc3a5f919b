// Checking well-formed UTF-8 and counting its units, 64 bytes per group in
// steps of 32 (validate_count_kernel.h), compiled for AVX2 (row
// decode_sizing/utf8/russian/1Mi of bench/results/kernels.txt: 2.12 G units/s
// at ssse3, 4.39 at avx2). With the read-ahead of the next piece
// (read_ahead.h), once per group, row decode_sizing/utf8 of the kernel
// benchmark at avx2, medians of five rounds alternating with the build
// before: russian/64Mi 22.8 -> 15.8 ms, mixed/64Mi 22.1 -> 14.5, ascii/64Mi
// 7.03 -> 6.78, russian/1Mi 0.262 -> 0.231. At 512 MiB (bench/memory/run_steps
// UTF8 CP_1251 right after bench/memory/fresh_blocks --huge 2048, medians of
// seven rounds) the sizing pass of the Russian corpus went from 94.3 to 70.7
// ms, of the mixed one from 107.0 to 71.3, where design_floor's took 39.5 and
// 38.7.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/utf8_blocks.h"

#include "codec/x86/begin_avx2.h"

#include "codec/generic/validate_utf8.h"

namespace code_pages {

run_progress validate_count_avx2(const unsigned char* in, std::size_t n) {
    return validate_count_of<vec256>(in, n);
}

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
