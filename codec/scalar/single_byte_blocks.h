// Blocks of sixteen bytes or units of a single-byte page converted with a
// few vector operations, through small tables derived from the page's own
// tables at first use, so that no page's letters are written down twice.
//
// Both functions convert a prefix of whole blocks (the longest: of 32 with
// AVX2, then of 16, n rounded down to a multiple of 16; streamed, a few units
// up to a line and then blocks of 32), write exactly that many units or
// bytes to out and return that count. They give exactly what
// the page's tables give, unit for unit (composition is the caller's
// business). At a level without the blocks (below SSSE3, see
// kernel_table.h) they convert nothing and return 0; the callers' loops then
// do all the work.
#ifndef CPCONV_CODEC_SCALAR_SINGLE_BYTE_BLOCKS_H
#define CPCONV_CODEC_SCALAR_SINGLE_BYTE_BLOCKS_H

#include <cstddef>

#include "codec/pages/encode_tables.h"
#include "codec/pages/single_byte_page.h"

namespace code_pages {

// With stream, where the level has streamed blocks, the prefix they convert
// (from the first unit of out on a 64-byte boundary) is written with stores
// that bypass the cache, and is visible to other threads when this returns.
std::size_t decode_blocks(const single_byte_page& page, const unsigned char* in, std::size_t n, char16_t* out,
                          bool stream);

// flat holds the byte of every UTF-16 unit (65,536 entries), for the few
// units that the blocks' tables do not cover.
std::size_t encode_blocks(const single_byte_page& page, const unsigned char* flat, const char16_t* in,
                          std::size_t n, unsigned char* out);
// The same with the page's compositions, as WC_COMPOSITECHECK writes them:
// in[0 .. read) into out[0 .. written), whole blocks while a block of output
// fits in capacity, a mark that composes with the unit before it written
// with that unit as the pair's one byte. in[0] is taken as a unit with none
// before it, and the prefix ends where the text may be cut: in[read] is no
// mark taken by in[read - 1], which was itself taken as the mark of a pair
// or has its byte written but may still be paired with in[read] (then read
// and written stop one short of it). At a level without the blocks both are 0.
composed_blocks encode_blocks_composing(const single_byte_page& page, const unsigned char* flat,
                                        const char16_t* in, std::size_t n, unsigned char* out,
                                        std::size_t capacity);

}  // namespace code_pages

#endif
