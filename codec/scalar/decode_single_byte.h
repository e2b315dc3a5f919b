// Decoding a single-byte page, with the blocks of a level in front.
#ifndef CPCONV_CODEC_SCALAR_DECODE_SINGLE_BYTE_H
#define CPCONV_CODEC_SCALAR_DECODE_SINGLE_BYTE_H

#include <cstddef>

#include "codec/conversion_result.h"
#include "codec/level_operations.h"
#include "codec/pages/single_byte_page.h"

namespace code_pages {

// As decode_single_byte of codec.h, with the operations of a level.
conversion_result decode_single_byte(const level_operations& operations, const single_byte_page& page,
                                     const unsigned char* in, std::size_t n, char16_t* out,
                                     std::size_t capacity, bool stream);

}  // namespace code_pages

#endif
