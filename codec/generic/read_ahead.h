// Asking for the units of the next piece of a terminated text while this one
// is converted, for wide text and for bytes alike. Such a text goes a piece
// at a time (terminated_text.h): the search for the zero brings a piece from
// memory into the cache, and the vector steps convert it there; so each
// piece waited for memory first and for the conversion after, and a pass
// over a text in memory took the time of the reading and of the conversion
// added up. A step that reads a line of units asks for the line one piece
// further on, which lets the next piece arrive while this one is converted.
// Past the end of the text the request asks for memory that is not read; a
// prefetch never faults. Internal linkage, as the file of every level
// includes it. The distance is one piece: two pieces or four were no better.
#ifndef CPCONV_CODEC_GENERIC_READ_AHEAD_H
#define CPCONV_CODEC_GENERIC_READ_AHEAD_H

#include <cstddef>
#include <cstdint>

#include <xmmintrin.h>

#include "codec/generic/text_pieces.h"

namespace code_pages {

namespace {

// Into the second-level cache, which holds this piece and the next, not the
// first, which this piece's steps are using. A piece is PIECE_UNITS units of
// either width. An address, not a pointer into the text, which may end first.
template <typename Unit>
inline void read_next_piece(const Unit* at) {
    _mm_prefetch(
        reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(at) + PIECE_UNITS * sizeof(Unit)),
        _MM_HINT_T1);
}

// The same once per line of 64 bytes, for steps that each read STEP_BYTES (a
// power of two up to 64) and move on by as many: of the steps over a line,
// the one that starts in its first STEP_BYTES asks.
template <std::size_t STEP_BYTES, typename Unit>
inline void read_next_piece_once_per_line(const Unit* at) {
    static_assert(STEP_BYTES != 0 && STEP_BYTES <= 64 && (STEP_BYTES & (STEP_BYTES - 1)) == 0,
                  "a step is a power of two up to a line");
    if ((reinterpret_cast<std::uintptr_t>(at) & (63 & ~(STEP_BYTES - 1))) == 0) {
        read_next_piece(at);
    }
}

}  // namespace

}  // namespace code_pages

#endif
