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

#include "codec/generic/read_ahead.h"
#include "codec/scalar/utf8_runs.h"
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

}  // namespace
}  // namespace code_pages

#endif
