// Encoding into a single-byte page, with the blocks of a level in front.
#ifndef CPCONV_CODEC_SCALAR_ENCODE_SINGLE_BYTE_H
#define CPCONV_CODEC_SCALAR_ENCODE_SINGLE_BYTE_H

#include <cstddef>

#include "codec/conversion_result.h"
#include "codec/level_operations.h"
#include "codec/pages/single_byte_page.h"

namespace code_pages {

// Filling with the composite check, the search for marks runs at most this
// many units ahead of the encoding, so that a long text is read from memory
// once: the units it passes are encoded while they are still in the cache.
constexpr std::size_t ENCODE_CHUNK_UNITS = 16384;

// As encode_single_byte and size_terminated_composing of codec.h, with the
// operations of a level.
conversion_result encode_single_byte(const level_operations& operations, const single_byte_page& page,
                                     const char16_t* in, std::size_t n, unsigned char* out,
                                     std::size_t capacity, bool composite_check);
bool size_terminated_composing(const level_operations& operations, const single_byte_page& page,
                               const char16_t* text, conversion_result* result);

}  // namespace code_pages

#endif
