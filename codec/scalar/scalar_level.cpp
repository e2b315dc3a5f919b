// The operations of the scalar level, which every level starts from: no
// blocks (each converts nothing, and the scalar loops do all the work), no
// one-pass answers, and the search for the zero unit by unit.
#include "codec/level_operations.h"
#include "codec/scalar/encode_utf8.h"

namespace code_pages {

namespace {

std::size_t no_decode_blocks(const decode_tables&, const char16_t*, const unsigned char*, std::size_t,
                             char16_t*, bool) {
    return 0;
}

std::size_t no_encode_blocks(const encode_tables&, const unsigned char*, const char16_t*, std::size_t,
                             unsigned char*) {
    return 0;
}

std::size_t no_short_blocks(const unsigned char*, const char16_t*, std::size_t, unsigned char*) {
    return 0;
}

composed_blocks no_composing_blocks(const encode_tables&, const single_byte_page&, const unsigned char*,
                                    const char16_t*, std::size_t, unsigned char*, std::size_t) {
    return {0, 0};
}

std::size_t no_mark_blocks(char16_t, char16_t, const char16_t*, std::size_t from, std::size_t) {
    return from;
}

bool no_composed_marks(const single_byte_page&, const char16_t*, std::size_t, std::size_t*) {
    return false;
}

bool no_composed_marks_to_zero(const single_byte_page&, const char16_t*, std::size_t*, std::size_t*) {
    return false;
}

run_progress no_bytes(const unsigned char*, std::size_t) {
    return {0, 0};
}

run_progress no_decoding(const unsigned char*, std::size_t, char16_t*, std::size_t) {
    return {0, 0};
}

run_progress no_encoding(const char16_t*, std::size_t, unsigned char*, std::size_t) {
    return {0, 0};
}

run_progress no_units(const char16_t*, std::size_t) {
    return {0, 0};
}

bool no_utf8_count_to_zero(const char16_t*, std::size_t*, std::uint64_t*) {
    return false;
}

std::size_t units_before_zero_scalar(const char16_t* text, std::size_t limit) {
    std::size_t i = 0;
    while (i < limit && text[i] != 0) {
        ++i;
    }
    return i;
}

}  // namespace

void fill_scalar_operations(level_operations& operations) {
    operations.decode_single_byte_blocks = no_decode_blocks;
    operations.encode_single_byte_blocks = no_encode_blocks;
    operations.encode_single_byte_short_blocks = no_short_blocks;
    operations.encode_single_byte_composing = no_composing_blocks;
    operations.skip_markless_blocks = no_mark_blocks;
    operations.find_possible_mark = no_mark_blocks;
    operations.count_composed_marks = no_composed_marks;
    operations.count_composed_marks_to_zero = no_composed_marks_to_zero;
    operations.validate_utf8 = no_bytes;
    operations.count_utf8_short_forms = no_bytes;
    operations.decode_utf8_short_forms = no_decoding;
    operations.decode_utf8_any_forms = no_decoding;
    operations.encode_utf8_short_forms = no_encoding;
    operations.count_utf8_short_forms_of_units = no_units;
    operations.count_utf8 = count_utf8_scalar;
    operations.count_utf8_to_zero = no_utf8_count_to_zero;
    operations.units_before_zero = units_before_zero_scalar;
}

}  // namespace code_pages
