// Checking well-formed UTF-8 and counting its units, 64 bytes per group in
// steps of 32 (validate_count_kernel.h), compiled for AVX2 (row
// decode_sizing/utf8/russian/1Mi of bench/results/kernels.txt: 2.12 G units/s
// at ssse3, 4.39 at avx2).
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/utf8/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/utf8/validate_count_kernel.h"

namespace code_pages {

run_progress validate_count_avx2(const unsigned char* in, std::size_t n) {
    return validate_count_of<vec256>(in, n);
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
