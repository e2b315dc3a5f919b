// Checking well-formed UTF-8 and counting its units (block_kernels.h), 64
// bytes per group in steps of V::BYTES, written once for any vector type of
// vector_types.h and compiled by the file of each level.
//
// Two loops take turns. Groups of ASCII and two-byte forms alone, most of
// Cyrillic text, are checked with a few compares per step (short_form_groups);
// a group that is more than that, and a few groups after it, are checked pair
// by pair (pair_checked_groups), which every well-formed text passes. Each loop
// is a function of its own, so that each keeps its own constants in registers:
// in one loop, the pair checks spilled theirs and mixed text lost 46 %.
//
// Sizing the Russian corpus of bench/peers/corpora.py (no character of three
// bytes) at avx2, in the cache, 1 MiB, the fastest of 201 calls in each of
// five rounds alternating with the build before: 0.146 -> 0.091 ms; the
// sizing pass of a 64 MiB UTF8 CP_1251 run (bench/memory/run_steps right after
// bench/memory/fresh_blocks --huge 2048, seven rounds) 10.3 -> 5.8 ms, where
// design_floor's read takes 5.5 to 6.2. Text with a dash every forty words
// goes pair by pair most of the time and pays for the changes of loop: row
// decode_sizing/utf8/russian/1Mi 0.233 -> 0.246 ms, mixed/1Mi 0.222 -> 0.228.
#ifndef CPCONV_PLATFORM_POSIX_CODE_PAGES_UTF8_VALIDATE_COUNT_KERNEL_H
#define CPCONV_PLATFORM_POSIX_CODE_PAGES_UTF8_VALIDATE_COUNT_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "platform/posix/code_pages/read_ahead.h"
#include "platform/posix/code_pages/utf8/short_runs.h"
#include "platform/posix/code_pages/utf8/well_formed_checks.h"

