// Checking well-formed UTF-8 and counting its units (level_operations.h), 64
// bytes per group in steps of V::BYTES, written once for any vector type of
// vector_types.h and compiled by the file of each level.
//
// Three loops take turns. Groups of ASCII and two-byte forms alone, most of
// Cyrillic text, are checked with a few compares per step (short_form_groups);
// a group that is more than that, and a few groups after it, are checked as
// forms of up to three bytes with some compares more (three_byte_form_groups),
// which text with punctuation such as dashes and quotes passes; and a group
// that is more than that too, a lead of four bytes or an error, and a few
// after it are checked pair by pair (pair_checked_groups), which every
// well-formed text passes. Each loop is a function of its own, so that each
// keeps its own constants in registers: in one loop, the pair checks spill
// theirs. Text with a dash every forty words goes pair by pair most of the
// time and pays for the changes of loop.
//
// The changes of loop start over at every piece of a terminated text
// (terminated_text.h), so the sooner a loop takes many groups, the better;
// their rules were chosen by the instructions of the sizing calls
// (bench/NOTES.md).
#ifndef CPCONV_CODEC_GENERIC_VALIDATE_UTF8_H
#define CPCONV_CODEC_GENERIC_VALIDATE_UTF8_H

#include <cstddef>
#include <cstdint>

#include "codec/generic/read_ahead.h"
#include "codec/level_operations.h"
#include "codec/generic/utf8_well_formed_checks.h"

