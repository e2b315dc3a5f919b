// The SSSE3 level: the blocks that its byte shuffle allows, sixteen bytes
// or units at a time.
#include "codec/level_operations.h"
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/before_region.h"

#include "codec/x86/begin_ssse3.h"

#include "codec/generic/count_utf8_blocks.h"
#include "codec/generic/decode_single_byte_blocks.h"
#include "codec/generic/decode_utf8_short_forms.h"
#include "codec/generic/encode_single_byte_blocks.h"
#include "codec/generic/encode_utf8_short_forms.h"
#include "codec/generic/validate_utf8.h"

namespace code_pages {

namespace {

// Wraps the sixteen-byte block algorithms in the signatures of the operations table, and fills
// that table. The single-byte functions turn a flag of the tables into a template argument once
// per call, so their block loops carry no test of it. The UTF-8 functions serve two purposes, told
// apart by out: null asks for a count alone, anything else for converted text within capacity.
std::size_t decode_single_byte_blocks_ssse3(const decode_tables& tables, const char16_t* table,
                                            const unsigned char* in, std::size_t n, char16_t* out, bool) {
    return tables.shuffles ? decode_blocks_of<vec128, true>(tables, table, in, n, out)
                           : decode_blocks_of<vec128, false>(tables, table, in, n, out);
}

std::size_t encode_single_byte_blocks_ssse3(const encode_tables& tables, const unsigned char* flat,
                                            const char16_t* in, std::size_t n, unsigned char* out) {
    return tables.consecutive ? encode_blocks_of<vec128, true>(tables, flat, in, n, out)
                              : encode_blocks_of<vec128, false>(tables, flat, in, n, out);
}

// Returns units read and bytes written apart, since composition makes them differ; capacity bounds
// the bytes.
composed_blocks encode_single_byte_composing_ssse3(const encode_tables& tables, const single_byte_page& page,
                                                   const unsigned char* flat, const char16_t* in,
                                                   std::size_t n, unsigned char* out, std::size_t capacity) {
    return tables.consecutive
               ? encode_composing_blocks_of<vec128, true>(tables, page, flat, in, n, out, capacity)
               : encode_composing_blocks_of<vec128, false>(tables, page, flat, in, n, out, capacity);
}

// Sizing: any well-formed text in whole groups first, then the runs of short
// sequences up to the ill-formed byte that stopped the groups.
run_progress decode_utf8_runs_ssse3(const unsigned char* in, std::size_t n, char16_t* out,
                                    std::size_t capacity) {
    if (out == nullptr) {
        const run_progress well_formed = validate_count_of<vec128>(in, n);
        // Starts where the groups stopped, which is the start of a sequence, so no state has to
        // pass between the two counters. If the groups took 128 bytes for 100 units and this adds
        // 10 bytes for 8, the result is 138 and 108.
        const run_progress rest = count_utf8_short_forms_sse2(in + well_formed.read, n - well_formed.read);
        return {well_formed.read + rest.read, well_formed.written + rest.written};
    }
    return decode_short_forms_ssse3(in, n, out, capacity);
}

// Out of line, as encode_utf8_runs_ssse3 would otherwise lay out its loop
// anew.
__attribute__((noinline)) run_progress encode_short_forms_ssse3(const char16_t* in, std::size_t n,
                                                                unsigned char* out, std::size_t capacity) {
    run_progress progress{0, 0};
    // The body is empty because encode_eight advances progress itself and returns false when it
    // can go no further. in, n, out and capacity keep describing the whole text.
    while (encode_eight(in, n, out, capacity, progress)) {
    }
    return progress;
}

run_progress encode_utf8_runs_ssse3(const char16_t* in, std::size_t n, unsigned char* out,
                                    std::size_t capacity) {
    // The null test comes first because the encoding loop stores through out; the count ignores
    // capacity.
    return out == nullptr ? count_encoded_short_forms_sse2(in, n)
                          : encode_short_forms_ssse3(in, n, out, capacity);
}

}  // namespace

}  // namespace code_pages

#include "codec/x86/end_target.h"

namespace code_pages {

// Stands outside the target region, as it only stores addresses and needs no SSSE3 itself. It sets
// decode_utf8_runs and encode_utf8_runs, which fill_sse2_operations sets too, so on one table the
// later call wins.
void fill_ssse3_operations(level_operations& operations) {
    operations.decode_single_byte_blocks = decode_single_byte_blocks_ssse3;
    operations.encode_single_byte_blocks = encode_single_byte_blocks_ssse3;
    operations.encode_single_byte_composing = encode_single_byte_composing_ssse3;
    operations.decode_utf8_runs = decode_utf8_runs_ssse3;
    operations.encode_utf8_runs = encode_utf8_runs_ssse3;
}

}  // namespace code_pages

#else

namespace code_pages {

// Leaves the table untouched, so the operations of a lower level remain in use.
void fill_ssse3_operations(level_operations&) {}

}  // namespace code_pages

#endif
