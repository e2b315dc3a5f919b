// Checking well-formed UTF-8 and counting its units, 64 bytes per group,
// compiled for AVX2. A group of ASCII after a finished sequence is counted
// as it stands. Any other group is checked by the kinds of its bytes, a bit
// per byte (byte_kinds_avx2.h): every byte above ASCII is a continuation or
// a lead, and the continuations are exactly the bytes that the leads ask for,
// the first one to three of the group where the group before left a
// sequence open. Leads E0, ED, F0 and F4 also need the range of their second
// byte checked, which is done only for groups that hold leads of three or
// four bytes. The checks of every pair of bytes that the level below uses
// (validate_count_kernel.h) cost about twice as much per group.
#include "platform/posix/code_pages/simd.h"

#if defined(CPCONV_SIMD)

#include <cstdint>

#include "platform/posix/code_pages/read_ahead.h"
#include "platform/posix/code_pages/utf8/block_kernels.h"

#include "platform/posix/code_pages/target_begin_avx2.h"

#include "platform/posix/code_pages/utf8/byte_kinds_avx2.h"
#include "platform/posix/code_pages/vector_types.h"
#include "platform/posix/code_pages/utf8/well_formed_checks.h"

namespace code_pages {

namespace {

// Nonzero where the byte before a byte (from before, for the first) is a
// lead whose second byte must lie in a narrower range than a continuation's
// and this byte does not: E0 and F0 ask for A0 and 90 or above (else the form
// is overlong), ED for below A0 (else a surrogate), F4 for below 90 (else
// past U+10FFFF).
__m256i wrong_second_bytes(__m256i bytes, __m256i before) {
    const __m256i lead = _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(before, bytes, 0x21), 15);
    // As signed bytes, a continuation from A0 is above -97, from 90 above -113.
    const __m256i from_a0 = _mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(-97));
    const __m256i from_90 = _mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(-113));
    const auto is = [&lead](unsigned char value) {
        return _mm256_cmpeq_epi8(lead, _mm256_set1_epi8(static_cast<char>(value)));
    };
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_andnot_si256(from_a0, is(0xE0)), _mm256_and_si256(from_a0, is(0xED))),
        _mm256_or_si256(_mm256_andnot_si256(from_90, is(0xF0)), _mm256_and_si256(from_90, is(0xF4))));
}

// Minus one unit for each byte that is not a continuation, and one more for
// each lead of four bytes, in the byte lanes of counts.
__m256i count_units(__m256i counts, __m256i bytes) {
    const __m256i starts = _mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0xBF)));
    const __m256i four =
        _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, _mm256_set1_epi8(static_cast<char>(0xF0))), bytes);
    return _mm256_add_epi8(_mm256_add_epi8(counts, starts), four);
}

std::uint64_t joined(std::uint32_t low, std::uint32_t high) {
    return low | (std::uint64_t{high} << 32);
}

}  // namespace

run_progress validate_count_avx2(const unsigned char* in, std::size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i previous = zero;  // the last 32 bytes of the group before
    // The continuations that the group before asks of this one's first three
    // bytes, a bit each, and whether its last byte leads three or four bytes.
    std::uint64_t open = 0;
    bool long_lead_last = false;
    std::uint64_t ascii = 0;  // the units of groups of ASCII alone
    __m256i units = zero;     // 64-bit sums
    std::size_t read = 0;
    while (n - read >= GROUP) {
        read_next_piece(in + read);
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + read + 32));
        const std::uint64_t high_bits = joined(static_cast<std::uint32_t>(_mm256_movemask_epi8(low)),
                                               static_cast<std::uint32_t>(_mm256_movemask_epi8(high)));
        if ((high_bits | open) == 0) {
            ascii += GROUP;
            read += GROUP;
            previous = high;
            continue;
        }
        const std::uint64_t continuations = joined(continuation_bytes(low), continuation_bytes(high));
        const std::uint64_t two_leads = joined(two_byte_leads(low), two_byte_leads(high));
        const std::uint64_t three_leads = joined(three_byte_leads(low), three_byte_leads(high));
        const std::uint64_t four_leads = joined(four_byte_leads(low), four_byte_leads(high));
        const std::uint64_t leads = two_leads | three_leads | four_leads;
        const std::uint64_t long_leads = three_leads | four_leads;
        const std::uint64_t asked = (leads << 1) | (long_leads << 2) | (four_leads << 3) | open;
        if ((leads | continuations) != high_bits || continuations != asked) {
            break;
        }
        if (long_leads != 0 || long_lead_last) {
            const __m256i wrong =
                _mm256_or_si256(wrong_second_bytes(low, previous), wrong_second_bytes(high, low));
            if (!_mm256_testz_si256(wrong, wrong)) {
                break;
            }
        }
        // Per byte lane, at most two per group.
        const __m256i counts = count_units(count_units(zero, low), high);
        units = _mm256_add_epi64(units, _mm256_sad_epu8(_mm256_sub_epi8(zero, counts), zero));
        open = (leads >> 63) | (long_leads >> 62) | (four_leads >> 61);
        long_lead_last = (long_leads >> 63) != 0;
        previous = high;
        read += GROUP;
    }
    std::uint64_t written = ascii + vec256::total64(units);
    // A sequence that the prefix leaves unfinished was counted from its lead:
    // it is given back, and the caller starts at the lead.
    const std::size_t end = sequence_start(in, read);
    if (end != read) {
        written -= units_of_lead(in, end);
    }
    return {end, static_cast<std::size_t>(written)};
}

}  // namespace code_pages

#include "platform/posix/code_pages/target_end.h"

#endif
