// Conversion loops of the single-byte pages: one table lookup per unit.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/level_operations.h"
#include "codec/codec.h"
#include "codec/x86/simd.h"
#include "codec/scalar/single_byte_blocks.h"
#include "codec/pages/compositions.h"

namespace code_pages {

namespace {

// The encoding of every UTF-16 unit in one flat table, built from the page's
// two-level table on first use, a block of 256 units at a time (unit by
// unit, 0.7 million instructions of a 1 MiB run). One load per unit instead
// of two dependent ones.
struct flat_encoding {
    unsigned char bytes[65536];
};

flat_encoding flat_encoding_for(const single_byte_page& page) {
    flat_encoding flat;
    for (std::size_t high = 0; high < 256; ++high) {
        std::memcpy(flat.bytes + 256 * high, page.encode_blocks[page.encode_index[high]], 256);
    }
    return flat;
}

// Each page's table is filled when a run first writes that page, so a run
// pays only for the page it writes and nothing runs before main.
const unsigned char* flat_encoding_of(const single_byte_page& page) {
    return derived_tables_of<flat_encoding, flat_encoding_for>(page).bytes;
}

// Runs shorter than this go unit by unit or through SSE2 alone.
constexpr std::size_t BLOCKS_FROM_UNITS = 256;

// The first unit at or after from that may be a mark of one of the page's
// compositions, or n.
std::size_t next_possible_mark(const kernel_table& level, const single_byte_page& page, const char16_t* in,
                               std::size_t from, std::size_t n) {
    // Blocks tested without an early exit, which the compiler can turn into
    // vector code; marks are rare, so most blocks are passed whole.
    constexpr std::size_t BLOCK = 32;
    const char16_t first = page.first_mark;
    const char16_t span = static_cast<char16_t>(page.last_mark - page.first_mark);
    if (n - from >= BLOCKS_FROM_UNITS && level.skip_markless_blocks != nullptr) {
        from = level.skip_markless_blocks(first, span, in, from, n);
    }
#if defined(CPCONV_SIMD)
    if (level.sse2) {
        // The same blocks with SSE2 by hand, as the compiler widened each
        // unit to 32 bits.
        const __m128i first_lanes = _mm_set1_epi16(static_cast<short>(first));
        const __m128i span_lanes = _mm_set1_epi16(static_cast<short>(span));
        const __m128i zero = _mm_setzero_si128();
        while (n - from >= BLOCK) {
            __m128i hits[BLOCK / 8];
            for (std::size_t k = 0; k < BLOCK / 8; ++k) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + from + 8 * k));
                // unit - first <= span, unsigned, exactly where the saturating
                // difference is 0.
                const __m128i above = _mm_subs_epu16(_mm_sub_epi16(units, first_lanes), span_lanes);
                hits[k] = _mm_cmpeq_epi16(above, zero);
            }
            if (_mm_movemask_epi8(
                    _mm_or_si128(_mm_or_si128(hits[0], hits[1]), _mm_or_si128(hits[2], hits[3]))) != 0) {
                // The first hit, found from the lanes rather than unit by unit.
                for (std::size_t k = 0;; ++k) {
                    const unsigned lanes = static_cast<unsigned>(_mm_movemask_epi8(hits[k]));
                    if (lanes != 0) {
                        return from + 8 * k + static_cast<std::size_t>(__builtin_ctz(lanes)) / 2;
                    }
                }
            }
            from += BLOCK;
        }
    }
#endif
    // The same blocks unit by unit at the scalar level (after the SSE2
    // blocks fewer than a block remain).
    while (n - from >= BLOCK) {
        unsigned hits = 0;
        for (std::size_t k = 0; k < BLOCK; ++k) {
            hits |= static_cast<unsigned>(static_cast<char16_t>(in[from + k] - first) <= span);
        }
        if (hits != 0) {
            break;
        }
        from += BLOCK;
    }
    while (from < n && !may_be_mark(page, in[from])) {
        ++from;
    }
    return from;
}

