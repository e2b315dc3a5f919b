// Counting the UTF-16 units of well-formed UTF-8 many bytes at a time, for
// the sizing pass of decoding: every form the standard allows (one to four
// bytes) is checked in the vector lanes, sixteen bytes per step.
#ifndef CPCONV_PLATFORM_POSIX_UTF8_COUNT_BLOCKS_H
#define CPCONV_PLATFORM_POSIX_UTF8_COUNT_BLOCKS_H

#include <cstddef>

#include "platform/posix/utf8_short_runs.h"

namespace code_pages {

// in starts a sequence. Takes the longest prefix of whole groups of 64 bytes
// that is well-formed, cut back to the start of a sequence that the prefix
// leaves unfinished, and reports the bytes taken and the units they decode
// to. Stops before the first group with an ill-formed sequence, which the
// caller takes more slowly. Without SSSE3 (asked at run time) it takes
// nothing.
run_progress count_well_formed(const unsigned char* in, std::size_t n);

}  // namespace code_pages

#endif
