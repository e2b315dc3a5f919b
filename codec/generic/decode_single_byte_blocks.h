// The decoding blocks of a single-byte page (decode_tables.h), written once
// for any vector type of vector_types.h and compiled by the file of each
// level. Converts the longest prefix of whole blocks of V::BYTES bytes and
// returns its length. STREAM: every lane comes from the vector tables, the
// chunks of the page's table too (the caller has checked that
// decode_tables::streams), and each block is written whole with stream
// stores, out aligned to 32 bytes; none is written again after it, which
// would make the processor read the line back.
#ifndef CPCONV_CODEC_GENERIC_DECODE_SINGLE_BYTE_BLOCKS_H
#define CPCONV_CODEC_GENERIC_DECODE_SINGLE_BYTE_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "codec/generic/rewrite_lanes.h"
#include "codec/pages/decode_tables.h"
#include "codec/generic/text_pieces.h"
#include "codec/x86/vector_types.h"

namespace code_pages {
namespace {

template <typename V, bool SHUFFLES, bool STREAM = false, bool PAIRED = false>
std::size_t decode_blocks_of(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                             std::size_t n, char16_t* out) {
    using reg = typename V::reg;
    const reg fast = V::table(tables.fast);
    const reg offset = V::table(tables.offset);
    const reg high = V::table(tables.high);
    const reg nibble = V::set8(0x0F);
    const reg parity = V::set8(0x10);
    const reg paired_offset = V::table(tables.paired_offset);
    const reg paired_mask = V::table(tables.paired_mask);
    const reg pair_even = V::table(tables.pair_low[0]);
    const reg pair_odd = V::table(tables.pair_low[1]);
    reg shuffled_chunk[MAX_SHUFFLED];
    reg shuffled_low[MAX_SHUFFLED];
    for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
        shuffled_chunk[slot] = V::set8(static_cast<char>(tables.shuffled_chunk[slot]));
        shuffled_low[slot] = V::table(tables.shuffled_low[slot]);
    }
    reg other_chunk[MAX_OTHER];
    reg other_low[MAX_OTHER];
    reg other_high[MAX_OTHER];
    for (unsigned slot = 0; slot < MAX_OTHER; ++slot) {
        other_chunk[slot] = V::set8(static_cast<char>(tables.other_chunk[slot]));
        other_low[slot] = V::table(tables.other_low[slot]);
        other_high[slot] = V::table(tables.other_high[slot]);
    }
    std::size_t i = 0;
    for (; n - i >= V::BYTES; i += V::BYTES) {
        const reg bytes = V::loadu(in + i);
        const reg chunk = V::high_nibbles(bytes);
        reg low;
        if constexpr (PAIRED) {
            // Two shuffles where each shuffled chunk took one (KOI8-R's four):
            // every shuffle costs every block.
            const reg index = V::and_(bytes, nibble);
            const reg pair = V::select(V::cmpeq8(V::and_(bytes, parity), parity),
                                       V::shuffle8(pair_odd, index), V::shuffle8(pair_even, index));
            low = V::add8(V::add8(bytes, V::shuffle8(paired_offset, chunk)),
                          V::and_(pair, V::shuffle8(paired_mask, chunk)));
        } else {
            low = V::add8(bytes, V::shuffle8(offset, chunk));
        }
        if (SHUFFLES && !PAIRED) {
            const reg index = V::and_(bytes, nibble);
            for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
                low = V::select(V::cmpeq8(chunk, shuffled_chunk[slot]),
                                V::shuffle8(shuffled_low[slot], index), low);
            }
        }
        if constexpr (STREAM) {
            // A text that ends at its zero comes here a piece at a time, each
            // piece found by a zero search just before (terminated_text.h):
            // that search read the piece from memory while nothing was
            // written, and this pass then wrote while nothing was read. Asking
            // for the next piece's bytes now, one line per two blocks, reads
            // them while this one is written, and the next search finds them
            // in the cache. A prefetch past the end of the text faults on
            // nothing. Once per block, or two pieces ahead, did less well.
            if ((i & 32) == 0) {
                // An address, not a pointer into the text, which may end first.
                _mm_prefetch(
                    reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(in) + i + PIECE_UNITS),
                    _MM_HINT_T0);
            }
            const reg index = V::and_(bytes, nibble);
            reg high_bytes = V::shuffle8(high, chunk);
            for (unsigned slot = 0; slot < MAX_OTHER; ++slot) {
                const reg mine = V::cmpeq8(chunk, other_chunk[slot]);
                low = V::select(mine, V::shuffle8(other_low[slot], index), low);
                high_bytes = V::select(mine, V::shuffle8(other_high[slot], index), high_bytes);
            }
            V::stream_units(out + i, low, high_bytes);
            continue;
        }
        V::store_units(out + i, low, V::shuffle8(high, chunk));
        rewrite_lanes<V::BYTES>(~V::movemask8(V::shuffle8(fast, chunk)) & V::ALL_LANES, in + i, out + i,
                                table);
    }
    return i;
}

#if defined(CPCONV_TARGET_AVX2)
// For tables that stream (decode_tables::streams): the units up to the
// first 64-byte boundary of out through table, then blocks of 32 written
// whole with stores that bypass the cache, made visible before it returns.
// AVX2 alone: with sixteen bytes per block the vector lanes for the table's
// chunks cost more than the stores save.
std::size_t decode_blocks_streamed_avx2(const decode_tables& tables, const char16_t* table,
                                        const unsigned char* in, std::size_t n, char16_t* out) {
    std::size_t head = (64 - reinterpret_cast<std::uintptr_t>(out) % 64) % 64 / sizeof(char16_t);
    if (head >= n) {
        return 0;
    }
    for (std::size_t k = 0; k < head; ++k) {
        out[k] = table[in[k]];
    }
    const std::size_t blocks =
        tables.paired
            ? decode_blocks_of<vec256, true, true, true>(tables, table, in + head, n - head, out + head)
        : tables.shuffles
            ? decode_blocks_of<vec256, true, true>(tables, table, in + head, n - head, out + head)
            : decode_blocks_of<vec256, false, true>(tables, table, in + head, n - head, out + head);
    _mm_sfence();
    return head + blocks;
}
#endif

}  // namespace
}  // namespace code_pages

#endif
