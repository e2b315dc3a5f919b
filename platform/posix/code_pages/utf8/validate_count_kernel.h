// Checking well-formed UTF-8 and counting its units (block_kernels.h), 64
// bytes per group in steps of V::BYTES, written once for any vector type of
// vector_types.h and compiled by the file of each level.
#ifndef CPCONV_PLATFORM_POSIX_CODE_PAGES_UTF8_VALIDATE_COUNT_KERNEL_H
#define CPCONV_PLATFORM_POSIX_CODE_PAGES_UTF8_VALIDATE_COUNT_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "platform/posix/code_pages/read_ahead.h"
#include "platform/posix/code_pages/utf8/short_runs.h"
#include "platform/posix/code_pages/utf8/well_formed_checks.h"

namespace code_pages {
namespace {

template <typename V>
run_progress validate_count_of(const unsigned char* in, std::size_t n) {
    using reg = typename V::reg;
    constexpr std::size_t STEPS = GROUP / V::BYTES;
    const pair_checks<V> checks = load_checks<V>();
    const reg zero = V::zero();
    reg previous = zero;      // the step before, ASCII before the first
    reg units = zero;         // 64-bit sums
    std::uint64_t ascii = 0;  // the units of groups of ASCII alone
    std::size_t read = 0;
    while (n - read >= GROUP) {
        read_next_piece(in + read);
        reg steps[STEPS];
        reg any = zero;
        for (std::size_t k = 0; k < STEPS; ++k) {
            steps[k] = V::loadu(in + read + k * V::BYTES);
            any = V::or_(any, steps[k]);
        }
        // A group of ASCII after a finished sequence is well-formed as it
        // stands.
        if (V::movemask8(any) == 0 && none16(unfinished(V::last16(previous)))) {
            previous = steps[STEPS - 1];
            ascii += GROUP;
            read += GROUP;
            continue;
        }
        reg errors = zero;
        reg counts = zero;  // per byte lane, at most 2 per step
        reg last = previous;
        for (const reg& bytes : steps) {
            errors = V::or_(errors, ill_formed(checks, bytes, last));
            // One unit for each byte that is not a continuation, one more
            // for each lead of four bytes.
            const reg starts = V::cmpgt8(bytes, V::set8(static_cast<char>(0xBF)));
            const reg four = V::cmpeq8(V::max_u8(bytes, V::set8(static_cast<char>(0xF0))), bytes);
            counts = V::sub8(V::sub8(counts, starts), four);
            last = bytes;
        }
        if (!V::none(errors)) {
            break;
        }
        units = V::add_byte_sums(units, counts);
        previous = last;
        read += GROUP;
    }
    std::uint64_t written = ascii + V::total64(units);
    const std::size_t end = sequence_start(in, read);
    if (end != read) {
        written -= units_of_lead(in, end);
    }
    return {end, static_cast<std::size_t>(written)};
}

}  // namespace
}  // namespace code_pages

#endif
