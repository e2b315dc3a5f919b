// The small tables through which the decoding blocks of a single-byte page
// work, derived from the page's own table at first use (decode_tables.cpp).
//
// The 256 bytes of a page fall in sixteen chunks of sixteen (by their high
// four bits). Where a chunk's units share their high byte, a byte shuffle
// indexed by the chunk gives that high byte, and the low byte is either the
// byte plus a constant (the chunk's units are consecutive: ASCII, 1251's and
// 866's letters) or one more shuffle of the chunk's own sixteen low bytes
// (KOI8-R, whose letters are not in the alphabet's order). Bytes of the
// other chunks (« » — ё and the box drawing) are written again from the
// page's table after the block.
#ifndef CPCONV_CODEC_PAGES_DECODE_TABLES_H
#define CPCONV_CODEC_PAGES_DECODE_TABLES_H

#include "codec/pages/single_byte_page.h"

namespace code_pages {

// KOI8-R needs four: its letters fill 0xC0..0xFF.
constexpr unsigned MAX_SHUFFLED = 4;
// Each page leaves four chunks to its table: 1251 its punctuation and the
// letters of other alphabets, 866 and KOI8-R their box drawing and ё.
constexpr unsigned MAX_OTHER = 4;
// A chunk number no byte has, for the shuffle slots a page leaves unused.
constexpr unsigned char NO_CHUNK = 0x10;

struct decode_tables {
    // Each indexed by a byte's high four bits.
    unsigned char fast[16];    // 0xFF where the chunk's bytes decode through these tables
    unsigned char offset[16];  // low byte of the unit minus the byte, for consecutive units
    unsigned char high[16];    // the high byte that all units of the chunk share
    bool shuffles;             // whether any chunk needs its own shuffle
    unsigned char shuffled_chunk[MAX_SHUFFLED];
    unsigned char shuffled_low[MAX_SHUFFLED][16];
    // For the streamed blocks, which write every unit from the vector lanes:
    // the chunks that the tables above leave out, each with its sixteen low
    // and high bytes, and whether these cover every chunk left out.
    unsigned char other_chunk[MAX_OTHER];
    unsigned char other_low[MAX_OTHER][16];
    unsigned char other_high[MAX_OTHER][16];
    bool streams;
    // Also for the streamed blocks, where every shuffle costs every block:
    // the low bytes of the shuffled chunks as the byte plus a constant of
    // the chunk plus one of two tables indexed by the low four bits, the
    // chunk's lowest bit choosing the table (KOI8-R's capitals are its small
    // letters, 32 bytes on and 32 units down). paired says whether the
    // shuffled chunks fit it; paired_offset holds offset's constants for the
    // other chunks, and paired_mask is 0xFF for the shuffled ones.
    bool paired;
    unsigned char paired_offset[16];
    unsigned char paired_mask[16];
    unsigned char pair_low[2][16];
};

// The page's tables, derived when a run first decodes it.
const decode_tables& decode_tables_of(const single_byte_page& page);

}  // namespace code_pages

#endif
