// Sixteen bytes (decoding) or eight units (encoding) per step, and 32 bytes
// per step in decoding where the processor has AVX2. Counting needs only
// SSE2 (the sizing of decoding checks and counts well-formed text first, in
// utf8_well_formed_blocks); filling moves the units to their places with
// SSSE3's byte shuffle, where the processor has it (asked at run time).
// Without them the functions report no progress and the callers' loops do
// all the work.
#include "platform/posix/code_pages/utf8/short_runs.h"

#include "platform/posix/code_pages/utf8/lane_packing.h"
#include "platform/posix/code_pages/utf8/well_formed_blocks.h"

#if defined(__SSE2__) && defined(__GNUC__)
#define CPCONV_UTF8_SHORT_RUNS_SIMD 1
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace code_pages {

#if defined(CPCONV_UTF8_SHORT_RUNS_SIMD)

namespace {

// For each 8-bit mask of ASCII lanes, a byte shuffle that keeps the low byte
// of every 16-bit lane and the high byte of the lanes whose bit is clear.
constexpr packing_table make_byte_packing() {
    packing_table packing{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned kept = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            packing.shuffle[mask][kept++] = static_cast<unsigned char>(2 * lane);
            if ((mask >> lane & 1) == 0) {
                packing.shuffle[mask][kept++] = static_cast<unsigned char>(2 * lane + 1);
            }
        }
        for (unsigned byte = kept; byte < 16; ++byte) {
            packing.shuffle[mask][byte] = 0x80;
        }
        packing.kept[mask] = static_cast<unsigned char>(kept);
    }
    return packing;
}

// For each pattern of lengths of four units (bit k: unit k is ASCII, bit
// 4 + k: unit k is below U+0800), a byte shuffle that packs the one, two or
// three bytes of each unit's 32-bit lane, and how many bytes it keeps.
constexpr packing_table make_triple_packing() {
    packing_table packing{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned kept = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            const unsigned length = (mask >> lane & 1) != 0 ? 1 : (mask >> (4 + lane) & 1) != 0 ? 2 : 3;
            for (unsigned byte = 0; byte < length; ++byte) {
                packing.shuffle[mask][kept++] = static_cast<unsigned char>(4 * lane + byte);
            }
        }
        for (unsigned byte = kept; byte < 16; ++byte) {
            packing.shuffle[mask][byte] = 0x80;
        }
        packing.kept[mask] = static_cast<unsigned char>(kept);
    }
    return packing;
}

// A filling step stores sixteen units (or bytes) whatever it keeps, and the
// next steps overwrite the rest. So that nothing past the result is ever
// changed, a step runs only while the input left after it must give at least
// that many more units: 24 more bytes decode to at least 8 units (three bytes
// per unit at most), 8 more units encode to at least 8 bytes.
constexpr std::size_t DECODE_LOOKAHEAD = 16 + 24;
constexpr std::size_t ENCODE_LOOKAHEAD = 8 + 8;
// A step with three-byte units stores sixteen bytes for each four units and
// keeps at least four of the last sixteen: twelve more units must follow, and
// the capacity must hold the first four units' twelve bytes and sixteen more.
constexpr std::size_t TRIPLE_LOOKAHEAD = 8 + 12;
constexpr std::size_t TRIPLE_ROOM = 12 + 16;

constexpr packing_table BYTE_PACKING = make_byte_packing();
constexpr packing_table TRIPLE_PACKING = make_triple_packing();

// What sixteen bytes hold, when they hold only ASCII and two-byte sequences.
// Every block advances by sixteen, whatever it holds, so that the next load
// never waits for this one: a lead in byte 15 is taken with the first byte
// of the next block, which then must be its continuation (carry). When the
// blocks stop after such a lead, the caller backs up to it (back_up_carry).
// The sizing pass over 1 Mi characters of Russian text (bench/kernels) ran at
// 1.14 G chars/s advancing by what each block used, at 2.04 G chars/s so;
// the filling pass at 1.04 and 1.30 G chars/s.
struct short_bytes {
    unsigned dropped;  // bit k: byte k adds no unit (a continuation byte)
    unsigned carry;    // 1 when byte 15 leads a sequence
    bool ok;
};

