// The sizing pass of UTF-8 encoding as a vector sum, written once for any
// vector type of vector_types.h: a unit takes 3 bytes, less one below U+0800
// and one more below U+0080, which is exact for every unit but the two of a
// surrogate pair (4 bytes, not 6); a lone surrogate's U+FFFD takes 3 like any
// other. So a step of V::BYTES units with no surrogate is counted by
// comparisons alone. Counts up to the first step that holds a surrogate, or
// while V::BYTES units remain: read is the units taken, written the bytes
// they encode to.
#ifndef CPCONV_CODEC_GENERIC_COUNT_UTF8_BLOCKS_H
#define CPCONV_CODEC_GENERIC_COUNT_UTF8_BLOCKS_H

#include <cstddef>
#include <cstdint>

#include "codec/generic/read_ahead.h"
#include "codec/generic/utf8_lane_packing.h"
#include "codec/level_operations.h"
#include "codec/x86/vector_types.h"

namespace code_pages {
namespace {

template <typename V>
run_progress count_encoded_of(const char16_t* in, std::size_t n) {
    using reg = typename V::reg;
    constexpr std::size_t STEP = V::BYTES;       // units, in two registers
    constexpr std::size_t STEPS_PER_SUM = 8192;  // each takes at most 4 from a 16-bit lane
    const reg zero = V::zero();
    const reg surrogate_bits = V::set16(static_cast<short>(0xF800));
    const reg surrogate = V::set16(static_cast<short>(0xD800));
    const reg ascii_last = V::set16(0x7F);
    const reg two_byte_last = V::set16(0x7FF);
    run_progress done{0, 0};
    bool surrogates = false;
    while (!surrogates && n - done.read >= STEP) {
        reg less = zero;  // minus the bytes below 3 per unit
        std::size_t steps = 0;
        for (; steps < STEPS_PER_SUM && n - done.read >= STEP; ++steps, done.read += STEP) {
            const reg low = V::loadu(in + done.read);
            const reg high = V::loadu(in + done.read + STEP / 2);
            read_next_piece(in + done.read);
            const reg any_surrogate = V::or_(V::cmpeq16(V::and_(low, surrogate_bits), surrogate),
                                             V::cmpeq16(V::and_(high, surrogate_bits), surrogate));
            if (!V::none(any_surrogate)) {
                surrogates = true;
                break;
            }
            // -1 in each lane at or below the limit: unit <= limit exactly
            // where the saturating difference is 0.
            const reg low_less = V::add16(V::cmpeq16(V::subs_u16(low, ascii_last), zero),
                                          V::cmpeq16(V::subs_u16(low, two_byte_last), zero));
            const reg high_less = V::add16(V::cmpeq16(V::subs_u16(high, ascii_last), zero),
                                           V::cmpeq16(V::subs_u16(high, two_byte_last), zero));
            less = V::add16(less, V::add16(low_less, high_less));
        }
        done.written += 3 * STEP * steps;
        done.written -= static_cast<std::size_t>(-V::sum16(less));
    }
    return done;
}

// Runs of units below U+0800 eight at a time: the bytes they take, up to the
// first eight with any other unit.
inline run_progress count_encoded_short_forms_sse2(const char16_t* in, std::size_t n) {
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

// The whole sizing pass: blocks without a surrogate by the vector sums
// above, Wide's steps first and then sixteen units at a time, and a block
// with a surrogate by count_units(units, n), the scalar count.
template <typename Wide, typename Count>
std::uint64_t count_utf8_bytes(const char16_t* in, std::size_t n, Count count_units) {
    constexpr std::size_t BLOCK = vec128::BYTES;
    std::uint64_t total = 0;
    std::size_t i = 0;
    while (n - i >= BLOCK) {
        // As far as the wide steps go, then sixteen units at a time up to the
        // block with the surrogate that stopped them.
        if (Wide::BYTES != vec128::BYTES) {
            const run_progress wide = count_encoded_of<Wide>(in + i, n - i);
            i += wide.read;
            total += wide.written;
        }
        const run_progress narrow = count_encoded_of<vec128>(in + i, n - i);
        i += narrow.read;
        total += narrow.written;
        if (n - i < BLOCK) {
            break;
        }
        // The block with a surrogate, one unit longer where it ends inside a
        // pair, so that the pair is counted whole.
        std::size_t span = BLOCK;
        if (n - i > BLOCK && in[i + BLOCK - 1] >= 0xD800 && in[i + BLOCK - 1] <= 0xDBFF &&
            in[i + BLOCK] >= 0xDC00 && in[i + BLOCK] <= 0xDFFF) {
            ++span;
        }
        total += count_units(in + i, span);
        i += span;
    }
    return total + count_units(in + i, n - i);
}

}  // namespace
}  // namespace code_pages

#endif
