// The encoding blocks of a single-byte page (encode_tables.h), written once
// for any vector type of vector_types.h and compiled by the file of each
// level.
#ifndef CPCONV_CODEC_GENERIC_ENCODE_SINGLE_BYTE_BLOCKS_H
#define CPCONV_CODEC_GENERIC_ENCODE_SINGLE_BYTE_BLOCKS_H

#include <cstddef>
#include <cstring>

#include "codec/generic/read_ahead.h"
#include "codec/generic/rewrite_lanes.h"
#include "codec/pages/compositions.h"
#include "codec/pages/encode_tables.h"
#include "codec/x86/vector_types.h"

namespace code_pages {
namespace {

// The registers of the blocks, set once per call from the tables.
template <typename V>
struct block_registers {
    using reg = typename V::reg;
    reg window_low;
    reg window_high;
    reg window_last;
    reg offset;
    reg bytes[WINDOW_CHUNKS];
    reg multiplier;
    reg low_byte;
    reg key_low;
    reg key_high;
    reg key_bytes;
};

template <typename V>
block_registers<V> registers_of(const encode_tables& tables) {
    block_registers<V> r;
    r.window_low = V::set8(static_cast<char>(tables.window & 0xFF));
    r.window_high = V::set8(static_cast<char>(tables.window >> 8));
    r.window_last = V::set8(WINDOW_UNITS - 1);
    // By window chunk: its first byte less 16 times the chunk and less the
    // window's low byte.
    unsigned char offset[16];
    for (unsigned chunk = 0; chunk < 16; ++chunk) {
        offset[chunk] = static_cast<unsigned char>(tables.offset[chunk] - (tables.window & 0xFF));
    }
    r.offset = V::table(offset);
    for (unsigned chunk = 0; chunk < WINDOW_CHUNKS; ++chunk) {
        r.bytes[chunk] = V::table(tables.bytes[chunk]);
    }
    r.multiplier = V::set16(tables.multiplier);
    r.low_byte = V::set16(0xFF);
    r.key_low = V::table(tables.key_low);
    r.key_high = V::table(tables.key_high);
    r.key_bytes = V::table(tables.key_bytes);
    return r;
}

// Writes the bytes of the V::BYTES units at in to out and returns the lanes
// (a bit per unit, in order) that the small tables do not cover: their bytes
// are still to be written from the flat table.
//
// The lanes are tested on the units' low and high bytes, packed once each,
// and the bytes chosen with two selections: fewer packs and no permutation
// of the lanes' mask as a vector.
template <typename V, bool CONSECUTIVE>
inline unsigned encode_block(const block_registers<V>& r, const char16_t* in, unsigned char* out) {
    using reg = typename V::reg;
    const reg zero = V::zero();
    const reg units_low = V::loadu(in);
    const reg units_high = V::loadu(in + V::BYTES / 2);
    // Each unit as its two bytes, so that the lanes are tested a byte each:
    // ASCII and the window (whose units share their high byte) from these
    // alone.
    const reg low_bytes = V::packus16(V::and_(units_low, r.low_byte), V::and_(units_high, r.low_byte));
    const reg high_bytes = V::packus16(V::template srli16<8>(units_low), V::template srli16<8>(units_high));
    // A low byte below 0x80 is not negative as a signed byte.
    const reg ascii = V::and_(V::cmpeq8(high_bytes, zero), V::cmpgt8(low_bytes, V::set8(-1)));
    // The low byte less the window's wraps past its last unit where it is
    // below the window's first.
    const reg index = V::sub8(low_bytes, r.window_low);
    const reg windowed =
        V::and_(V::cmpeq8(high_bytes, r.window_high), V::cmpeq8(V::subs_u8(index, r.window_last), zero));
    const reg slot = V::packus16(V::template srli16<12>(V::mullo16(units_low, r.multiplier)),
                                 V::template srli16<12>(V::mullo16(units_high, r.multiplier)));
    const reg keyed = V::and_(V::cmpeq8(V::shuffle8(r.key_low, slot), low_bytes),
                              V::cmpeq8(V::shuffle8(r.key_high, slot), high_bytes));
    // ASCII lanes take their low bytes, window lanes their letters and
    // keyed lanes their slots' bytes; the other lanes' bytes do not matter,
    // as the flat table writes them again, so ASCII is not selected at all.
    reg lettered;
    if (CONSECUTIVE) {
        // A window lane's letter is its low byte plus its chunk's offset
        // less the window's low byte.
        const reg chunk = V::and_(V::srli16_4(index), V::set8(WINDOW_CHUNKS - 1));
        lettered = V::add8(low_bytes, V::and_(windowed, V::shuffle8(r.offset, chunk)));
    } else {
        const reg chunk = V::and_(index, V::set8(0x30));
        reg letters = zero;
        for (unsigned k = 0; k < WINDOW_CHUNKS; ++k) {
            const reg mine = V::cmpeq8(chunk, V::set8(static_cast<char>(16 * k)));
            letters = V::or_(letters, V::and_(mine, V::shuffle8(r.bytes[k], index)));
        }
        lettered = V::select(windowed, letters, low_bytes);
    }
    const reg result = V::select(keyed, V::shuffle8(r.key_bytes, slot), lettered);
    V::storeu(out, V::packed_in_order(result));
    const unsigned covered = V::movemask8(V::or_(V::or_(ascii, windowed), keyed));
    return V::packed_mask_in_order(~covered & V::ALL_LANES);
}

// Writes the bytes of the lanes of the block at in (a bit per unit, in
// order) from the flat table; with TO_MARK, returns those lanes whose units
// are in first_mark .. first_mark + mark_span of the tables, tested as they
// are written.
template <bool TO_MARK>
inline unsigned finish_lanes(const encode_tables& tables, const unsigned char* flat, unsigned lanes,
                             const char16_t* in, unsigned char* out) {
    unsigned marked = 0;
    for (; lanes != 0; lanes &= lanes - 1) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(lanes));
        const char16_t unit = in[k];
        out[k] = flat[unit];
        if (TO_MARK) {
            const bool mark = static_cast<char16_t>(unit - tables.first_mark) <= tables.mark_span;
            marked |= static_cast<unsigned>(mark) << k;
        }
    }
    return marked;
}