short_bytes classify_bytes(__m128i bytes, unsigned carry) {
    // A lead byte C2..DF is 0x42..0x5F once its top bit is flipped.
    const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80)));
    const __m128i is_lead = _mm_and_si128(_mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x41)),
                                          _mm_cmplt_epi8(flipped, _mm_set1_epi8(0x60)));
    const __m128i is_continuation = _mm_cmpeq_epi8(
        _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xC0))), _mm_set1_epi8(static_cast<char>(0x80)));
    const unsigned ascii = ~static_cast<unsigned>(_mm_movemask_epi8(bytes)) & 0xFFFF;
    const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(is_lead));
    const unsigned continuations = static_cast<unsigned>(_mm_movemask_epi8(is_continuation));
    // Well-formed exactly when every byte is one of the three kinds and the
    // continuation bytes are the bytes right after the leads.
    const bool ok =
        (ascii | leads | continuations) == 0xFFFF && continuations == (((leads << 1) | carry) & 0xFFFF);
    return {continuations, leads >> 15, ok};
}

// Where blocks stopped right after a lead in byte 15: its unit is given back
// and the caller starts at the lead.
run_progress back_up_carry(run_progress progress, unsigned carry) {
    return {progress.read - carry, progress.written - carry};
}

// The unit that starts at each of eight bytes (garbage at continuation bytes);
// next holds the bytes one further on, so that a lead meets its continuation.
__m128i units_of(__m128i bytes, __m128i next) {
    const __m128i pair = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(bytes, _mm_set1_epi16(0x1F)), 6),
                                      _mm_and_si128(next, _mm_set1_epi16(0x3F)));
    const __m128i is_ascii = _mm_cmplt_epi16(bytes, _mm_set1_epi16(0x80));
    return _mm_or_si128(_mm_and_si128(is_ascii, bytes), _mm_andnot_si128(is_ascii, pair));
}

// Sixteen ASCII bytes are their own units.
void store_widened(__m128i bytes, char16_t* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
}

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

__attribute__((target("ssse3"))) run_progress decode_ssse3(const unsigned char* in, std::size_t n, char16_t* out,
                                                           std::size_t capacity) {
    const __m128i zero = _mm_setzero_si128();
    run_progress progress{0, 0};
    unsigned carry = 0;
    while (n - progress.read >= DECODE_LOOKAHEAD && capacity - progress.written >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read));
        if (_mm_movemask_epi8(bytes) == 0 && carry == 0) {
            store_widened(bytes, out + progress.written);
            progress.written += 16;
            progress.read += 16;
            continue;
        }
        const short_bytes kind = classify_bytes(bytes, carry);
        if (!kind.ok) {
            break;
        }
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read + 1));
        const __m128i low = units_of(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(next, zero));
        const __m128i high = units_of(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(next, zero));
        const unsigned low_mask = kind.dropped & 0xFF;
        const unsigned high_mask = kind.dropped >> 8;
        char16_t* o = out + progress.written;
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o),
            _mm_shuffle_epi8(
                low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[low_mask]))));
        o += LANE_PACKING.kept[low_mask];
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o),
            _mm_shuffle_epi8(
                high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[high_mask]))));
        progress.written += LANE_PACKING.kept[low_mask] + LANE_PACKING.kept[high_mask];
        progress.read += 16;
        carry = kind.carry;
    }
    return back_up_carry(progress, carry);
}

// The same, 32 bytes per step where the processor has AVX2 (a lead in byte
// 31 carried into the next step), and the rest sixteen at a time.
constexpr std::size_t WIDE_DECODE_LOOKAHEAD = 32 + 24;

__attribute__((target("avx2"))) __m256i short_units_of(__m128i bytes, __m128i next) {
    const __m256i b0 = _mm256_cvtepu8_epi16(bytes);
    const __m256i b1 = _mm256_cvtepu8_epi16(next);
    const __m256i pair = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, _mm256_set1_epi16(0x1F)), 6),
                                         _mm256_and_si256(b1, _mm256_set1_epi16(0x3F)));
    return _mm256_blendv_epi8(pair, b0, _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), b0));
}

// Sixteen units, of which the lanes of dropped (16 bits) are left out.
__attribute__((target("avx2"))) char16_t* store_kept(__m256i units, unsigned dropped, char16_t* out) {
    const unsigned low = dropped & 0xFF;
    const unsigned high = dropped >> 8;
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[low]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(LANE_PACKING.shuffle[high])), 1);
    const __m256i packed = _mm256_shuffle_epi8(units, shuffle);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    out += LANE_PACKING.kept[low];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_extracti128_si256(packed, 1));
    return out + LANE_PACKING.kept[high];
}

