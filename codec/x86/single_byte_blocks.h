// The vector blocks of the single-byte pages, one file per operation and
// level (decode_blocks_ssse3.cpp, ...), reached through the kernel table of
// the level in use (kernel_table.h).
//
// The block functions convert the longest prefix of whole blocks (of 32 with
// AVX2, then of 16), write exactly that many units or bytes and return that
// count. They give exactly what the page's tables give, unit for unit
// (composition is the caller's business).
#ifndef CPCONV_CODEC_X86_SINGLE_BYTE_BLOCKS_H
#define CPCONV_CODEC_X86_SINGLE_BYTE_BLOCKS_H

#include <cstddef>

#include "codec/pages/decode_tables.h"
#include "codec/pages/encode_tables.h"
#include "codec/pages/single_byte_page.h"

namespace code_pages {

// table: the page's 256 units, for the bytes that tables does not cover.
std::size_t decode_blocks_ssse3(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                                std::size_t n, char16_t* out);
std::size_t decode_blocks_avx2(const decode_tables& tables, const char16_t* table, const unsigned char* in,
                               std::size_t n, char16_t* out);
// For tables that stream (decode_tables.h): the units up to the first 64-byte
// boundary of out through table, then blocks of 32 written whole with stores
// that bypass the cache, made visible before it returns. AVX2 alone: with
// sixteen bytes per block the vector lanes for the table's chunks cost more
// than the stores save (decode_filling/cp1251/russian/64Mi at ssse3 went from
// 24.4 to 33.5 ms, medians of five rounds side by side).
std::size_t decode_blocks_streamed_avx2(const decode_tables& tables, const char16_t* table,
                                        const unsigned char* in, std::size_t n, char16_t* out);

// flat: the byte of every UTF-16 unit (65,536 entries), for the units that
// tables does not cover.
std::size_t encode_blocks_ssse3(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                                std::size_t n, unsigned char* out);
std::size_t encode_blocks_avx2(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                               std::size_t n, unsigned char* out);
// The same with the page's compositions (encode_tables::marks_apart), see
// encode_blocks_composing in blocks.h.
composed_blocks encode_blocks_composing_ssse3(const encode_tables& tables, const single_byte_page& page,
                                              const unsigned char* flat, const char16_t* in, std::size_t n,
                                              unsigned char* out, std::size_t capacity);
composed_blocks encode_blocks_composing_avx2(const encode_tables& tables, const single_byte_page& page,
                                             const unsigned char* flat, const char16_t* in, std::size_t n,
                                             unsigned char* out, std::size_t capacity);

// From from, blocks of 64 units up to the first block that holds a unit in
// first_mark .. first_mark + span; returns where that block starts, or where
// fewer than 64 units remain.
std::size_t skip_markless_blocks_avx2(char16_t first_mark, char16_t span, const char16_t* in,
                                      std::size_t from, std::size_t n);

// How many of the units in[0 .. n) are marks that the page composes with the
// unit before them, as encoding with the composite check takes them: in[0]
// has no unit before it, and a mark taken with its base is no base for a
// mark after it. The sizing pass counts n less these.
std::size_t composed_marks_avx2(const single_byte_page& page, const char16_t* in, std::size_t n);
// The same for the text up to its first zero unit, whose place it gives in
// *length: the zero and the marks found in one pass. text is aligned to its
// units.
std::size_t composed_marks_to_zero_avx2(const single_byte_page& page, const char16_t* text,
                                        std::size_t* length);

}  // namespace code_pages

#endif