// Converts the longest prefix of whole blocks of V::BYTES units and returns
// its length; with TO_MARK, only up to the first block that holds a unit in
// first_mark .. first_mark + mark_span of the tables, whose bytes it has
// written, all of them, and of which *marks holds the lanes of the marks.
//
// A block's other lanes are written after the next block is encoded: the
// branch on them waits then for no load of its own. Taken as each block was
// encoded, the branch, which goes either way in text with many characters
// outside the small tables (™ © € → ł ó ½ ä ‰ • and the marks) and is
// guessed wrong then, waited for the block's units and the operations on
// them, and the work done past it was lost. The units of those lanes are
// tested for marks as they are written, rather than the block's units with
// vector operations. Tried and left: the first two other lanes of every
// block written without a branch (the blocks without such lanes paid for
// the loads and stores), and the lanes written two or four blocks later
// rather than one (no better than one).
template <typename V, bool CONSECUTIVE, bool TO_MARK = false>
std::size_t encode_blocks_of(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                             std::size_t n, unsigned char* out, unsigned* marks = nullptr) {
    const block_registers<V> registers = registers_of<V>(tables);
    // Writes the other lanes of the block at; with TO_MARK, true where the
    // block holds a mark, whose lanes it gives in *marks.
    const auto stops_at = [&](std::size_t at, unsigned lanes) {
        const unsigned marked = finish_lanes<TO_MARK>(tables, flat, lanes, in + at, out + at);
        if (TO_MARK && marked != 0) {
            *marks = marked;
            return true;
        }
        return false;
    };
    // The next piece of a terminated text comes from memory while this one
    // is encoded. The search for marks of the sizing pass gains nothing from
    // the same request, so it has none.
    std::size_t i = 0;
    unsigned pending = 0;  // the other lanes of the block before i
    // Two blocks a turn, so that neither block's lanes are moved from one
    // register to another, which a block a turn costs in instructions.
    for (; n - i >= 2 * V::BYTES; i += 2 * V::BYTES) {
        read_next_piece(in + i);
        const unsigned first = encode_block<V, CONSECUTIVE>(registers, in + i, out + i);
        if (pending != 0 && stops_at(i - V::BYTES, pending)) {
            return i - V::BYTES;
        }
        read_next_piece(in + i + V::BYTES);
        pending = encode_block<V, CONSECUTIVE>(registers, in + i + V::BYTES, out + i + V::BYTES);
        if (first != 0 && stops_at(i, first)) {
            return i;
        }
    }
    if (n - i >= V::BYTES) {
        read_next_piece(in + i);
        const unsigned last = encode_block<V, CONSECUTIVE>(registers, in + i, out + i);
        if (pending != 0 && stops_at(i - V::BYTES, pending)) {
            return i - V::BYTES;
        }
        pending = last;
        i += V::BYTES;
    }
    if (pending != 0 && stops_at(i - V::BYTES, pending)) {
        return i - V::BYTES;
    }
    return i;
}