__attribute__((target("avx2"))) run_progress decode_avx2(const unsigned char* in, std::size_t n, char16_t* out,
                                                         std::size_t capacity) {
    run_progress progress{0, 0};
    unsigned carry = 0;
    while (n - progress.read >= WIDE_DECODE_LOOKAHEAD && capacity - progress.written >= 32) {
        const unsigned char* at = in + progress.read;
        char16_t* const to = out + progress.written;
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const unsigned high_bits = static_cast<unsigned>(_mm256_movemask_epi8(bytes));
        if (high_bits == 0 && carry == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 16),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
            progress.written += 32;
            progress.read += 32;
            continue;
        }
        const __m256i flipped = _mm256_xor_si256(bytes, _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i is_lead = _mm256_and_si256(_mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(0x41)),
                                                 _mm256_cmpgt_epi8(_mm256_set1_epi8(0x60), flipped));
        const __m256i is_continuation =
            _mm256_cmpeq_epi8(_mm256_and_si256(bytes, _mm256_set1_epi8(static_cast<char>(0xC0))),
                              _mm256_set1_epi8(static_cast<char>(0x80)));
        const unsigned leads = static_cast<unsigned>(_mm256_movemask_epi8(is_lead));
        const unsigned continuations = static_cast<unsigned>(_mm256_movemask_epi8(is_continuation));
        if ((~high_bits | leads | continuations) != 0xFFFFFFFFu || continuations != ((leads << 1) | carry)) {
            break;
        }
        const __m128i low_bytes = _mm256_castsi256_si128(bytes);
        const __m128i high_bytes = _mm256_extracti128_si256(bytes, 1);
        char16_t* o =
            store_kept(short_units_of(low_bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1))),
                       continuations & 0xFFFF, to);
        o = store_kept(short_units_of(high_bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 17))),
                       continuations >> 16, o);
        progress.written += static_cast<std::size_t>(o - to);
        progress.read += 32;
        carry = leads >> 31;
    }
    const run_progress wide = back_up_carry(progress, carry);
    const run_progress rest =
        decode_ssse3(in + wide.read, n - wide.read, out + wide.written, capacity - wide.written);
    return {wide.read + rest.read, wide.written + rest.written};
}

// Eight units below U+0800: their one- or two-byte forms, each as a 16-bit
// lane (first byte low), and the mask of the ASCII lanes. Not ok otherwise.
// short_units is the mask of the lanes below U+0800.
struct short_units {
    __m128i forms;
    unsigned ascii;
    unsigned short_units;
    bool ok;
};

short_units classify_units(__m128i units) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i is_ascii = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7F)), zero);
    const __m128i below_800 = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(0x7FF)), zero);
    // One bit per lane.
    const unsigned ascii = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(is_ascii, zero)));
    const unsigned short_lanes = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(below_800, zero)));
    const bool ok = short_lanes == 0xFF;
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(units, 6), _mm_set1_epi16(0xC0));
    const __m128i trail = _mm_or_si128(_mm_and_si128(units, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i first = _mm_or_si128(_mm_and_si128(is_ascii, units), _mm_andnot_si128(is_ascii, lead));
    return {_mm_or_si128(first, _mm_slli_epi16(trail, 8)), ascii, short_lanes, ok};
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

bool any_surrogate(__m128i units) {
    const __m128i surrogate_bits = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(surrogate_bits, _mm_set1_epi16(static_cast<short>(0xD800)))) !=
           0;
}

// The one to three bytes of each of four units in its 32-bit lane, first
// byte lowest, for units below U+10000 that are not surrogates.
__m128i triple_forms(__m128i units) {
    const __m128i six_bits = _mm_set1_epi32(0x3F);
    const __m128i continuation = _mm_set1_epi32(0x80);
    const __m128i low_six = _mm_or_si128(_mm_and_si128(units, six_bits), continuation);
    const __m128i middle_six = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(units, 6), six_bits), continuation);
    const __m128i three =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 12), _mm_set1_epi32(0xE0)),
                                  _mm_slli_epi32(middle_six, 8)),
                     _mm_slli_epi32(low_six, 16));
    const __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(units, 6), _mm_set1_epi32(0xC0)),
                                     _mm_slli_epi32(low_six, 8));
    const __m128i is_ascii = _mm_cmplt_epi32(units, _mm_set1_epi32(0x80));
    const __m128i is_two = _mm_andnot_si128(is_ascii, _mm_cmplt_epi32(units, _mm_set1_epi32(0x800)));
    const __m128i is_three = _mm_cmpgt_epi32(units, _mm_set1_epi32(0x7FF));
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(is_ascii, units), _mm_and_si128(is_two, two)),
                        _mm_and_si128(is_three, three));
}

