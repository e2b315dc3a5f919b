// The conversions behind MultiByteToWideChar and WideCharToMultiByte, at the
// CPU level in use (levels.h).
//
// Each converts exactly n input units. With a null output it only
// counts what it would write; otherwise it writes at most capacity units and
// reports insufficient_buffer when the whole result does not fit (what fits
// is written, nothing past capacity). A counting call and a filling call on
// the same input always give the same count. They allocate nothing and
// keep no state but the tables derived from a page at its first use.
#ifndef CPCONV_CODEC_CODEC_H
#define CPCONV_CODEC_CODEC_H

#include <cstddef>
#include <cstdint>

#include "codec/conversion_result.h"
#include "codec/pages/single_byte_page.h"
#include "codec/scalar/encode_single_byte.h"

namespace code_pages {

// A filling call whose output buffer holds at least this many bytes asks the
// conversions to stream it: such an output cannot stay in the last-level
// cache for the next pass anyway, so where a level has streamed blocks they
// write it with stores that bypass the cache instead of reading every line
// from memory before writing it. Smaller outputs are written through the
// cache, where the next pass finds them. The size of that cache as the
// machine tells it (last_level_cache.h).
std::size_t stream_from_bytes();

// Every byte of a single-byte page decodes, so this never reports
// invalid_input. stream: see stream_from_bytes.
conversion_result decode_single_byte(const single_byte_page& page, const unsigned char* in, std::size_t n,
                                     char16_t* out, std::size_t capacity, bool stream);

// Unit by unit through the page's table (a surrogate pair gives "??"). With
// composite_check, a unit followed by a mark that the page's compositions
// pair with it is written as the one byte of the precomposed character.
// Filling with composite_check, the search for marks runs at most
// ENCODE_CHUNK_UNITS ahead of the encoding (scalar/encode_single_byte.h).
conversion_result encode_single_byte(const single_byte_page& page, const char16_t* in, std::size_t n,
                                     unsigned char* out, std::size_t capacity, bool composite_check);

// The count of a sizing call with composite_check on a text that ends at its
// first zero unit, the zero included, found in one pass over the text where
// the level has one: whether it has.
bool size_terminated_composing(const single_byte_page& page, const char16_t* text, conversion_result* result);

// The same for UTF-8.
bool size_terminated_utf8(const char16_t* text, conversion_result* result);

// Strict: the first ill-formed sequence gives invalid_input. Otherwise each
// maximal ill-formed subpart becomes one U+FFFD. Code points above U+FFFF
// become surrogate pairs.
conversion_result decode_utf8(const unsigned char* in, std::size_t n, char16_t* out, std::size_t capacity,
                              bool strict);

// A surrogate pair becomes its 4-byte code point; a lone surrogate becomes
// U+FFFD (EF BF BD). Never reports invalid_input.
conversion_result encode_utf8(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity);

}  // namespace code_pages

#endif
