// Encoding blocks of eight units below U+0800, and of units of three bytes
// among them (encode_short_forms_kernel.h), compiled for SSSE3, whose byte
// shuffle packs the bytes.
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/utf8_blocks.h"

#include "codec/x86/begin_ssse3.h"

#include "codec/generic/encode_utf8_short_forms.h"

namespace code_pages {

run_progress encode_short_forms_ssse3(const char16_t* in, std::size_t n, unsigned char* out,
                                      std::size_t capacity) {
    run_progress progress{0, 0};
    while (encode_eight(in, n, out, capacity, progress)) {
    }
    return progress;
}

}  // namespace code_pages

#include "codec/x86/end_target.h"

#endif