// flat is the page's flat_encoding_of.
void encode_run([[maybe_unused]] const kernel_table& level, const single_byte_page& page,
                const unsigned char* flat, const char16_t* in, std::size_t n, unsigned char* out) {
    // Whole blocks with shuffles at the levels that have them (row
    // encode_filling/cp1251/russian/1Mi of bench/results/kernels.txt: 1.88
    // GB/s at sse2, 2.19 at ssse3, 3.56 at avx2); the loop below without
    // them, and the rest. Runs between marks that are too short to pay for
    // the blocks' set-up go to the loop: when that was chosen, the row
    // encode_filling/cp1251/mixed/1Mi fell from 547 to 215 MB/s with every
    // run given to the blocks (before the AVX2 blocks).
    std::size_t i = n >= BLOCKS_FROM_UNITS ? encode_blocks(page, flat, in, n, out) : 0;
#if defined(CPCONV_SIMD)
    if (level.sse2) {
        // Sixteen units below 0x80 pack into their sixteen bytes, since every page
        // writes ASCII as itself; others go through the table.
        for (; n - i >= 16; i += 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
            const __m128i above_ascii = _mm_subs_epu16(_mm_or_si128(low, high), _mm_set1_epi16(0x7F));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(above_ascii, _mm_setzero_si128())) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
                continue;
            }
            // Eight bytes gathered in a register and stored at once (x86 is
            // little-endian, so byte k goes to bits 8k): one store instead of
            // eight.
            for (unsigned half = 0; half < 16; half += 8) {
                std::uint64_t bytes = 0;
                for (unsigned k = 0; k < 8; ++k) {
                    bytes |= static_cast<std::uint64_t>(flat[in[i + half + k]]) << (8 * k);
                }
                std::memcpy(out + i + half, &bytes, sizeof bytes);
            }
        }
    }
#endif
    for (; i < n; ++i) {
        out[i] = flat[in[i]];
    }
}

// The text goes in runs: every unit up to the one before a possible mark is
// written by the table alone, since no mark follows it; only that last unit
// is looked up as a pair with the mark.
template <bool WRITE>
conversion_result encode_composing(const single_byte_page& page, const char16_t* in, std::size_t n,
                                   unsigned char* out, std::size_t capacity) {
    // Asked once per call, not once per run: runs between marks are short in
    // text that has marks.
    const kernel_table& level = kernels();
    const unsigned char* const flat = WRITE ? flat_encoding_of(page) : nullptr;
    if (!WRITE && level.composed_marks != nullptr) {
        // One pass over the text that stops only at its marks, rather than a
        // search started again after each one (bench/kernels/code_page_bench
        // --cpu-level=avx2, medians of five rounds side by side with the
        // build before, with the lookup of compositions.cpp in both:
        // encode_sizing/cp1251/mixed/1Mi 1.15 -> 0.44 ms, /64Mi 79.0 ->
        // 39.2; /russian/1Mi 0.090 -> 0.075, /64Mi 19.7 -> 17.6; and
        // bench/memory/run_steps UTF8 CP_1251 on the 64 MiB mixed corpus, as
        // below, nine rounds: the encoding sizing pass 10.6 -> 9.7 ms).
        return {conversion_status::ok, n - level.composed_marks(page, in, n)};
    }
    std::uint64_t written = 0;
    std::size_t i = 0;
    if (WRITE && n >= BLOCKS_FROM_UNITS && capacity >= BLOCKS_FROM_UNITS) {
        // The blocks compose the pairs themselves, so the text goes through
        // them once, from the first block to the last, whatever marks it
        // holds; the units after the last block go on below. Before, the
        // blocks stopped at the first mark and the rest of each 16Ki units
        // went through the search for marks and then the runs between them.
        // bench/memory/run_steps UTF8 CP_1251 on the 64 MiB mixed corpus of
        // bench/peers/corpora.py, each run right after
        // bench/memory/fresh_blocks --huge 2048, medians of nine rounds
        // alternating with the build before: the encoding filling pass 23.9
        // -> 20.3 ms (Russian corpus 12.6 -> 12.0). bench/kernels/
        // code_page_bench --cpu-level=avx2, medians of five rounds side by
        // side: encode_filling/cp1251/mixed/1Mi 2.20 -> 1.95 ms, /64Mi 135
        // -> 125; /russian/1Mi 0.254 -> 0.237, /64Mi 20.0 -> 19.0. (With a
        // mark every few words, as in the benchmark's mixed text, about
        // every other block goes unit by unit; the first figures of the
        // change measured 2.00 -> 2.13 ms on /mixed/1Mi, within the noise.)
        const composed_blocks blocks = encode_blocks_composing(page, flat, in, n, out, capacity);
        i = blocks.read;
        written = blocks.written;
    }
    while (i < n) {
        // While filling, the search for the next mark stops at limit. With no
        // mark before it, the run stops one unit short of it, as the unit at
        // limit may be a mark of that unit: the next search starts at limit.
        // (64Mi units of Russian text into 866 with their length given, not
        // in pieces: 53 ms with the whole text searched first, 49 with this,
        // medians of seven calls, three rounds side by side.)
        const std::size_t limit = !WRITE || n - i - 1 <= ENCODE_CHUNK_UNITS ? n : i + 1 + ENCODE_CHUNK_UNITS;
        const std::size_t mark = next_possible_mark(level, page, in, i + 1, limit);
        const bool pair = mark < limit;
        const std::size_t run_end = pair ? mark - 1 : limit == n ? n : limit - 1;
        const std::size_t run = run_end - i;
        if (WRITE) {
            if (capacity - written < run) {
                encode_run(level, page, flat, in + i, capacity - written, out + written);
                return {conversion_status::insufficient_buffer, capacity};
            }
            encode_run(level, page, flat, in + i, run, out + written);
        }
        written += run;
        i = run_end;
        if (!pair) {
            continue;
        }
        // Only the first mark after a base composes with it: after a pair the
        // scan goes on at the unit after the mark, which is then taken on its own.
        unsigned char byte;
        if (find_composition(page, in[i], in[i + 1], &byte)) {
            i += 2;
        } else {
            byte = encode_unit(page, in[i]);
            i += 1;
        }
        if (WRITE) {
            if (written == capacity) {
                return {conversion_status::insufficient_buffer, written};
            }
            out[written] = byte;
        }
        ++written;
    }
    return {conversion_status::ok, written};
}

}  // namespace

