// Checking well-formed UTF-8 and counting its units, 64 bytes per group in
// steps of sixteen (validate_count_kernel.h), compiled for SSSE3.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/utf8_blocks.h"

#include "codec/x86/begin_ssse3.h"

#include "codec/generic/validate_utf8.h"

namespace code_pages {

run_progress validate_count_ssse3(const unsigned char* in, std::size_t n) {
    return validate_count_of<vec128>(in, n);
}

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
