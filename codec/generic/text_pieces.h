// How a text that ends at its first zero unit is taken (terminated_text.h):
// a piece at a time, so that each piece is found and converted while it is
// still in the cache. The vector steps ask for the next piece while they
// convert this one (read_ahead.h).
#ifndef CPCONV_CODEC_GENERIC_TEXT_PIECES_H
#define CPCONV_CODEC_GENERIC_TEXT_PIECES_H

#include <cstddef>

namespace code_pages {

// Units in a piece, and how far back from a piece's end a place to cut it is
// looked for before the rest of the text is taken as one piece.
constexpr std::size_t PIECE_UNITS = 32768;
constexpr std::size_t CUT_SEARCH = 64;

}  // namespace code_pages

#endif
