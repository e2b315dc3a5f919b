// Checking well-formed UTF-8 and counting its units, 64 bytes per group in
// steps of sixteen (validate_count_kernel.h), compiled for SSSE3.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/utf8/block_kernels.h"

#include "platform/posix/code_pages/target_begin_ssse3.h"

#include "platform/posix/code_pages/utf8/validate_count_kernel.h"

namespace code_pages {

run_progress validate_count_ssse3(const unsigned char* in, std::size_t n) {
    return validate_count_of<vec128>(in, n);
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
