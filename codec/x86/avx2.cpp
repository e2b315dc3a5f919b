// The AVX2 level: the blocks of 32 bytes or units, each followed by those of
// sixteen for what is left, and the passes that answer a question about a
// whole text at once.
#include "codec/level_operations.h"
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)

#include "codec/x86/before_region.h"

#include "codec/x86/begin_avx2.h"

#include "codec/generic/count_utf8_blocks.h"
#include "codec/generic/count_utf8_to_zero_avx2.h"
#include "codec/generic/decode_single_byte_blocks.h"
#include "codec/generic/decode_utf8_any_forms_avx2.h"
#include "codec/generic/decode_utf8_short_forms.h"
#include "codec/generic/encode_single_byte_blocks.h"
#include "codec/generic/encode_utf8_short_forms_avx2.h"
#include "codec/generic/find_marks.h"
#include "codec/generic/find_marks_avx2.h"
#include "codec/generic/find_zero_avx2.h"
#include "codec/generic/validate_utf8.h"

namespace code_pages {

namespace {

// Shorter stretches go by the blocks of 32 alone, as the scalar loop gives
// the search its runs between marks.
constexpr std::size_t BLOCKS_OF_64_FROM_UNITS = 256;

// Returns the units converted by both widths together: with n = 60 the wide pass takes 32, the
// narrow one 16 of the 28 left, and the result is 48, with 12 bytes left to the caller. SHUFFLES
// is a template argument so that the choice is made once per call and not in each block.
template <bool SHUFFLES>
std::size_t decode_wide_then_narrow(const decode_tables& tables, const char16_t* table,
                                    const unsigned char* in, std::size_t n, char16_t* out) {
    const std::size_t wide = decode_blocks_of<vec256, SHUFFLES>(tables, table, in, n, out);
    // One byte gives one unit, so the same offset serves in and out.
    return wide + decode_blocks_of<vec128, SHUFFLES>(tables, table, in + wide, n - wide, out + wide);
}

// Streaming needs both the caller's wish and tables that allow it; otherwise the call falls
// through to the ordinary blocks and stream has no effect.
std::size_t decode_single_byte_blocks_avx2(const decode_tables& tables, const char16_t* table,
                                           const unsigned char* in, std::size_t n, char16_t* out,
                                           bool stream) {
    if (stream && tables.streams) {
        // No pass of sixteen follows here, so a tail shorter than 32 is left to the caller's loop.
        return decode_blocks_streamed_avx2(tables, table, in, n, out);
    }
    return tables.shuffles ? decode_wide_then_narrow<true>(tables, table, in, n, out)
                           : decode_wide_then_narrow<false>(tables, table, in, n, out);
}

// The encoding counterpart of decode_wide_then_narrow, with the same split: 50 units go as 32 and
// then 16, and the 2 left over are not counted in the result.
template <bool CONSECUTIVE>
std::size_t encode_wide_then_narrow(const encode_tables& tables, const unsigned char* flat,
                                    const char16_t* in, std::size_t n, unsigned char* out) {
    const std::size_t wide = encode_blocks_of<vec256, CONSECUTIVE>(tables, flat, in, n, out);
    return wide + encode_blocks_of<vec128, CONSECUTIVE>(tables, flat, in + wide, n - wide, out + wide);
}

// Turns the run-time property of the page's tables into a template argument, so both widths run
// the variant that matches the same tables.
std::size_t encode_single_byte_blocks_avx2(const encode_tables& tables, const unsigned char* flat,
                                           const char16_t* in, std::size_t n, unsigned char* out) {
    return tables.consecutive ? encode_wide_then_narrow<true>(tables, flat, in, n, out)
                              : encode_wide_then_narrow<false>(tables, flat, in, n, out);
}

// Unlike plain encoding, input and output advance at different rates, because a pair of units
// becomes one byte. Both counts are therefore carried from the wide pass to the narrow one and
// added separately.
template <bool CONSECUTIVE>
composed_blocks encode_composing_wide_then_narrow(const encode_tables& tables, const single_byte_page& page,
                                                  const unsigned char* flat, const char16_t* in,
                                                  std::size_t n, unsigned char* out, std::size_t capacity) {
    const composed_blocks wide =
        encode_composing_blocks_of<vec256, CONSECUTIVE>(tables, page, flat, in, n, out, capacity);
    // If the wide pass read 64 units and wrote 60 bytes, this starts at in + 64 and out + 60 with
    // 60 less capacity. It is told nothing of the unit before its start, so the wide pass must
    // stop where the text may be cut; otherwise a mark could lose its base.
    const composed_blocks rest = encode_composing_blocks_of<vec128, CONSECUTIVE>(
        tables, page, flat, in + wide.read, n - wide.read, out + wide.written, capacity - wide.written);
    return {wide.read + rest.read, wide.written + rest.written};
}

composed_blocks encode_single_byte_composing_avx2(const encode_tables& tables, const single_byte_page& page,
                                                  const unsigned char* flat, const char16_t* in,
                                                  std::size_t n, unsigned char* out, std::size_t capacity) {
    return tables.consecutive
               ? encode_composing_wide_then_narrow<true>(tables, page, flat, in, n, out, capacity)
               : encode_composing_wide_then_narrow<false>(tables, page, flat, in, n, out, capacity);
}

// Blocks of 64 units over long stretches without marks, then those of 32.
std::size_t find_possible_mark_avx2(char16_t first_mark, char16_t span, const char16_t* in, std::size_t from,
                                    std::size_t n) {
    // Requires from <= n, since the unsigned difference would wrap. With from = 100 the larger
    // blocks are used from n = 356 on.
    if (n - from >= BLOCKS_OF_64_FROM_UNITS) {
        from = skip_markless_blocks_avx2(first_mark, span, in, from, n);
    }
    // Goes on from wherever the larger blocks stopped, or from the original position when they
    // were not used.
    return find_possible_mark_sse2(first_mark, span, in, from, n);
}

// The return value says that the count was made, not that marks were found: a text without marks
// still gives true, with *marks set to 0.
bool count_composed_marks_avx2(const single_byte_page& page, const char16_t* in, std::size_t n,
                               std::size_t* marks) {
    *marks = composed_marks_avx2(page, in, n);
    return true;
}

// The text carries no length, so it must end with a zero unit. The pass is handed length to fill
// in and returns the marks, which spares the caller a separate search for the end.
bool count_composed_marks_to_zero_avx2(const single_byte_page& page, const char16_t* text,
                                       std::size_t* length, std::size_t* marks) {
    *marks = composed_marks_to_zero_avx2(page, text, length);
    return true;
}

// Sizing: any well-formed text in whole groups first, then the runs of short
// sequences up to the ill-formed byte that stopped the groups. Filling: the
// steps of every form up to three bytes, then the runs of short forms for
// what is left shorter than the former's step.
run_progress decode_utf8_runs_avx2(const unsigned char* in, std::size_t n, char16_t* out,
                                   std::size_t capacity) {
    // A null out asks for the count alone, and capacity plays no part in it.
    if (out == nullptr) {
        const run_progress well_formed = validate_count_of<vec256>(in, n);
        const run_progress rest = count_utf8_short_forms_sse2(in + well_formed.read, n - well_formed.read);
        return {well_formed.read + rest.read, well_formed.written + rest.written};
    }
    const run_progress any_forms = decode_any_forms_avx2(in, n, out, capacity);
    // Bytes read and units written differ, so each has its own offset: 64 bytes of two-byte
    // letters give 32 units. The capacity passed on is what the first pass left.
    const run_progress short_forms = decode_short_forms_ssse3(
        in + any_forms.read, n - any_forms.read, out + any_forms.written, capacity - any_forms.written);
    return {any_forms.read + short_forms.read, any_forms.written + short_forms.written};
}

// Sizing ignores capacity; filling is bounded by it.
run_progress encode_utf8_runs_avx2(const char16_t* in, std::size_t n, unsigned char* out,
                                   std::size_t capacity) {
    return out == nullptr ? count_encoded_short_forms_sse2(in, n)
                          : encode_short_forms_avx2(in, n, out, capacity);
}

// The lambda binds the operations, so the block pass can hand a stretch to the scalar count with
// only a pointer and a length. The capture by reference is valid because operations outlives this
// call.
std::uint64_t count_utf8_avx2(const level_operations& operations, const char16_t* in, std::size_t n) {
    return count_utf8_bytes<vec256>(in, n, [&operations](const char16_t* units, std::size_t count) {
        return count_utf8_scalar(operations, units, count);
    });
}

// Gives length and byte count from a single pass over a text that must end with a zero unit; true
// again means that the count was made.
bool count_utf8_to_zero_avx2(const char16_t* text, std::size_t* length, std::uint64_t* bytes) {
    *bytes = count_encoded_to_zero_avx2(text, length);
    return true;
}

}  // namespace

}  // namespace code_pages