namespace code_pages {
namespace {

// How many groups are checked pair by pair after one that is more than
// short forms: a few, and twice as many each time the short forms then fail
// again within two groups, so that text with a character of three bytes
// every few groups goes on pair by pair and tries the short forms seldom.
constexpr unsigned PAIR_CHECKED_GROUPS = 4;
constexpr unsigned MOST_PAIR_CHECKED_GROUPS = 256;
// A run of short forms shorter than this many groups counts as a failure.
constexpr std::size_t SHORT_FORM_RUN = 6;

// Where a loop of groups got to: the bytes read, their units, and whether
// it stopped at a group that is not well-formed.
struct groups_taken {
    std::size_t read;
    std::uint64_t units;
    bool ill_formed;
};

// The step before in[read], or ASCII before the first.
template <typename V>
typename V::reg step_before(const unsigned char* in, std::size_t read) {
    return read == 0 ? V::zero() : V::loadu(in + read - V::BYTES);
}

// Loads the group at `at` into steps, and says whether it is ASCII after a
// finished sequence (previous is the step before it), well-formed as it
// stands.
template <typename V>
bool load_group(const unsigned char* at, typename V::reg previous,
                typename V::reg (&steps)[GROUP / V::BYTES]) {
    typename V::reg any = V::zero();
    for (std::size_t k = 0; k < GROUP / V::BYTES; ++k) {
        steps[k] = V::loadu(at + k * V::BYTES);
        any = V::or_(any, steps[k]);
    }
    return V::movemask8(any) == 0 && none16(unfinished(V::last16(previous)));
}

// Nonzero in the lanes of bytes that are not well-formed as ASCII and
// two-byte forms alone: a continuation where the byte before is no lead of
// two bytes (C2..DF), a byte after such a lead that is no continuation, and
// the bytes C0, C1 and E0..FF.
template <typename V>
typename V::reg short_form_errors(typename V::reg bytes, typename V::reg before,
                                  typename V::reg continuations) {
    using reg = typename V::reg;
    const reg before_1 = V::template bytes_before<1>(bytes, before);
    // C2..DF moved to -128..-99.
    const reg lead_before = V::cmpgt8(V::set8(static_cast<char>(-98)),
                                      V::sub8(before_1, V::set8(static_cast<char>(0xC2 - 0x80))));
    const reg misplaced = V::xor_(continuations, lead_before);
    const reg long_lead = V::subs_u8(bytes, V::set8(static_cast<char>(0xDF)));
    const reg overlong =
        V::cmpeq8(V::and_(bytes, V::set8(static_cast<char>(0xFE))), V::set8(static_cast<char>(0xC0)));
    return V::or_(V::or_(misplaced, long_lead), overlong);
}

// Groups from in[read] while each is ASCII and two-byte forms alone. Their
// units are their bytes less their continuations.
template <typename V>
__attribute__((noinline)) groups_taken short_form_groups(const unsigned char* in, std::size_t read,
                                                         std::size_t n) {
    using reg = typename V::reg;
    constexpr std::size_t STEPS = GROUP / V::BYTES;
    const reg zero = V::zero();
    reg previous = step_before<V>(in, read);
    reg continuations = zero;  // 64-bit sums
    const std::size_t start = read;
    while (n - read >= GROUP) {
        read_next_piece(in + read);
        reg steps[STEPS];
        if (load_group<V>(in + read, previous, steps)) {
            previous = steps[STEPS - 1];
            read += GROUP;
            continue;
        }
        reg errors = zero;
        reg counts = zero;  // per byte lane, at most one per step
        reg last = previous;
        for (const reg& bytes : steps) {
            // 80..BF are the signed bytes below -64.
            const reg continuation = V::cmpgt8(V::set8(static_cast<char>(-64)), bytes);
            errors = V::or_(errors, short_form_errors<V>(bytes, last, continuation));
            counts = V::sub8(counts, continuation);
            last = bytes;
        }
        if (!V::none(errors)) {
            break;
        }
        continuations = V::add_byte_sums(continuations, counts);
        previous = last;
        read += GROUP;
    }
    return {read, read - start - V::total64(continuations), false};
}

// At most `groups` groups from in[read], each checked pair by pair; stops at
// the first that is not well-formed.
template <typename V>
__attribute__((noinline)) groups_taken pair_checked_groups(const unsigned char* in, std::size_t read,
                                                           std::size_t n, unsigned groups) {
    using reg = typename V::reg;
    constexpr std::size_t STEPS = GROUP / V::BYTES;
    const pair_checks<V> checks = load_checks<V>();
    const reg zero = V::zero();
    reg previous = step_before<V>(in, read);
    reg units = zero;         // 64-bit sums
    std::uint64_t ascii = 0;  // the units of groups of ASCII alone
    for (; groups > 0 && n - read >= GROUP; --groups) {
        read_next_piece(in + read);
        reg steps[STEPS];
        if (load_group<V>(in + read, previous, steps)) {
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
            return {read, ascii + V::total64(units), true};
        }
        units = V::add_byte_sums(units, counts);
        previous = last;
        read += GROUP;
    }
    return {read, ascii + V::total64(units), false};
}

template <typename V>
run_progress validate_count_of(const unsigned char* in, std::size_t n) {
    std::size_t read = 0;
    std::uint64_t written = 0;
    unsigned pair_checked = PAIR_CHECKED_GROUPS;
    while (n - read >= GROUP) {
        const groups_taken short_forms = short_form_groups<V>(in, read, n);
        if (short_forms.read - read < SHORT_FORM_RUN * GROUP) {
            pair_checked = pair_checked < MOST_PAIR_CHECKED_GROUPS ? 2 * pair_checked : pair_checked;
        } else {
            pair_checked = PAIR_CHECKED_GROUPS;
        }
        read = short_forms.read;
        written += short_forms.units;
        if (n - read < GROUP) {
            break;
        }
        const groups_taken pairs = pair_checked_groups<V>(in, read, n, pair_checked);
        read = pairs.read;
        written += pairs.units;
        if (pairs.ill_formed) {
            break;
        }
        // The checks of pairs find a byte ill-formed only with the bytes
        // after it, which the checks of short forms do not look back at: a
        // sequence that the last group leaves open (or a byte such as FE,
        // which opens none) goes back to them, from its first byte.
        const std::size_t open_from = sequence_start(in, read);
        if (open_from != read) {
            written -= units_of_lead(in, open_from);
            read = open_from;
        }
    }
    const std::size_t end = sequence_start(in, read);
    if (end != read) {
        written -= units_of_lead(in, end);
    }
    return {end, static_cast<std::size_t>(written)};
}

}  // namespace
}  // namespace code_pages

#endif
