// The small tables through which the encoding blocks of a single-byte page
// work, derived from the page's own tables at first use (encode_tables.cpp).
//
// ASCII is written as itself, and a window of 64 units, four chunks of
// sixteen, goes through one byte shuffle per chunk, or through one shuffle
// of constants added where each chunk's bytes are consecutive (1251, 866).
// The window is the one that holds the most of the page's upper half, found
// from its decode table: for all three pages the 64 Russian letters
// U+0410..U+044F. Up to sixteen units outside it that Russian text uses
// (ё Ё « » — – … № and the quotes) go through a table of sixteen slots, each
// unit's slot the top four bits of the unit times a multiplier chosen so that
// no two share one: a lane whose unit is the key of its slot takes the slot's
// byte, rather than the flat table writing them all after the block. Other
// units are written again from the flat table after the block.
#ifndef CPCONV_CODEC_PAGES_ENCODE_TABLES_H
#define CPCONV_CODEC_PAGES_ENCODE_TABLES_H

#include <cstddef>

#include "codec/pages/single_byte_page.h"

namespace code_pages {

constexpr unsigned WINDOW_CHUNKS = 4;
constexpr unsigned WINDOW_UNITS = 16 * WINDOW_CHUNKS;

struct encode_tables {
    bool usable;  // the page writes ASCII as itself, which the blocks rely on
    char16_t
        window;  // first unit of the window, a multiple of 16 above ASCII, its last of the same high byte
    bool consecutive;
    unsigned char offset[16];  // by window chunk: its first byte less 16 times the chunk
    unsigned char bytes[WINDOW_CHUNKS][16];
    short multiplier;  // of the slots: a unit's slot is (unit * multiplier mod 2^16) >> 12
    // By slot: the low and high bytes of its key and the key's byte. An
    // empty slot holds the key 0, which is in slot 0 and written as 0.
    unsigned char key_low[16];
    unsigned char key_high[16];
    unsigned char key_bytes[16];
    // The page's range of marks, first_mark .. first_mark + mark_span: none
    // of its units is ASCII, in the window or a key, so every mark is among
    // the lanes the flat table writes (marks_apart; otherwise the blocks
    // that stop at marks convert nothing).
    bool marks_apart;
    char16_t first_mark;
    char16_t mark_span;
};

// What the composing blocks converted: in[0 .. read) into out[0 .. written).
struct composed_blocks {
    std::size_t read;
    std::size_t written;
};

// The page's tables, derived when a run first encodes it.
const encode_tables& encode_tables_of(const single_byte_page& page);

}  // namespace code_pages

#endif
