// Encoding runs of units below U+0800 sixteen at a time, compiled for AVX2:
// each half of a register packs its eight units by the table of the SSSE3
// step, and the halves are stored one after the other. Blocks with a unit of
// three bytes go eight at a time by that step (encode_short_forms_kernel.h).
// Row encode_filling/utf8/russian at avx2 of the kernel benchmark, medians of
// one run side by side: 1Mi 0.623 ms with the SSSE3 steps alone, 0.496 with
// these; 64Mi 51.1 ms and 42.5.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include "platform/posix/code_pages/utf8/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/utf8/encode_short_forms_kernel.h"

namespace code_pages {

namespace {

// A wide step stores sixteen bytes at the start of its result and sixteen
// more where its first half's bytes end, so at most 32 bytes from where it
// starts; its second half keeps at least eight of its sixteen, so eight more
// units after the step (eight bytes at least) cover what it stores past its
// result, as ENCODE_LOOKAHEAD does for the step of eight.
constexpr std::size_t WIDE_LOOKAHEAD = 16 + 8;
constexpr std::size_t WIDE_ROOM = 32;

__m256i both_tables(const packing_table& packing, unsigned first, unsigned second) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(packing.shuffle[first]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(packing.shuffle[second])), 1);
}

// Sixteen units per step from progress while all are below U+0800 and the
// step's lookahead and room are there; returns where the steps stopped. The
// constants are set once before the loop, so that each step is its loads,
// its arithmetic and its two stores.
run_progress encode_sixteens(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity,
                             run_progress progress) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i max_two = _mm256_set1_epi16(0x7FF);
    const __m256i max_ascii = _mm256_set1_epi16(0x7F);
    const __m256i lead_bits = _mm256_set1_epi16(0xC0);
    const __m256i six_bits = _mm256_set1_epi16(0x3F);
    const __m256i continuation = _mm256_set1_epi16(0x80);
    std::size_t read = progress.read;
    std::size_t written = progress.written;
    while (n - read >= WIDE_LOOKAHEAD && capacity - written >= WIDE_ROOM) {
        const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read));
        const __m256i below_800 = _mm256_cmpeq_epi16(_mm256_subs_epu16(units, max_two), zero);
        if (_mm256_movemask_epi8(below_800) != -1) {
            break;
        }
        const __m256i is_ascii = _mm256_cmpeq_epi16(_mm256_subs_epu16(units, max_ascii), zero);
        // One bit per unit: bits 0..7 for the first half's units, 16..23 for
        // the second's (packing works within each half).
        const unsigned ascii =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_packs_epi16(is_ascii, zero)));
        const unsigned first = ascii & 0xFF;
        const unsigned second = ascii >> 16 & 0xFF;
        const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(units, 6), lead_bits);
        const __m256i trail = _mm256_or_si256(_mm256_and_si256(units, six_bits), continuation);
        const __m256i forms =
            _mm256_or_si256(_mm256_blendv_epi8(lead, units, is_ascii), _mm256_slli_epi16(trail, 8));
        const __m256i packed = _mm256_shuffle_epi8(forms, both_tables(BYTE_PACKING, first, second));
        const unsigned kept_first = BYTE_PACKING.kept[first];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written + kept_first),
                         _mm256_extracti128_si256(packed, 1));
        written += kept_first + BYTE_PACKING.kept[second];
        read += 16;
    }
    return {read, written};
}

}  // namespace

run_progress encode_short_forms_avx2(const char16_t* in, std::size_t n, unsigned char* out,
                                     std::size_t capacity) {
    run_progress progress{0, 0};
    for (;;) {
        progress = encode_sixteens(in, n, out, capacity, progress);
        if (!encode_eight(in, n, out, capacity, progress)) {
            return progress;
        }
    }
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