// Eight units of which some take three bytes: four at a time through their
// 32-bit lanes. Returns the bytes kept.
__attribute__((target("ssse3"))) unsigned store_triples(__m128i units, const short_units& kind,
                                                        unsigned char* out) {
    const __m128i zero = _mm_setzero_si128();
    const unsigned first = (kind.ascii & 0xF) | (kind.short_units & 0xF) << 4;
    const unsigned second = (kind.ascii >> 4) | (kind.short_units >> 4) << 4;
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out),
        _mm_shuffle_epi8(triple_forms(_mm_unpacklo_epi16(units, zero)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(TRIPLE_PACKING.shuffle[first]))));
    out += TRIPLE_PACKING.kept[first];
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(out),
        _mm_shuffle_epi8(triple_forms(_mm_unpackhi_epi16(units, zero)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(TRIPLE_PACKING.shuffle[second]))));
    return TRIPLE_PACKING.kept[first] + TRIPLE_PACKING.kept[second];
}

__attribute__((target("ssse3"))) run_progress encode_ssse3(const char16_t* in, std::size_t n, unsigned char* out,
                                                           std::size_t capacity) {
    run_progress progress{0, 0};
    while (n - progress.read >= ENCODE_LOOKAHEAD && capacity - progress.written >= 16) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + progress.read));
        const short_units kind = classify_units(units);
        if (!kind.ok) {
            // Russian text has its dashes (U+2014) and other punctuation
            // of three bytes here and there; they were a third of the time
            // of the filling pass when they were left to the caller's loop.
            if (n - progress.read < TRIPLE_LOOKAHEAD || capacity - progress.written < TRIPLE_ROOM ||
                any_surrogate(units)) {
                break;
            }
            progress.written += store_triples(units, kind, out + progress.written);
            progress.read += 8;
            continue;
        }
        const __m128i shuffle =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(BYTE_PACKING.shuffle[kind.ascii]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + progress.written),
                         _mm_shuffle_epi8(kind.forms, shuffle));
        progress.written += BYTE_PACKING.kept[kind.ascii];
        progress.read += 8;
    }
    return progress;
}

bool has_ssse3() {
    return __builtin_cpu_supports("ssse3");
}

}  // namespace

run_progress decode_short_run(const unsigned char* in, std::size_t n, char16_t* out, std::size_t capacity) {
    if (out == nullptr) {
        // Any well-formed text in whole groups first, then the blocks of
        // short sequences up to the ill-formed byte that stopped them (sizing
        // pass, bench/kernels 1 Mi hot: Russian text 2.04 -> 2.95 G chars/s,
        // mixed text with its three- and four-byte forms 0.29 -> 3.1).
        const run_progress well_formed = count_well_formed(in, n);
        const run_progress rest = count_decoded(in + well_formed.read, n - well_formed.read);
        return {well_formed.read + rest.read, well_formed.written + rest.written};
    }
    if (!has_ssse3()) {
        return {0, 0};
    }
    // Blocks of short forms, and where they stop at a character of three
    // bytes, the blocks that check every form (with AVX2) until short forms
    // come again. Filling pass, bench/kernels 1 Mi hot: Russian text 1.30 G
    // chars/s with the short forms alone (and the caller's loop for the
    // rest), 1.20 with the blocks of every form alone, 1.44 so, and 1.71
    // with the short forms 32 bytes at a time (64 Mi: 1.22, 1.33, 1.51);
    // mixed text (with characters of four bytes, which all leave to the
    // loop) 0.25, 0.72, 0.43, 0.42.
    run_progress progress{0, 0};
    for (;;) {
        const run_progress short_forms = (__builtin_cpu_supports("avx2") ? decode_avx2 : decode_ssse3)(
            in + progress.read, n - progress.read, out + progress.written, capacity - progress.written);
        progress = {progress.read + short_forms.read, progress.written + short_forms.written};
        const run_progress any_forms = decode_well_formed(
            in + progress.read, n - progress.read, out + progress.written, capacity - progress.written);
        progress = {progress.read + any_forms.read, progress.written + any_forms.written};
        if (any_forms.read == 0) {
            return progress;
        }
    }
}

run_progress encode_short_run(const char16_t* in, std::size_t n, unsigned char* out, std::size_t capacity) {
    if (out == nullptr) {
        return count_encoded(in, n);
    }
    return has_ssse3() ? encode_ssse3(in, n, out, capacity) : run_progress{0, 0};
}

#else

run_progress decode_short_run(const unsigned char*, std::size_t, char16_t*, std::size_t) {
    return {0, 0};
}
run_progress encode_short_run(const char16_t*, std::size_t, unsigned char*, std::size_t) {
    return {0, 0};
}

#endif

}  // namespace code_pages
