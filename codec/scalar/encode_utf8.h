// Encoding UTF-8, with the blocks of a level in front.
#ifndef CPCONV_CODEC_SCALAR_ENCODE_UTF8_H
#define CPCONV_CODEC_SCALAR_ENCODE_UTF8_H

#include <cstddef>
#include <cstdint>

#include "codec/conversion_result.h"
#include "codec/level_operations.h"

namespace code_pages {

// As encode_utf8 and size_terminated_utf8 of codec.h, with the operations of
// a level.
conversion_result encode_utf8(const level_operations& operations, const char16_t* in, std::size_t n,
                              unsigned char* out, std::size_t capacity);
bool size_terminated_utf8(const level_operations& operations, const char16_t* text,
                          conversion_result* result);

// The bytes that UTF-8 takes for in[0 .. n), unit by unit after the level's
// short runs: the scalar level's sizing pass, and the other levels' share
// of it for the blocks that hold a surrogate.
std::uint64_t count_utf8_scalar(const level_operations& operations, const char16_t* in, std::size_t n);

}  // namespace code_pages

#endif
