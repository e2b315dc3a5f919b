// The SSE2 level: what the baseline of every x86-64 build does better than
// the scalar loops.
#include "codec/level_operations.h"
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/before_region.h"

#include "codec/x86/begin_sse2.h"

#include "codec/generic/count_utf8_blocks.h"
#include "codec/generic/decode_utf8_short_forms.h"
#include "codec/generic/encode_single_byte_short_blocks.h"
#include "codec/generic/find_marks.h"
#include "codec/generic/find_zero.h"

namespace code_pages {

namespace {

// Counts and scans with baseline instructions, and fills the operations table with the results.
// The two functions for UTF-8 runs work only when out is null, as sizing passes; with a buffer
// they report zero progress, which leaves the whole text to the caller's loop. Their last
// parameter is unnamed because counting needs no capacity.
run_progress decode_utf8_runs_sse2(const unsigned char* in, std::size_t n, char16_t* out, std::size_t) {
    return out == nullptr ? count_utf8_short_forms_sse2(in, n) : run_progress{0, 0};
}

run_progress encode_utf8_runs_sse2(const char16_t* in, std::size_t n, unsigned char* out, std::size_t) {
    return out == nullptr ? count_encoded_short_forms_sse2(in, n) : run_progress{0, 0};
}

std::uint64_t count_utf8_sse2(const level_operations& operations, const char16_t* in, std::size_t n) {
    // The lambda hands the scalar counter the same operations for each stretch that
    // count_utf8_bytes passes to it.
    return count_utf8_bytes<vec128>(in, n, [&operations](const char16_t* units, std::size_t count) {
        return count_utf8_scalar(operations, units, count);
    });
}

}  // namespace

}  // namespace code_pages

#include "codec/x86/end_target.h"

namespace code_pages {

// Assigns these fields and leaves the others as the caller set them.
void fill_sse2_operations(level_operations& operations) {
    operations.encode_single_byte_short_blocks = encode_single_byte_short_blocks_sse2;
    operations.find_possible_mark = find_possible_mark_sse2;
    operations.decode_utf8_runs = decode_utf8_runs_sse2;
    operations.encode_utf8_runs = encode_utf8_runs_sse2;
    operations.count_utf8 = count_utf8_sse2;
    operations.units_before_zero = units_before_zero_sse2;
}

}  // namespace code_pages

#else

namespace code_pages {

// Keeps the symbol defined in a build without vector code; the table stays as it was.
void fill_sse2_operations(level_operations&) {}

}  // namespace code_pages

#endif