namespace code_pages {
namespace {

// How many groups a loop of longer checks takes after a group that the
// shorter checks fail: a few, four times as many each time the shorter
// checks then fail again within SHORT_FORM_RUN groups, and for the checks of
// pairs half as many after a longer run of three-byte forms, so that text
// with a character of three bytes every few groups stays with the checks of
// three-byte forms, and text with one of four bytes every few groups with
// the checks of pairs, and each tries the shorter checks seldom.
constexpr unsigned FEW_CHECKED_GROUPS = 4;
constexpr unsigned MOST_CHECKED_GROUPS = 256;
// A run of the shorter checks shorter than this many groups counts as a
// failure.
constexpr std::size_t SHORT_FORM_RUN = 6;

unsigned grown(unsigned checked_groups) {
    return checked_groups < MOST_CHECKED_GROUPS ? 4 * checked_groups : checked_groups;
}

unsigned shrunk(unsigned checked_groups) {
    return checked_groups > FEW_CHECKED_GROUPS ? checked_groups / 2 : checked_groups;
}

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

// Asks for the next piece and loads the group at in[*read] into steps; a
// group of ASCII after a finished sequence is taken at once, *read and
// *previous moving past it.
template <typename V>
bool ascii_group_taken(const unsigned char* in, std::size_t* read, typename V::reg* previous,
                       typename V::reg (&steps)[GROUP / V::BYTES]) {
    read_next_piece(in + *read);
    if (!load_group<V>(in + *read, *previous, steps)) {
        return false;
    }
    *previous = steps[GROUP / V::BYTES - 1];
    *read += GROUP;
    return true;
}

// Nonzero in the lanes of bytes that are not well-formed as ASCII and
// two-byte forms alone, given the step before: a continuation where the byte
// before is no lead of two bytes (C2..DF), a byte after such a lead that is
// no continuation, and the bytes C0, C1 and E0..FF.
template <typename V>
typename V::reg two_byte_form_errors(typename V::reg bytes, typename V::reg before,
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

// The constants of the checks of three-byte forms, made once per loop and
// kept in registers: left to itself the compiler makes each again in the
// loop with two more instructions.
template <typename V>
struct three_byte_constants {
    typename V::reg c0;        // C0: continuations are the signed bytes below it
    typename V::reg after_c2;  // C2 - 80 (a lead of two or three bytes before)
    typename V::reg after_e0;  // E0 - 80 (a lead of three bytes two before)
    typename V::reg after_f0;  // F0 - 80 (a lead of four bytes or above)
    typename V::reg fe;
    typename V::reg x9f;
    typename V::reg x0d;
    typename V::reg e0;
};

// The value, which the compiler then no longer knows as a constant that it
// could make again wherever it is used.
template <typename R>
R in_register(R value) {
    __asm__("" : "+x"(value));
    return value;
}

template <typename V>
three_byte_constants<V> load_three_byte_constants() {
    return {in_register(V::set8(static_cast<char>(0xC0))),
            in_register(V::set8(0xC2 - 0x80)),
            in_register(V::set8(0xE0 - 0x80)),
            in_register(V::set8(0xF0 - 0x80)),
            in_register(V::set8(static_cast<char>(0xFE))),
            in_register(V::set8(static_cast<char>(0x9F))),
            in_register(V::set8(0x0D)),
            in_register(V::set8(static_cast<char>(0xE0)))};
}

// Bit 7 set in some lane of every step that is not well-formed as forms of
// up to three bytes, given the step before it: a continuation where neither
// a lead of two or three bytes (C2..EF) is the byte before nor a lead of
// three (E0..EF) the byte two before, a byte that such a lead asks for that
// is no continuation, a second byte below A0 after E0 (overlong) or from A0
// after ED (a surrogate), and the bytes C0, C1 and F0..FF. Bit 7 may also be
// set where the error is another lane's of the same step (a lead of four
// bytes before its continuations, for one); the caller only asks whether a
// group has any. The other bits mean nothing. continuations is the mask of
// the bytes 80..BF.
template <typename V>
typename V::reg three_byte_form_errors(const three_byte_constants<V>& c, typename V::reg bytes,
                                       typename V::reg before, typename V::reg continuations) {
    using reg = typename V::reg;
    const reg before_1 = V::template bytes_before<1>(bytes, before);
    const reg before_2 = V::template bytes_before<2>(bytes, before);
    // Bit 7 where the byte before is C2..FF or the byte two before E0..FF;
    // the leads F0..FF are errors of their own below.
    const reg asked = V::or_(V::subs_u8(before_1, c.after_c2), V::subs_u8(before_2, c.after_e0));
    const reg misplaced = V::xor_(continuations, asked);
    const reg long_lead = V::subs_u8(bytes, c.after_f0);
    const reg overlong_2 = V::cmpeq8(V::and_(bytes, c.fe), c.c0);
    // The byte before, with its bits 0, 2 and 3 flipped where this byte is
    // from A0 (or no continuation at all, which misplaced finds): E0 before
    // 80..9F and ED before A0..BF give E0, and nothing else does.
    const reg from_a0 = V::cmpgt8(bytes, c.x9f);
    const reg second_out_of_range = V::cmpeq8(V::xor_(before_1, V::and_(from_a0, c.x0d)), c.e0);
    return V::or_(V::or_(misplaced, long_lead), V::or_(overlong_2, second_out_of_range));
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
        reg steps[STEPS];
        if (ascii_group_taken<V>(in, &read, &previous, steps)) {
            continue;
        }
        reg errors = zero;
        reg counts = zero;  // per byte lane, at most one per step
        reg last = previous;
        for (const reg& bytes : steps) {
            // 80..BF are the signed bytes below -64.
            const reg continuation = V::cmpgt8(V::set8(static_cast<char>(-64)), bytes);
            errors = V::or_(errors, two_byte_form_errors<V>(bytes, last, continuation));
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

// Counting the continuations of the groups taken by a loop: with AVX2 the
// ones of the masks of each group's steps by popcnt, which leaves the
// registers of the byte sums to the constants of the checks; at SSSE3, which
// has no popcnt (it would be a call), as byte sums in the vector lanes.
template <typename V>
struct continuation_tally {
#if defined(CPCONV_TARGET_AVX2)
    std::uint64_t total = 0;
    std::uint64_t marks = 0;  // of the group

    void start_group() {
        marks = 0;
    }
    void add_step(std::size_t k, typename V::reg continuation) {
        marks |= std::uint64_t{V::movemask8(continuation)} << (k * V::BYTES);
    }
    void end_group() {
        total += static_cast<std::uint64_t>(__builtin_popcountll(marks));
    }
    std::uint64_t count() const {
        return total;
    }
#else
    typename V::reg sums = V::zero();    // 64-bit sums
    typename V::reg counts = V::zero();  // of the group, per byte lane

    void start_group() {
        counts = V::zero();
    }
    void add_step(std::size_t, typename V::reg continuation) {
        counts = V::sub8(counts, continuation);
    }
    void end_group() {
        sums = V::add_byte_sums(sums, counts);
    }
    std::uint64_t count() const {
        return V::total64(sums);
    }
#endif
};

// At most `groups` groups from in[read] while each is forms of up to three
// bytes alone; units as above. ill_formed says that it stopped at a group
// that is more than that.
template <typename V>
__attribute__((noinline)) groups_taken three_byte_form_groups(const unsigned char* in, std::size_t read,
                                                              std::size_t n, unsigned groups) {
    using reg = typename V::reg;
    constexpr std::size_t STEPS = GROUP / V::BYTES;
    const three_byte_constants<V> c = load_three_byte_constants<V>();
    reg previous = step_before<V>(in, read);
    continuation_tally<V> continuations;
    const std::size_t start = read;
    for (; groups > 0 && n - read >= GROUP; --groups) {
        reg steps[STEPS];
        if (ascii_group_taken<V>(in, &read, &previous, steps)) {
            continue;
        }
        reg errors = V::zero();
        continuations.start_group();
        reg last = previous;
        for (std::size_t k = 0; k < STEPS; ++k) {
            const reg continuation = V::cmpgt8(c.c0, steps[k]);
            errors = V::or_(errors, three_byte_form_errors<V>(c, steps[k], last, continuation));
            continuations.add_step(k, continuation);
            last = steps[k];
        }
        if (V::movemask8(errors) != 0) {
            return {read, read - start - continuations.count(), true};
        }
        continuations.end_group();
        previous = last;
        read += GROUP;
    }
    return {read, read - start - continuations.count(), false};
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
        reg steps[STEPS];
        if (ascii_group_taken<V>(in, &read, &previous, steps)) {
            ascii += GROUP;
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

// Whether the group at `at` holds a byte from F0: a lead of four bytes, or
// an error.
template <typename V>
bool above_three_byte_leads(const unsigned char* at) {
    typename V::reg most = V::loadu(at);
    for (std::size_t k = 1; k < GROUP / V::BYTES; ++k) {
        most = V::max_u8(most, V::loadu(at + k * V::BYTES));
    }
    return !V::none(V::subs_u8(most, V::set8(static_cast<char>(0xEF))));
}

template <typename V>
run_progress validate_count_of(const unsigned char* in, std::size_t n) {
    std::size_t read = 0;
    std::uint64_t written = 0;
    unsigned three_byte_checked = FEW_CHECKED_GROUPS;
    unsigned pair_checked = FEW_CHECKED_GROUPS;
    while (n - read >= GROUP) {
        const groups_taken short_forms = short_form_groups<V>(in, read, n);
        bool soon = short_forms.read - read < SHORT_FORM_RUN * GROUP;
        three_byte_checked = soon ? grown(three_byte_checked) : FEW_CHECKED_GROUPS;
        read = short_forms.read;
        written += short_forms.units;
        if (n - read < GROUP) {
            break;
        }
        // A group with a byte from F0 goes to the checks of pairs at once.
        groups_taken three{read, 0, true};
        if (!above_three_byte_leads<V>(in + read)) {
            three = three_byte_form_groups<V>(in, read, n, three_byte_checked);
            soon = three.read - read < SHORT_FORM_RUN * GROUP;
        }
        read = three.read;
        written += three.units;
        if (three.ill_formed) {
            pair_checked = soon ? grown(pair_checked) : shrunk(pair_checked);
            const groups_taken pairs = pair_checked_groups<V>(in, read, n, pair_checked);
            read = pairs.read;
            written += pairs.units;
            if (pairs.ill_formed) {
                break;
            }
        }
        // The checks of pairs and of three-byte forms find a byte ill-formed
        // only with the bytes after it, which the checks of two-byte forms
        // do not look back at: a sequence that the last group leaves open
        // (or a byte such as FE, which opens none) goes back to them, from
        // its first byte.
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
