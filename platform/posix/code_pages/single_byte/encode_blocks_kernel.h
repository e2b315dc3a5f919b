// The encoding blocks of a single-byte page (encode_tables.h), written once
// for any vector type of vector_types.h and compiled by the file of each
// level. Converts the longest prefix of whole blocks of V::BYTES units and
// returns its length.
#ifndef CPCONV_PLATFORM_POSIX_CODE_PAGES_SINGLE_BYTE_ENCODE_BLOCKS_KERNEL_H
#define CPCONV_PLATFORM_POSIX_CODE_PAGES_SINGLE_BYTE_ENCODE_BLOCKS_KERNEL_H

#include <cstddef>

#include "platform/posix/code_pages/read_ahead.h"
#include "platform/posix/code_pages/single_byte/block_lanes.h"
#include "platform/posix/code_pages/single_byte/encode_tables.h"
#include "platform/posix/code_pages/vector_types.h"

namespace code_pages {
namespace {

template <typename V, bool CONSECUTIVE, bool TO_MARK = false>
std::size_t encode_blocks_of(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                             std::size_t n, unsigned char* out) {
    using reg = typename V::reg;
    const reg zero = V::zero();
    const reg window = V::set16(static_cast<short>(tables.window));
    const reg window_last = V::set16(WINDOW_UNITS - 1);
    const reg ascii_last = V::set16(0x7F);
    const reg offset = V::table(tables.offset);
    reg bytes[WINDOW_CHUNKS];
    for (unsigned chunk = 0; chunk < WINDOW_CHUNKS; ++chunk) {
        bytes[chunk] = V::table(tables.bytes[chunk]);
    }
    const reg multiplier = V::set16(tables.multiplier);
    const reg low_byte = V::set16(0xFF);
    const reg key_low = V::table(tables.key_low);
    const reg key_high = V::table(tables.key_high);
    const reg key_bytes = V::table(tables.key_bytes);
    const reg first_mark = V::set16(static_cast<short>(tables.first_mark));
    const reg mark_span = V::set16(static_cast<short>(tables.mark_span));
    std::size_t i = 0;
    for (; n - i >= V::BYTES; i += V::BYTES) {
        // The next piece of a terminated text comes from memory while this
        // one is encoded (row encode_filling/cp866/russian/64Mi at avx2,
        // medians of 9 rounds alternating with the blocks without it: 25.0
        // -> 17.7 ms). The search for marks of the sizing pass gained
        // nothing from the same request (14.3 -> 15.6 ms), so it has none.
        read_next_piece(in + i);
        const reg units_low = V::loadu(in + i);
        const reg units_high = V::loadu(in + i + V::BYTES / 2);
        const reg from_window_low = V::sub16(units_low, window);
        const reg from_window_high = V::sub16(units_high, window);
        // unit <= last, unsigned, exactly where the saturating difference is 0.
        const reg windowed = V::packs16(V::cmpeq16(V::subs_u16(from_window_low, window_last), zero),
                                        V::cmpeq16(V::subs_u16(from_window_high, window_last), zero));
        const reg ascii = V::packs16(V::cmpeq16(V::subs_u16(units_low, ascii_last), zero),
                                     V::cmpeq16(V::subs_u16(units_high, ascii_last), zero));
        const reg index =
            V::packus16(V::and_(from_window_low, window_last), V::and_(from_window_high, window_last));
        reg letters;
        if (CONSECUTIVE) {
            const reg chunk = V::and_(V::srli16_4(index), V::set8(WINDOW_CHUNKS - 1));
            letters = V::add8(index, V::shuffle8(offset, chunk));
        } else {
            const reg chunk = V::and_(index, V::set8(0x30));
            letters = zero;
            for (unsigned k = 0; k < WINDOW_CHUNKS; ++k) {
                const reg mine = V::cmpeq8(chunk, V::set8(static_cast<char>(16 * k)));
                letters = V::or_(letters, V::and_(mine, V::shuffle8(bytes[k], index)));
            }
        }
        const reg slot = V::packus16(V::template srli16<12>(V::mullo16(units_low, multiplier)),
                                     V::template srli16<12>(V::mullo16(units_high, multiplier)));
        const reg low_bytes = V::packus16(V::and_(units_low, low_byte), V::and_(units_high, low_byte));
        const reg high_bytes =
            V::packus16(V::template srli16<8>(units_low), V::template srli16<8>(units_high));
        const reg keyed = V::and_(V::cmpeq8(V::shuffle8(key_low, slot), low_bytes),
                                  V::cmpeq8(V::shuffle8(key_high, slot), high_bytes));
        const reg result =
            V::or_(V::or_(V::and_(ascii, V::packus16(units_low, units_high)), V::and_(windowed, letters)),
                   V::and_(keyed, V::shuffle8(key_bytes, slot)));
        V::storeu(out + i, V::packed_in_order(result));
        const reg covered = V::packed_in_order(V::or_(V::or_(ascii, windowed), keyed));
        const unsigned others = ~V::movemask8(covered) & V::ALL_LANES;
        if (TO_MARK && others != 0) {
            // Marks are among the other lanes alone, which are rare in
            // Russian text: only then are the units tested for marks.
            const reg marks =
                V::packs16(V::cmpeq16(V::subs_u16(V::sub16(units_low, first_mark), mark_span), zero),
                           V::cmpeq16(V::subs_u16(V::sub16(units_high, first_mark), mark_span), zero));
            if (!V::none(marks)) {
                return i;
            }
        }
        rewrite_lanes<V::BYTES, 0>(others, in + i, out + i, flat);
    }
    return i;
}

}  // namespace
}  // namespace code_pages

#endif
