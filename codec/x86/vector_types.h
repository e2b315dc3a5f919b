// Thin vector types, so that an algorithm is written once and compiled for each
// width: vec128 (SSSE3, sixteen bytes) and, inside an AVX2 region, vec256
// (32 bytes). Each type names the operations the algorithms of generic/ use; those that
// work within each 16-byte half of a register on AVX2 (byte shuffles,
// packing, interleaving) say what they do across the halves.
//
// Included inside a target region (begin_*.h): for vec128's SSE2
// operations alone in the SSE2 region (its byte shuffles need an SSSE3
// region); internal linkage, so that a file compiled for AVX2 never
// lends its copy to a file of a lower level.
#ifndef CPCONV_CODEC_X86_VECTOR_TYPES_H
#define CPCONV_CODEC_X86_VECTOR_TYPES_H

#include <cstdint>

#include "codec/x86/vector_loads.h"

namespace code_pages {
namespace {

// Whether every bit of sixteen bytes is clear (SSE4.1's test where the level
// has it).
inline bool none16(__m128i a) {
#if defined(CPCONV_TARGET_AVX2)
    return _mm_testz_si128(a, a) != 0;
#else
    return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF;
#endif
}

struct vec128 {
    using reg = __m128i;
    static constexpr unsigned BYTES = 16;
    static constexpr unsigned ALL_LANES = 0xFFFF;  // a bit per byte