// Finishes the block of V::BYTES units at in whose bytes encode_blocks_of
// wrote to out, all of them, with the page's compositions: marks holds the
// block's lanes that may be marks. base_free: out[-1] holds
// the byte of in[-1], written on its own, so a mark at in[0] may compose
// with it (then out[-1] becomes the pair's byte). Returns the bytes
// written, and whether the block's last unit was written on its own in
// *last_free. The bytes between the pairs are moved back over the marks
// that composed, rather than written again unit by unit.
template <typename V>
std::size_t compose_block(const single_byte_page& page, const char16_t* in, unsigned marks, bool base_free,
                          unsigned char* out, bool* last_free) {
    std::size_t written = 0;
    std::size_t from = 0;  // the first lane whose byte is still to be moved
    // The lane of the last mark taken with its base, none at first.
    std::ptrdiff_t taken = -2;
    for (; marks != 0; marks &= marks - 1) {
        const auto k = static_cast<std::ptrdiff_t>(__builtin_ctz(marks));
        const bool free = k == 0 ? base_free : taken != k - 1;
        unsigned char byte;
        // The base may be the unit before in, and its byte the one before
        // out, where the block starts with a mark.
        if (free && find_composition(page, in[k - 1], in[k], &byte)) {
            const auto lane = static_cast<std::size_t>(k);
            if (written != from) {
                std::memmove(out + written, out + from, lane - from);
            }
            written += lane - from;
            out[static_cast<std::ptrdiff_t>(written) - 1] = byte;
            from = lane + 1;
            taken = k;
        }
    }
    if (written != from) {
        std::memmove(out + written, out + from, V::BYTES - from);
    }
    written += V::BYTES - from;
    *last_free = taken != static_cast<std::ptrdiff_t>(V::BYTES) - 1;
    return written;
}

// The blocks of encode_blocks_of, with the page's compositions: a mark that
// composes with the unit before it (the unit not itself the mark of a pair)
// turns that unit's byte into the pair's and writes nothing of its own, so
// that the output falls behind the input by one byte per pair. Marks are
// among the lanes that the small tables do not cover (marks_apart), so only
// blocks with such lanes are tested for them, and a block with a mark is
// finished by compose_block. The unit before in[0] is none: in[0] takes no
// mark of it. Converts whole blocks while a block of output fits in
// capacity, then backs up over the last unit read where it took no mark, as
// a mark after it (past the blocks) may still compose with it.
template <typename V, bool CONSECUTIVE>
composed_blocks encode_composing_blocks_of(const encode_tables& tables, const single_byte_page& page,
                                           const unsigned char* flat, const char16_t* in, std::size_t n,
                                           unsigned char* out, std::size_t capacity) {
    std::size_t read = 0;
    std::size_t written = 0;
    // Whether the unit before in[read] was written on its own, so that a
    // mark at in[read] may compose with it.
    bool free_before = false;
    while (n - read >= V::BYTES && capacity - written >= V::BYTES) {
        // The blocks up to one with a mark run in a loop that calls nothing:
        // with the lookups of the pairs called from within the loop, the
        // compiler kept the blocks' tables on the stack and loaded them
        // again in every block.
        const std::size_t room = n - read < capacity - written ? n - read : capacity - written;
        unsigned marks = 0;
        const std::size_t unmarked =
            encode_blocks_of<V, CONSECUTIVE, true>(tables, flat, in + read, room, out + written, &marks);
        read += unmarked;
        written += unmarked;
        free_before = free_before || unmarked != 0;
        if (room - unmarked < V::BYTES) {
            break;
        }
        written += compose_block<V>(page, in + read, marks, free_before, out + written, &free_before);
        read += V::BYTES;
    }
    if (free_before) {
        --read;
        --written;
    }
    return {read, written};
}

}  // namespace
}  // namespace code_pages

#endif
