// Decoding a single-byte page: the blocks of the level, then one table
// lookup per byte.
#include "codec/scalar/decode_single_byte.h"

#include <algorithm>
#include <cstring>

namespace code_pages {

conversion_result decode_single_byte(const level_operations& operations, const single_byte_page& page,
                                     const unsigned char* in, std::size_t n, char16_t* out,
                                     std::size_t capacity, bool stream) {
    if (out == nullptr) {
        return {conversion_status::ok, n};
    }
    const std::size_t fits = std::min(n, capacity);
    const char16_t* table = page.decode;
    // Whole blocks at the levels that have them; the rest, or all of it
    // without them, goes through the table.
    std::size_t i =
        operations.decode_single_byte_blocks(decode_tables_of(page), table, in, fits, out, stream);
    // Eight lookups into a local array and one copy out, so that the compiler
    // need not reload after each store.
    for (; fits - i >= 8; i += 8) {
        char16_t units[8];
        for (unsigned k = 0; k < 8; ++k) {
            units[k] = table[in[i + k]];
        }
        std::memcpy(out + i, units, sizeof units);
    }
    for (; i < fits; ++i) {
        out[i] = table[in[i]];
    }
    return {fits == n ? conversion_status::ok : conversion_status::insufficient_buffer, fits};
}

}  // namespace code_pages
