// Checking well-formed UTF-8 many bytes at a time and counting or decoding
// it: every form the standard allows (one to four bytes) is checked in the
// vector lanes, sixteen bytes per step.
#ifndef CPCONV_PLATFORM_POSIX_UTF8_WELL_FORMED_BLOCKS_H
#define CPCONV_PLATFORM_POSIX_UTF8_WELL_FORMED_BLOCKS_H

#include <cstddef>

#include "platform/posix/code_pages/utf8/short_runs.h"

namespace code_pages {

// in starts a sequence. Takes the longest prefix of whole groups of 64 bytes
// that is well-formed, cut back to the start of a sequence that the prefix
// leaves unfinished, and reports the bytes taken and the units they decode
// to. Stops before the first group with an ill-formed sequence, which the
// caller takes more slowly. Without SSSE3 (asked at run time) it takes
// nothing.
run_progress count_well_formed(const unsigned char* in, std::size_t n);

// Decodes, the same way, whole blocks of sixteen bytes of one- to
// three-byte sequences, writing no more than capacity units, and stops
// before the first block that holds an ill-formed byte or a lead of four
// bytes, or where fewer bytes remain than its step needs to look ahead. A
// step stores sixteen units whatever it keeps, but never past what the whole
// text gives. Without AVX2 (asked at run time) it takes nothing.
run_progress decode_well_formed(const unsigned char* in, std::size_t n, char16_t* out, std::size_t capacity);

}  // namespace code_pages

#endif
