// The conversions of codec.h at the level in use.
#include "codec/codec.h"

#include "codec/last_level_cache.h"
#include "codec/levels.h"
#include "codec/scalar/decode_single_byte.h"
#include "codec/scalar/decode_utf8.h"
#include "codec/scalar/encode_single_byte.h"
#include "codec/scalar/encode_utf8.h"

namespace code_pages {

// The threshold is in bytes, so an output of char16_t is compared by its size in bytes, not its
// unit count.
std::size_t stream_from_bytes() {
    return last_level_cache_bytes();
}

conversion_result decode_single_byte(const single_byte_page& page, const unsigned char* in, std::size_t n,
                                     char16_t* out, std::size_t capacity, bool stream) {
    // The extra first argument selects the overload that takes a level's operations; without it
    // this function would call itself without end.
    return decode_single_byte(active_operations(), page, in, n, out, capacity, stream);
}

conversion_result encode_single_byte(const single_byte_page& page, const char16_t* in, std::size_t n,
                                     unsigned char* out, std::size_t capacity, bool composite_check) {
    return encode_single_byte(active_operations(), page, in, n, out, capacity, composite_check);
}

bool size_terminated_composing(const single_byte_page& page, const char16_t* text,
                               conversion_result* result) {
    // No length is passed, so the text must hold a zero unit. On false the caller sizes with a
    // counting call instead.
    return size_terminated_composing(active_operations(), page, text, result);
}

bool size_terminated_utf8(const char16_t* text, conversion_result* result) {
    return size_terminated_utf8(active_operations(), text, result);
}

conversion_result decode_utf8(const unsigned char* in, std::size_t n, char16_t* out, std::size_t capacity,
                              bool strict) {
    // No byte yields more than one unit, so a capacity of n always suffices.
    return decode_utf8(active_operations(), in, n, out, capacity, strict);
}

conversion_result encode_utf8(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity) {
    // The worst case is 3 bytes per unit, since a pair takes 4 for two: 10 units need at most 30.
    return encode_utf8(active_operations(), in, n, out, capacity);
}

}  // namespace code_pages
