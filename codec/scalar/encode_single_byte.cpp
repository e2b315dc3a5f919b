// Encoding into a single-byte page: the blocks of the level, then one table
// lookup per unit, and the compositions of the composite check.
#include "codec/scalar/encode_single_byte.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/pages/compositions.h"
#include "codec/pages/encode_tables.h"

namespace code_pages {

namespace {

// The encoding of every UTF-16 unit in one flat table, built from the page's
// two-level table on first use, a block of 256 units at a time rather than
// unit by unit. One load per unit instead of two dependent ones.
struct flat_encoding {
    unsigned char bytes[65536];
};

flat_encoding flat_encoding_for(const single_byte_page& page) {
    flat_encoding flat;
    for (std::size_t high = 0; high < 256; ++high) {
        std::memcpy(flat.bytes + 256 * high, page.encode_blocks[page.encode_index[high]], 256);
    }
    return flat;
}

// Each page's table is filled when a run first writes that page, so a run
// pays only for the page it writes and nothing runs before main.
const unsigned char* flat_encoding_of(const single_byte_page& page) {
    return derived_tables_of<flat_encoding, flat_encoding_for>(page).bytes;
}

// Runs shorter than this go unit by unit or through SSE2 alone.
constexpr std::size_t BLOCKS_FROM_UNITS = 256;

// The first unit at or after from that may be a mark of one of the page's
// compositions, or n.
std::size_t next_possible_mark(const level_operations& operations, const single_byte_page& page,
                               const char16_t* in, std::size_t from, std::size_t n) {
    // Blocks tested without an early exit, which the compiler can turn into
    // vector code; marks are rare, so most blocks are passed whole.
    constexpr std::size_t BLOCK = 32;
    const char16_t first = page.first_mark;
    const char16_t span = static_cast<char16_t>(page.last_mark - page.first_mark);
    if (n - from >= BLOCK) {
        // The level's blocks stop at the possible mark itself, or where
        // fewer than a block remain.
        from = operations.find_possible_mark(first, span, in, from, n);
        if (from < n && may_be_mark(page, in[from])) {
            return from;
        }
    }
    // The same blocks unit by unit at the scalar level (after the level's
    // blocks fewer than a block remain).
    while (n - from >= BLOCK) {
        unsigned hits = 0;
        for (std::size_t k = 0; k < BLOCK; ++k) {
            hits |= static_cast<unsigned>(static_cast<char16_t>(in[from + k] - first) <= span);
        }
        if (hits != 0) {
            break;
        }
        from += BLOCK;
    }
    while (from < n && !may_be_mark(page, in[from])) {
        ++from;
    }
    return from;
}

// flat is the page's flat_encoding_of.
void encode_run(const level_operations& operations, const single_byte_page& page, const unsigned char* flat,
                const char16_t* in, std::size_t n, unsigned char* out) {
    // Whole blocks at the levels that have them, then sixteen units at a
    // time, then the loop below. Runs between marks that are too short to
    // pay for the blocks' set-up go to the loop.
    std::size_t i = 0;
    if (n >= BLOCKS_FROM_UNITS) {
        const encode_tables& tables = encode_tables_of(page);
        if (tables.usable) {
            i = operations.encode_single_byte_blocks(tables, flat, in, n, out);
        }
    }
    if (n - i >= 16) {
        i += operations.encode_single_byte_short_blocks(flat, in + i, n - i, out + i);
    }
    for (; i < n; ++i) {
        out[i] = flat[in[i]];
    }
}

// The text goes in runs: every unit up to the one before a possible mark is
// written by the table alone, since no mark follows it; only that last unit
// is looked up as a pair with the mark.
template <bool WRITE>
conversion_result encode_composing(const level_operations& operations, const single_byte_page& page,
                                   const char16_t* in, std::size_t n, unsigned char* out,
                                   std::size_t capacity) {
    const unsigned char* const flat = WRITE ? flat_encoding_of(page) : nullptr;
    if (!WRITE) {
        // One pass over the text that stops only at its marks, where the
        // level has one, rather than a search started again after each one.
        std::size_t marks = 0;
        if (operations.count_composed_marks(page, in, n, &marks)) {
            return {conversion_status::ok, n - marks};
        }
    }
    std::uint64_t written = 0;
    std::size_t i = 0;
    if (WRITE && n >= BLOCKS_FROM_UNITS && capacity >= BLOCKS_FROM_UNITS) {
        // The blocks compose the pairs themselves, so the text goes through
        // them once, from the first block to the last, whatever marks it
        // holds; the units after the last block go on below.
        const encode_tables& tables = encode_tables_of(page);
        const composed_blocks blocks =
            tables.usable && tables.marks_apart
                ? operations.encode_single_byte_composing(tables, page, flat, in, n, out, capacity)
                : composed_blocks{0, 0};
        i = blocks.read;
        written = blocks.written;
    }
    while (i < n) {
        // While filling, the search for the next mark stops at limit. With no
        // mark before it, the run stops one unit short of it, as the unit at
        // limit may be a mark of that unit: the next search starts at limit.
        const std::size_t limit = !WRITE || n - i - 1 <= ENCODE_CHUNK_UNITS ? n : i + 1 + ENCODE_CHUNK_UNITS;
        const std::size_t mark = next_possible_mark(operations, page, in, i + 1, limit);
        const bool pair = mark < limit;
        const std::size_t run_end = pair ? mark - 1 : limit == n ? n : limit - 1;
        const std::size_t run = run_end - i;
        if (WRITE) {
            if (capacity - written < run) {
                encode_run(operations, page, flat, in + i, capacity - written, out + written);
                return {conversion_status::insufficient_buffer, capacity};
            }
            encode_run(operations, page, flat, in + i, run, out + written);
        }
        written += run;
        i = run_end;
        if (!pair) {
            continue;
        }
        // Only the first mark after a base composes with it: after a pair the
        // scan goes on at the unit after the mark, which is then taken on its own.
        unsigned char byte;
        if (find_composition(page, in[i], in[i + 1], &byte)) {
            i += 2;
        } else {
            byte = encode_unit(page, in[i]);
            i += 1;
        }
        if (WRITE) {
            if (written == capacity) {
                return {conversion_status::insufficient_buffer, written};
            }
            out[written] = byte;
        }
        ++written;
    }
    return {conversion_status::ok, written};
}

}  // namespace

bool size_terminated_composing(const level_operations& operations, const single_byte_page& page,
                               const char16_t* text, conversion_result* result) {
    if (reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) != 0) {
        return false;
    }
    std::size_t length = 0;
    std::size_t pairs = 0;
    if (!operations.count_composed_marks_to_zero(page, text, &length, &pairs)) {
        return false;
    }
    *result = {conversion_status::ok, std::uint64_t{length} + 1 - pairs};
    return true;
}

conversion_result encode_single_byte(const level_operations& operations, const single_byte_page& page,
                                     const char16_t* in, std::size_t n, unsigned char* out,
                                     std::size_t capacity, bool composite_check) {
    if (composite_check) {
        return out == nullptr ? encode_composing<false>(operations, page, in, n, out, capacity)
                              : encode_composing<true>(operations, page, in, n, out, capacity);
    }
    if (out == nullptr) {
        return {conversion_status::ok, n};
    }
    const std::size_t fits = std::min(n, capacity);
    encode_run(operations, page, flat_encoding_of(page), in, fits, out);
    return {fits == n ? conversion_status::ok : conversion_status::insufficient_buffer, fits};
}

}  // namespace code_pages
