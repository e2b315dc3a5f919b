// The vector blocks of UTF-8, one file per operation and level, reached
// through the kernel table of the level in use (kernel_table.h). Each takes
// a prefix of the text, reports how far it got, and leaves the rest to its
// caller's loop.
#ifndef CPCONV_CODEC_X86_UTF8_BLOCKS_H
#define CPCONV_CODEC_X86_UTF8_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "codec/scalar/utf8_runs.h"

namespace code_pages {

// Checking well-formed UTF-8 many bytes at a time and counting it: every
// form the standard allows (one to four bytes) is checked in the vector
// lanes. in starts a sequence. Takes the longest prefix of whole groups of
// 64 bytes that is well-formed, cut back to the start of a sequence that the
// prefix leaves unfinished, and reports the bytes taken and the units they
// decode to. Stops before the first group with an ill-formed sequence, which
// the caller takes more slowly.
run_progress validate_count_ssse3(const unsigned char* in, std::size_t n);
run_progress validate_count_avx2(const unsigned char* in, std::size_t n);

// Decoding runs of one- and two-byte sequences, as decode_short_run
// (short_runs.h) describes.
run_progress decode_short_forms_ssse3(const unsigned char* in, std::size_t n, char16_t* out,
                                      std::size_t capacity);

// Decodes, checking every form, whole steps of 32 bytes (a step with a lead
// of four bytes one sequence at a time), writing no more than capacity
// units, and stops at the first ill-formed sequence (before its step, or at
// it within a step taken one sequence at a time), or where fewer bytes
// remain than its step needs to look ahead. A step stores 32 units whatever
// it keeps, but never past what the whole text gives.
run_progress decode_any_forms_avx2(const unsigned char* in, std::size_t n, char16_t* out,
                                   std::size_t capacity);

// Encoding runs of units below U+0800, and blocks with three-byte units among
// them, as encode_short_run (short_runs.h) describes.
run_progress encode_short_forms_ssse3(const char16_t* in, std::size_t n, unsigned char* out,
                                      std::size_t capacity);
run_progress encode_short_forms_avx2(const char16_t* in, std::size_t n, unsigned char* out,
                                     std::size_t capacity);

// The bytes that UTF-8 takes for the units from in, 32 units per step, up to
// the first step that holds a surrogate: read is the units taken, written
// the bytes they encode to.
run_progress count_encoded_blocks_avx2(const char16_t* in, std::size_t n);

// The bytes that UTF-8 takes for the units of text before its first zero,
// and in length the number of those units: the sizing of a terminated text
// in one pass (count_encoded_to_zero_avx2.cpp).
std::uint64_t count_encoded_to_zero_avx2(const char16_t* text, std::size_t* length);

}  // namespace code_pages

#endif