#include "codec/x86/end_target.h"

namespace code_pages {

// Only stores addresses and stands outside the region compiled for AVX2, so filling the table runs
// none of the kernels. Members not named here keep their value, so a table that builds on a lower
// level must have that level filled in first.
void fill_avx2_operations(level_operations& operations) {
    operations.decode_single_byte_blocks = decode_single_byte_blocks_avx2;
    operations.encode_single_byte_blocks = encode_single_byte_blocks_avx2;
    operations.encode_single_byte_composing = encode_single_byte_composing_avx2;
    operations.find_possible_mark = find_possible_mark_avx2;
    operations.count_composed_marks = count_composed_marks_avx2;
    operations.count_composed_marks_to_zero = count_composed_marks_to_zero_avx2;
    operations.decode_utf8_runs = decode_utf8_runs_avx2;
    operations.encode_utf8_runs = encode_utf8_runs_avx2;
    operations.count_utf8 = count_utf8_avx2;
    operations.count_utf8_to_zero = count_utf8_to_zero_avx2;
    operations.units_before_zero = units_before_zero_avx2;
}

}  // namespace code_pages

#else

namespace code_pages {

// Without SIMD support the function still exists for its callers and leaves the table as it was.
void fill_avx2_operations(level_operations&) {}

}  // namespace code_pages

#endif
