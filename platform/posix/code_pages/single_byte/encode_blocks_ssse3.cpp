// Encoding into a single-byte page sixteen units at a time (encode_tables.h),
// compiled for SSSE3.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"

#include "platform/posix/code_pages/target_begin_ssse3.h"

#include "platform/posix/code_pages/single_byte/block_lanes.h"
#include "platform/posix/code_pages/vector_loads.h"

namespace code_pages {

namespace {

// Turns UTF-16 units into page bytes sixteen at a time and returns how many units it took, a
// multiple of 16, leaving a tail under 16 to the caller. Each pass computes an ASCII answer and a
// window answer for every lane, then picks between them by mask. Lanes that fit neither are stored
// as 0 and handed to rewrite_lanes with the flat table. ASCII is narrowed unchanged, so
// tables.usable must hold, which is not checked here. encode_blocks_ssse3 chooses the
// instantiation once per call, keeping the choice of letter lookup out of the loop.
template <bool CONSECUTIVE>
std::size_t encode(const encode_tables& tables, const unsigned char* flat, const char16_t* in, std::size_t n,
                   unsigned char* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i window = _mm_set1_epi16(static_cast<short>(tables.window));
    const __m128i window_last = _mm_set1_epi16(WINDOW_UNITS - 1);
    const __m128i ascii_last = _mm_set1_epi16(0x7F);
    const __m128i offset = load(tables.offset);
    __m128i bytes[WINDOW_CHUNKS];
    for (unsigned chunk = 0; chunk < WINDOW_CHUNKS; ++chunk) {
        bytes[chunk] = load(tables.bytes[chunk]);
    }
    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        const __m128i units_low = load(in + i);
        const __m128i units_high = load(in + i + 8);
        // The subtraction wraps, so units below the window become large and one unsigned
        // comparison tests both ends: with window 0x0410, 0x0430 gives 0x20 and 0x040F gives
        // 0xFFFF.
        const __m128i from_window_low = _mm_sub_epi16(units_low, window);
        const __m128i from_window_high = _mm_sub_epi16(units_high, window);
        // unit <= last, unsigned, exactly where the saturating difference is 0.
        const __m128i windowed =
            _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(from_window_low, window_last), zero),
                            _mm_cmpeq_epi16(_mm_subs_epu16(from_window_high, window_last), zero));
        const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(units_low, ascii_last), zero),
                                              _mm_cmpeq_epi16(_mm_subs_epu16(units_high, ascii_last), zero));
        // Masking to 0..63 keeps the pack from saturating; units outside the window get a
        // meaningless index, which windowed discards later.
        const __m128i index = _mm_packus_epi16(_mm_and_si128(from_window_low, window_last),
                                               _mm_and_si128(from_window_high, window_last));
        __m128i letters;
        if (CONSECUTIVE) {
            // The 16-bit shift drags bits in from the neighbouring byte, and the mask removes
            // them. Index 0x25 is chunk 2; if that chunk starts at byte 0xE0, its offset is 0xC0
            // and the sum is 0xE5.
            const __m128i chunk = _mm_and_si128(_mm_srli_epi16(index, 4), _mm_set1_epi8(WINDOW_CHUNKS - 1));
            letters = _mm_add_epi8(index, _mm_shuffle_epi8(offset, chunk));
        } else {
            const __m128i chunk = _mm_and_si128(index, _mm_set1_epi8(0x30));
            letters = zero;
            for (unsigned k = 0; k < WINDOW_CHUNKS; ++k) {
                // The shuffle reads only the low four bits of these indexes, so every chunk yields
                // a candidate and this comparison keeps the one from the lane's own chunk.
                const __m128i mine = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(16 * k)));
                letters = _mm_or_si128(letters, _mm_and_si128(mine, _mm_shuffle_epi8(bytes[k], index)));
            }
        }
        const __m128i result = _mm_or_si128(_mm_and_si128(ascii, _mm_packus_epi16(units_low, units_high)),
                                            _mm_and_si128(windowed, letters));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
        rewrite_lanes(~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ascii, windowed))) & 0xFFFF,
                      in + i, out + i, flat);
    }
    return i;
}

}  // namespace

std::size_t encode_blocks_ssse3(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                                std::size_t n, unsigned char* out) {
    return tables.consecutive ? encode<true>(tables, flat, in, n, out)
                              : encode<false>(tables, flat, in, n, out);
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
