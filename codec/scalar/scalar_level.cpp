// The operations of the scalar level, which every level starts from: no
// blocks (each converts nothing, and the scalar loops do all the work), no
// one-pass answers, and the search for the zero a word at a time.
#include <cstdint>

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

run_progress no_decoding(const unsigned char*, std::size_t, char16_t*, std::size_t) {
    return {0, 0};
}

run_progress no_encoding(const char16_t*, std::size_t, unsigned char*, std::size_t) {
    return {0, 0};
}

bool no_utf8_count_to_zero(const char16_t*, std::size_t*, std::uint64_t*) {
    return false;
}

// Four units per aligned load of eight bytes, tested for a zero unit all at
// once: a unit is zero where subtracting one borrows from its top bit while
// the unit itself had that bit clear. The word that holds the zero may run
// past the end of the text's memory, but never past the end of its page, so
// the load cannot fault; AddressSanitizer would count it as a read out of
// bounds, so it is told to leave this function alone, as it leaves the C
// library's own strlen.
__attribute__((no_sanitize_address)) std::size_t units_before_zero_scalar(const char16_t* text,
                                                                          std::size_t limit) {
    using word = std::uint64_t __attribute__((may_alias));
    constexpr std::uint64_t ONES = 0x0001000100010001u;
    constexpr std::uint64_t TOP_BITS = 0x8000800080008000u;
    std::size_t i = 0;
    if (reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) == 0) {
        while (i < limit && reinterpret_cast<std::uintptr_t>(text + i) % sizeof(word) != 0) {
            if (text[i] == 0) {
                return i;
            }
            ++i;
        }
        while (limit - i >= 4) {
            const std::uint64_t units = *reinterpret_cast<const word*>(text + i);
            if (((units - ONES) & ~units & TOP_BITS) != 0) {
                break;
            }
            i += 4;
        }
    }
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
    operations.find_possible_mark = no_mark_blocks;
    operations.count_composed_marks = no_composed_marks;
    operations.count_composed_marks_to_zero = no_composed_marks_to_zero;
    operations.decode_utf8_runs = no_decoding;
    operations.encode_utf8_runs = no_encoding;
    operations.count_utf8 = count_utf8_scalar;
    operations.count_utf8_to_zero = no_utf8_count_to_zero;
    operations.units_before_zero = units_before_zero_scalar;
}

}  // namespace code_pages
