// Encoding blocks of eight units below U+0800, and of units of three bytes
// among them (encode_short_forms_kernel.h), compiled for SSSE3, whose byte
// shuffle packs the bytes.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/utf8/block_kernels.h"

#include "platform/posix/code_pages/target_begin_ssse3.h"

#include "platform/posix/code_pages/utf8/encode_short_forms_kernel.h"

namespace code_pages {

run_progress encode_short_forms_ssse3(const char16_t* in, std::size_t n, unsigned char* out,
                                      std::size_t capacity) {
    run_progress progress{0, 0};
    while (encode_eight(in, n, out, capacity, progress)) {
    }
    return progress;
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
