// Converting a text that ends at its first zero unit (a length of -1) a piece
// at a time: each piece is found and converted while it is still in the
// cache, so the text is read from memory once instead of once to find its
// end and once more to convert it.
#ifndef CPCONV_CODEC_TERMINATED_TEXT_H
#define CPCONV_CODEC_TERMINATED_TEXT_H

#include <cstddef>
#include <cstdint>

#include "codec/conversion_result.h"
#include "codec/generic/text_pieces.h"

namespace code_pages {

// Units before the first zero among the first limit units of text, or limit
// when there is none. Reads nothing past the first zero but whole aligned
// blocks around it, which never cross into another page.
std::size_t units_before_zero(const char* text, std::size_t limit);
std::size_t units_before_zero(const char16_t* text, std::size_t limit);

// Converts text up to and including its first zero unit and returns what one
// conversion of all of it would return. convert(piece, units, done) converts
// one piece with done units of output already given; cut_before(text, at)
// says whether the text may be cut before text[at] (text[at - 1] and text[at]
// both exist): whether the conversion gives the same output for the two parts as
// for the whole.
template <typename Unit, typename Cut, typename Convert>
conversion_result convert_terminated(const Unit* text, Cut cut_before, Convert convert) {
    std::size_t start = 0;
    std::uint64_t done = 0;
    for (;;) {
        const std::size_t length = units_before_zero(text + start, PIECE_UNITS);
        bool last = length < PIECE_UNITS;
        std::size_t end = start + length + (last ? 1 : 0);
        if (!last) {
            // No zero in the piece, so text[end] is still text.
            std::size_t back = 0;
            while (back < CUT_SEARCH && !cut_before(text, end - back)) {
                ++back;
            }
            if (back < CUT_SEARCH) {
                end -= back;
            } else {
                end += units_before_zero(text + end, SIZE_MAX) + 1;
                last = true;
            }
        }
        const conversion_result piece = convert(text + start, end - start, done);
        done += piece.count;
        if (piece.status != conversion_status::ok || last) {
            return {piece.status, done};
        }
        start = end;
    }
}

}  // namespace code_pages

#endif
