// The small tables through which the encoding blocks of a single-byte page
// work, derived from the page's own tables at first use (encode_blocks.cpp).
//
// ASCII is written as itself, and a window of 64 units, four chunks of
// sixteen, goes through one byte shuffle per chunk, or through one shuffle
// of constants added where each chunk's bytes are consecutive (1251, 866).
// The window is the one that holds the most of the page's upper half, found
// from its decode table: for all three pages the 64 Russian letters
// U+0410..U+044F. Units outside it (« » — ё) are written again from the flat
// table after the block.
#ifndef CPCONV_PLATFORM_POSIX_CODE_PAGES_SINGLE_BYTE_ENCODE_TABLES_H
#define CPCONV_PLATFORM_POSIX_CODE_PAGES_SINGLE_BYTE_ENCODE_TABLES_H

namespace code_pages {

constexpr unsigned WINDOW_CHUNKS = 4;
constexpr unsigned WINDOW_UNITS = 16 * WINDOW_CHUNKS;

struct encode_tables {
    bool usable;      // the page writes ASCII as itself, which the blocks rely on
    char16_t window;  // first unit of the window, a multiple of 16 above ASCII
    bool consecutive;
    unsigned char offset[16];  // by window chunk: its first byte less 16 times the chunk
    unsigned char bytes[WINDOW_CHUNKS][16];
};

}  // namespace code_pages

#endif
