// Runs of one- and two-byte forms: the counting blocks here (SSE2, the
// baseline), and the filling blocks of the level in use (kernel_table.h):
// sixteen bytes (decoding) or eight units (encoding) per step with SSSE3's
// byte shuffle; with AVX2, decoding goes 32 bytes per step through every
// form up to three bytes (decode_any_forms_avx2.cpp). The sizing of
// decoding checks and counts well-formed text first (validate_count_*).
// Below those levels the functions report no progress and the callers'
// loops do all the work.
#include "codec/scalar/utf8_runs.h"

#include "codec/level_operations.h"
#include "codec/x86/simd.h"

#if defined(CPCONV_SIMD)
#include "codec/generic/utf8_lane_packing.h"
#include "codec/generic/decode_utf8_short_forms.h"
#endif

namespace code_pages {

namespace {

#if defined(CPCONV_SIMD)

run_progress count_decoded(const unsigned char* in, std::size_t n) {
    run_progress progress{0, 0};
    unsigned carry = 0;
    while (n - progress.read >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read));
        if (_mm_movemask_epi8(bytes) == 0 && carry == 0) {
            progress.written += 16;
            progress.read += 16;
            continue;
        }
        const short_bytes kind = classify_bytes(bytes, carry);
        if (!kind.ok) {
            break;
        }
        progress.written += LANE_PACKING.kept[kind.dropped & 0xFF] + LANE_PACKING.kept[kind.dropped >> 8];
        progress.read += 16;
        carry = kind.carry;
    }
    return back_up_carry(progress, carry);
}

run_progress count_encoded(const char16_t* in, std::size_t n) {
    const __m128i zero = _mm_setzero_si128();
    run_progress progress{0, 0};
    while (n - progress.read >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read));
        const __m128i is_ascii = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7F)), zero);
        const __m128i below_800 = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7FF)), zero);
        if (_mm_movemask_epi8(below_800) != 0xFFFF) {
            break;
        }
        const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(is_ascii, zero)));
        progress.written += 16u - (8u - LANE_PACKING.kept[ascii]);
        progress.read += 8;
    }
    return progress;
}

#else

run_progress count_decoded(const unsigned char*, std::size_t) {
    return {0, 0};
}

run_progress count_encoded(const char16_t*, std::size_t) {
    return {0, 0};
}

#endif

}  // namespace

run_progress decode_short_run(const unsigned char* in, std::size_t n, char16_t* out, std::size_t capacity) {
    const kernel_table& level = kernels();
    if (out == nullptr) {
        if (!level.sse2) {
            return {0, 0};
        }
        // Any well-formed text in whole groups first, then the blocks of
        // short sequences up to the ill-formed byte that stopped them (G
        // units/s in bench/results/kernels.txt at sse2, with the blocks of
        // short sequences alone, and at ssse3: row
        // decode_sizing/utf8/russian/1Mi 1.69, 2.12; row
        // decode_sizing/utf8/mixed/1Mi, with its three- and four-byte forms,
        // 0.23, 2.17).
        const run_progress well_formed =
            level.validate_count == nullptr ? run_progress{0, 0} : level.validate_count(in, n);
        const run_progress rest = count_decoded(in + well_formed.read, n - well_formed.read);
        return {well_formed.read + rest.read, well_formed.written + rest.written};
    }
    if (level.decode_short_forms == nullptr) {
        return {0, 0};
    }
    // The blocks of every form up to three bytes (with AVX2), then the
    // blocks of short forms for what is left shorter than the former's step.
    const run_progress any_forms =
        level.decode_any_forms == nullptr ? run_progress{0, 0} : level.decode_any_forms(in, n, out, capacity);
    const run_progress short_forms = level.decode_short_forms(
        in + any_forms.read, n - any_forms.read, out + any_forms.written, capacity - any_forms.written);
    return {any_forms.read + short_forms.read, any_forms.written + short_forms.written};
}

run_progress encode_short_run(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity) {
    const kernel_table& level = kernels();
    if (out == nullptr) {
        return level.sse2 ? count_encoded(in, n) : run_progress{0, 0};
    }
    return level.encode_short_forms == nullptr ? run_progress{0, 0}
                                               : level.encode_short_forms(in, n, out, capacity);
}

}  // namespace code_pages