    static reg loadu(const void* at) { return load(at); }
    static void storeu(void* at, reg value) { _mm_storeu_si128(static_cast<__m128i*>(at), value); }
    // A store that bypasses the cache, at an address aligned to BYTES.
    static void stream(void* at, reg value) { _mm_stream_si128(static_cast<__m128i*>(at), value); }
    // A table of sixteen bytes for shuffle8.
    static reg table(const void* at) { return load(at); }
    static reg zero() { return _mm_setzero_si128(); }
    static reg set8(char value) { return _mm_set1_epi8(value); }
    static reg set16(short value) { return _mm_set1_epi16(value); }
    static reg and_(reg a, reg b) { return _mm_and_si128(a, b); }
    static reg or_(reg a, reg b) { return _mm_or_si128(a, b); }
    static reg add8(reg a, reg b) { return _mm_add_epi8(a, b); }
    static reg sub16(reg a, reg b) { return _mm_sub_epi16(a, b); }
    static reg add16(reg a, reg b) { return _mm_add_epi16(a, b); }
    // The sum of the signed 16-bit lanes.
    static std::int32_t sum16(reg a) {
        const __m128i pairs = _mm_madd_epi16(a, _mm_set1_epi16(1));
        const __m128i halves = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 0x4E));
        return _mm_cvtsi128_si32(_mm_add_epi32(halves, _mm_shuffle_epi32(halves, 0xB1)));
    }
    static reg subs_u16(reg a, reg b) { return _mm_subs_epu16(a, b); }
    static reg cmpeq8(reg a, reg b) { return _mm_cmpeq_epi8(a, b); }
    static reg cmpeq16(reg a, reg b) { return _mm_cmpeq_epi16(a, b); }
    static reg high_nibbles(reg bytes) {
        return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
    }
    static reg srli16_4(reg a) { return _mm_srli_epi16(a, 4); }
    template <int K>
    static reg srli16(reg a) {
        return _mm_srli_epi16(a, K);
    }
    static reg mullo16(reg a, reg b) { return _mm_mullo_epi16(a, b); }
#if defined(CPCONV_TARGET_SSSE3)
    static reg shuffle8(reg table, reg index) {
        return _mm_shuffle_epi8(table, index);
    }
#endif
    // if_set where mask's byte is 0xFF, else if_clear.
    static reg select(reg mask, reg if_set, reg if_clear) {
        return _mm_or_si128(_mm_andnot_si128(mask, if_clear), _mm_and_si128(mask, if_set));
    }
    static unsigned movemask8(reg a) {
        return static_cast<unsigned>(_mm_movemask_epi8(a));
    }
    static reg sub8(reg a, reg b) {
        return _mm_sub_epi8(a, b);
    }
    static reg subs_u8(reg a, reg b) {
        return _mm_subs_epu8(a, b);
    }
    static reg max_u8(reg a, reg b) {
        return _mm_max_epu8(a, b);
    }
    static reg cmpgt8(reg a, reg b) {
        return _mm_cmpgt_epi8(a, b);
    }
    static reg xor_(reg a, reg b) {
        return _mm_xor_si128(a, b);
    }
    // Whether every bit is clear.
    static bool none(reg a) {
        return none16(a);
    }
    // The sums of the bytes of each eight, as 64-bit lanes, added to sums.
    static reg add_byte_sums(reg sums, reg bytes) {
        return _mm_add_epi64(sums, _mm_sad_epu8(bytes, _mm_setzero_si128()));
    }
    static std::uint64_t total64(reg sums) {
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
               static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
    // The last sixteen bytes.
    static __m128i last16(reg a) {
        return a;
    }
#if defined(CPCONV_TARGET_SSSE3)
    // The bytes K places back: the last K of before, then bytes.
    template <int K>
    static reg bytes_before(reg bytes, reg before) {
        return _mm_alignr_epi8(bytes, before, 16 - K);
    }
#endif
    // The 16-bit lanes of a and then b as bytes, saturated (signed or unsigned).
    static reg packs16(reg a, reg b) {
        return _mm_packs_epi16(a, b);
    }
    static reg packus16(reg a, reg b) {
        return _mm_packus_epi16(a, b);
    }
    // What the packs above give, in the order of the units.
    static reg packed_in_order(reg packed) {
        return packed;
    }
    // The same for movemask8 of what the packs give.
    static unsigned packed_mask_in_order(unsigned mask) {
        return mask;
    }
    // Stores the units whose low bytes are low and high bytes high, in order.
    static void store_units(char16_t* out, reg low, reg high) {
        storeu(out, _mm_unpacklo_epi8(low, high));
        storeu(out + 8, _mm_unpackhi_epi8(low, high));
    }
    static void stream_units(char16_t* out, reg low, reg high) {
        stream(out, _mm_unpacklo_epi8(low, high));
        stream(out + 8, _mm_unpackhi_epi8(low, high));
    }
};

#if defined(CPCONV_TARGET_AVX2)
struct vec256 {
    using reg = __m256i;
    static constexpr unsigned BYTES = 32;
    static constexpr unsigned ALL_LANES = 0xFFFFFFFFu;