conversion_result decode_single_byte(const single_byte_page& page, const unsigned char* in, std::size_t n,
                                     char16_t* out, std::size_t capacity, bool stream) {
    if (out == nullptr) {
        return {conversion_status::ok, n};
    }
    const std::size_t fits = std::min(n, capacity);
    const char16_t* table = page.decode;
    // Whole blocks with shuffles at the levels that have them (rows
    // decode_filling/PAGE/russian/1Mi of bench/results/kernels.txt, GB/s at
    // sse2, ssse3 and avx2: 1251 2.66, 3.87, 6.16; 866 2.66, 4.61, 6.12;
    // KOI8-R 2.64, 2.77, 6.07). The rest, or all of it without them, goes
    // through the table:
    std::size_t i = decode_blocks(page, in, fits, out, stream);
    // Eight lookups into a local array and one copy out, so that the compiler
    // need not reload after each store.
    for (; fits - i >= 8; i += 8) {
        char16_t units[8];
        for (unsigned k = 0; k < 8; ++k) {
            units[k] = table[in[i + k]];
        }
        std::memcpy(out + i, units, sizeof units);
    }
    for (; i < fits; ++i) {
        out[i] = table[in[i]];
    }
    return {fits == n ? conversion_status::ok : conversion_status::insufficient_buffer, fits};
}

bool size_terminated_composing(const single_byte_page& page, const char16_t* text,
                               conversion_result* result) {
    const kernel_table& level = kernels();
    if (level.composed_marks_to_zero == nullptr ||
        reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) != 0) {
        return false;
    }
    std::size_t length = 0;
    const std::size_t pairs = level.composed_marks_to_zero(page, text, &length);
    *result = {conversion_status::ok, std::uint64_t{length} + 1 - pairs};
    return true;
}

conversion_result encode_single_byte(const single_byte_page& page, const char16_t* in, std::size_t n,
                                     unsigned char* out, std::size_t capacity, bool composite_check) {
    if (composite_check) {
        return out == nullptr ? encode_composing<false>(page, in, n, out, capacity)
                              : encode_composing<true>(page, in, n, out, capacity);
    }
    if (out == nullptr) {
        return {conversion_status::ok, n};
    }
    const std::size_t fits = std::min(n, capacity);
    encode_run(kernels(), page, flat_encoding_of(page), in, fits, out);
    return {fits == n ? conversion_status::ok : conversion_status::insufficient_buffer, fits};
}

}  // namespace code_pages
