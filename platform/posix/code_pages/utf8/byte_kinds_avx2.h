// The kinds of the bytes of 32 bytes of UTF-8, a bit per byte, for the files
// compiled for AVX2 that check UTF-8 by them (decode_any_forms_avx2.cpp,
// validate_count_avx2.cpp): continuations 80..BF, leads of two bytes C2..DF,
// of three E0..EF and of four F0..F4. Include it inside the region of
// target_begin_avx2.h; internal linkage.
#ifndef CPCONV_PLATFORM_POSIX_CODE_PAGES_UTF8_BYTE_KINDS_AVX2_H
#define CPCONV_PLATFORM_POSIX_CODE_PAGES_UTF8_BYTE_KINDS_AVX2_H

#include <cstdint>

#include <immintrin.h>

namespace code_pages {
namespace {

// The bytes in the range from LOW, COUNT values, a bit each.
template <unsigned char LOW, unsigned COUNT>
std::uint32_t bytes_in_range(__m256i bytes) {
    // Moved so that the range starts at -128, it is the signed bytes below
    // -128 + COUNT.
    const __m256i moved = _mm256_sub_epi8(bytes, _mm256_set1_epi8(static_cast<char>(LOW - 0x80)));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + COUNT)), moved)));
}

inline std::uint32_t continuation_bytes(__m256i bytes) {
    return bytes_in_range<0x80, 0x40>(bytes);
}

inline std::uint32_t two_byte_leads(__m256i bytes) {
    return bytes_in_range<0xC2, 0x1E>(bytes);
}

inline std::uint32_t three_byte_leads(__m256i bytes) {
    return bytes_in_range<0xE0, 0x10>(bytes);
}

inline std::uint32_t four_byte_leads(__m256i bytes) {
    return bytes_in_range<0xF0, 0x05>(bytes);
}

}  // namespace
}  // namespace code_pages

#endif
