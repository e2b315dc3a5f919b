// The pairs of a base and the mark after it that a page writes as one byte,
// for the composing encoders of every level.
#ifndef CPCONV_CODEC_PAGES_COMPOSITIONS_H
#define CPCONV_CODEC_PAGES_COMPOSITIONS_H

#include "codec/pages/single_byte_page.h"

namespace code_pages {

// Whether unit may be a mark of one of the page's compositions.
inline bool may_be_mark(const single_byte_page& page, char16_t unit) {
    return static_cast<char16_t>(unit - page.first_mark) <=
           static_cast<char16_t>(page.last_mark - page.first_mark);
}

// The byte of the precomposed character for unit followed by mark, if the
// page can write one.
bool find_composition(const single_byte_page& page, char16_t unit, char16_t mark, unsigned char* byte);

}  // namespace code_pages

#endif
