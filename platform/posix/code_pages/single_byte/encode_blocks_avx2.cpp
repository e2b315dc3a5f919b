// Encoding into a single-byte page 32 units at a time (encode_tables.h),
// compiled for AVX2; the rest of the text sixteen units at a time.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/single_byte/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/single_byte/block_lanes.h"
#include "platform/posix/code_pages/vector_loads.h"

namespace code_pages {

namespace {

// Packing works within each half of the register, so the bytes come out in
// the order 0..7, 16..23, 8..15, 24..31 and are put back in order before
// they are stored.
template <bool CONSECUTIVE>
std::size_t encode(const encode_tables& tables, const unsigned char* flat, const char16_t* in, std::size_t n,
                   unsigned char* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i window = _mm256_set1_epi16(static_cast<short>(tables.window));
    const __m256i window_last = _mm256_set1_epi16(WINDOW_UNITS - 1);
    const __m256i ascii_last = _mm256_set1_epi16(0x7F);
    const __m256i offset = both_halves(tables.offset);
    __m256i bytes[WINDOW_CHUNKS];
    for (unsigned chunk = 0; chunk < WINDOW_CHUNKS; ++chunk) {
        bytes[chunk] = both_halves(tables.bytes[chunk]);
    }
    std::size_t i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i units_low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i units_high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
        const __m256i from_window_low = _mm256_sub_epi16(units_low, window);
        const __m256i from_window_high = _mm256_sub_epi16(units_high, window);
        const __m256i windowed =
            _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(from_window_low, window_last), zero),
                               _mm256_cmpeq_epi16(_mm256_subs_epu16(from_window_high, window_last), zero));
        const __m256i ascii =
            _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(units_low, ascii_last), zero),
                               _mm256_cmpeq_epi16(_mm256_subs_epu16(units_high, ascii_last), zero));
        const __m256i index = _mm256_packus_epi16(_mm256_and_si256(from_window_low, window_last),
                                                  _mm256_and_si256(from_window_high, window_last));
        __m256i letters;
        if (CONSECUTIVE) {
            const __m256i chunk =
                _mm256_and_si256(_mm256_srli_epi16(index, 4), _mm256_set1_epi8(WINDOW_CHUNKS - 1));
            letters = _mm256_add_epi8(index, _mm256_shuffle_epi8(offset, chunk));
        } else {
            const __m256i chunk = _mm256_and_si256(index, _mm256_set1_epi8(0x30));
            letters = zero;
            for (unsigned k = 0; k < WINDOW_CHUNKS; ++k) {
                const __m256i mine = _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(static_cast<char>(16 * k)));
                letters =
                    _mm256_or_si256(letters, _mm256_and_si256(mine, _mm256_shuffle_epi8(bytes[k], index)));
            }
        }
        const __m256i result =
            _mm256_or_si256(_mm256_and_si256(ascii, _mm256_packus_epi16(units_low, units_high)),
                            _mm256_and_si256(windowed, letters));
        const __m256i covered = _mm256_permute4x64_epi64(_mm256_or_si256(ascii, windowed), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(result, 0xD8));
        rewrite_lanes<32>(~static_cast<unsigned>(_mm256_movemask_epi8(covered)), in + i, out + i, flat);
    }
    return i + encode_blocks_ssse3(tables, flat, in + i, n - i, out + i);
}

}  // namespace

std::size_t encode_blocks_avx2(const encode_tables& tables, const unsigned char* flat, const char16_t* in,
                               std::size_t n, unsigned char* out) {
    return tables.consecutive ? encode<true>(tables, flat, in, n, out)
                              : encode<false>(tables, flat, in, n, out);
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