    static reg loadu(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }
    static void storeu(void* at, reg value) { _mm256_storeu_si256(static_cast<__m256i*>(at), value); }
    static void stream(void* at, reg value) { _mm256_stream_si256(static_cast<__m256i*>(at), value); }
    // The sixteen bytes in both halves: shuffle8 works within each half.
    static reg table(const void* at) { return both_halves(at); }
    static reg zero() { return _mm256_setzero_si256(); }
    static reg set8(char value) { return _mm256_set1_epi8(value); }
    static reg set16(short value) { return _mm256_set1_epi16(value); }
    static reg and_(reg a, reg b) { return _mm256_and_si256(a, b); }
    static reg or_(reg a, reg b) { return _mm256_or_si256(a, b); }
    static reg add8(reg a, reg b) { return _mm256_add_epi8(a, b); }
    static reg sub16(reg a, reg b) { return _mm256_sub_epi16(a, b); }
    static reg add16(reg a, reg b) { return _mm256_add_epi16(a, b); }
    static std::int32_t sum16(reg a) {
        const __m256i pairs = _mm256_madd_epi16(a, _mm256_set1_epi16(1));
        __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
        return _mm_cvtsi128_si32(_mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1)));
    }
    static reg subs_u16(reg a, reg b) { return _mm256_subs_epu16(a, b); }
    static reg cmpeq8(reg a, reg b) { return _mm256_cmpeq_epi8(a, b); }
    static reg cmpeq16(reg a, reg b) { return _mm256_cmpeq_epi16(a, b); }
    static reg high_nibbles(reg bytes) {
        return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
    }
    static reg srli16_4(reg a) { return _mm256_srli_epi16(a, 4); }
    template <int K>
    static reg srli16(reg a) {
        return _mm256_srli_epi16(a, K);
    }
    static reg mullo16(reg a, reg b) { return _mm256_mullo_epi16(a, b); }
    static reg shuffle8(reg table, reg index) { return _mm256_shuffle_epi8(table, index); }
    static reg select(reg mask, reg if_set, reg if_clear) {
        return _mm256_blendv_epi8(if_clear, if_set, mask);
    }
    static unsigned movemask8(reg a) { return static_cast<unsigned>(_mm256_movemask_epi8(a)); }
    static reg sub8(reg a, reg b) { return _mm256_sub_epi8(a, b); }
    static reg subs_u8(reg a, reg b) { return _mm256_subs_epu8(a, b); }
    static reg max_u8(reg a, reg b) { return _mm256_max_epu8(a, b); }
    static reg cmpgt8(reg a, reg b) { return _mm256_cmpgt_epi8(a, b); }
    static reg xor_(reg a, reg b) { return _mm256_xor_si256(a, b); }
    static bool none(reg a) { return _mm256_testz_si256(a, a) != 0; }
    static reg add_byte_sums(reg sums, reg bytes) {
        return _mm256_add_epi64(sums, _mm256_sad_epu8(bytes, _mm256_setzero_si256()));
    }
    static std::uint64_t total64(reg sums) {
        return vec128::total64(
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1)));
    }
    static __m128i last16(reg a) { return _mm256_extracti128_si256(a, 1); }
    // Alignment works within each half, so the bytes before each half are put
    // together from before and the first half of bytes first.
    template <int K>
    static reg bytes_before(reg bytes, reg before) {
        return _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(before, bytes, 0x21), 16 - K);
    }
    // Packing works within each half: the bytes come out in the order 0..7,
    // 16..23, 8..15, 24..31 of the units, and packed_in_order puts them back.
    static reg packs16(reg a, reg b) { return _mm256_packs_epi16(a, b); }
    static reg packus16(reg a, reg b) { return _mm256_packus_epi16(a, b); }
    static reg packed_in_order(reg packed) { return _mm256_permute4x64_epi64(packed, 0xD8); }
    // The same for movemask8 of what the packs give, with scalar operations
    // rather than one more permutation of the vector.
    static unsigned packed_mask_in_order(unsigned mask) {
        return (mask & 0xFF0000FFu) | (mask >> 8 & 0xFF00u) | (mask << 8 & 0xFF0000u);
    }
    // Interleaving works within each half too: units 0..7 and 16..23 in
    // first, 8..15 and 24..31 in last, put back in order across the halves.
    static void store_units(char16_t* out, reg low, reg high) {
        const reg first = _mm256_unpacklo_epi8(low, high);
        const reg last = _mm256_unpackhi_epi8(low, high);
        storeu(out, _mm256_permute2x128_si256(first, last, 0x20));
        storeu(out + 16, _mm256_permute2x128_si256(first, last, 0x31));
    }
    // The same with stream stores, out aligned to 32 bytes.
    static void stream_units(char16_t* out, reg low, reg high) {
        const reg first = _mm256_unpacklo_epi8(low, high);
        const reg last = _mm256_unpackhi_epi8(low, high);
        stream(out, _mm256_permute2x128_si256(first, last, 0x20));
        stream(out + 16, _mm256_permute2x128_si256(first, last, 0x31));
    }
};
#endif

}  // namespace
}  // namespace code_pages

#endif
