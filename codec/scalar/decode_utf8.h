// Decoding UTF-8, with the blocks of a level in front.
#ifndef CPCONV_CODEC_SCALAR_DECODE_UTF8_H
#define CPCONV_CODEC_SCALAR_DECODE_UTF8_H

#include <cstddef>

#include "codec/conversion_result.h"
#include "codec/level_operations.h"

namespace code_pages {

// As decode_utf8 of codec.h, with the operations of a level.
conversion_result decode_utf8(const level_operations& operations, const unsigned char* in, std::size_t n,
                              char16_t* out, std::size_t capacity, bool strict);

}  // namespace code_pages

#endif
