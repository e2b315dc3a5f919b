// Encoding sixteen units at a time. ASCII is written as itself, and a window
// of 64 units, four chunks of sixteen, goes through one byte shuffle per
// chunk, or through one shuffle of constants added where each chunk's bytes
// are consecutive (1251, 866). The window is the one that holds the most of
// the page's upper half, found from its decode table: for all three pages
// the 64 Russian letters U+0410..U+044F. Units outside it (« » — ё) are
// written again from the flat table after the block.
#include "platform/posix/code_pages/single_byte/blocks.h"
#include "platform/posix/code_pages/single_byte/block_lanes.h"

#include <cstdint>

namespace code_pages {

#if defined(CPCONV_SINGLE_BYTE_BLOCKS_SIMD)

namespace {

// Must stay a power of two, since WINDOW_CHUNKS - 1 and WINDOW_UNITS - 1 serve as bit masks. The
// mask 0x30 in the shuffle path also assumes exactly four chunks.
constexpr unsigned WINDOW_CHUNKS = 4;
constexpr unsigned WINDOW_UNITS = 16 * WINDOW_CHUNKS;

struct encode_tables {
    bool usable;   // the page writes ASCII as itself, which the blocks rely on
    char16_t window;  // first unit of the window, a multiple of 16 above ASCII
    // True when the bytes of every window chunk rise by one from the chunk's first; chooses the
    // path that adds offset over the one that shuffles bytes.
    bool consecutive;
    unsigned char offset[16];  // by window chunk: its first byte less 16 times the chunk
    // The byte of each window unit, by chunk and low four bits. Window lanes are not rewritten
    // from the flat table, so these are final.
    unsigned char bytes[WINDOW_CHUNKS][16];
};

// How many bytes of the upper half decode into the window and encode back.
unsigned bytes_in_window(const single_byte_page& page, std::uint32_t window) {
    unsigned count = 0;
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        const char16_t unit = page.decode[byte];
        // The round trip leaves out a byte whose unit encodes to a different byte, so a unit that
        // two bytes decode to counts once.
        count += unit >= window && unit - window < WINDOW_UNITS && encode_unit(page, unit) == byte ? 1 : 0;
    }
    return count;
}

// Tries windows around every unit of the upper half, keeps the fullest, then fills both forms of
// the lookup for it: the bytes themselves and the offsets.
encode_tables derive(const single_byte_page& page) {
    encode_tables tables{};
    tables.usable = true;
    for (unsigned unit = 0; unit < 0x80; ++unit) {
        tables.usable = tables.usable && encode_unit(page, static_cast<char16_t>(unit)) == unit;
    }
    // Every window worth trying has a decoded unit in one of its chunks.
    std::uint32_t best = 0x80;
    unsigned best_count = 0;
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        const std::uint32_t chunk_start = page.decode[byte] & ~0xFu;
        // The unit's chunk may be any of the four in the window: U+0430 gives the windows starting
        // at 0x0430, 0x0420, 0x0410 and 0x0400.
        for (std::uint32_t back = 0; back < WINDOW_UNITS; back += 16) {
            // A window must start above ASCII, because the two results are combined with OR and a
            // lane in both would mix them. It must also end within 16 bits. The first test keeps
            // the subtraction from wrapping.
            if (chunk_start < 0x80 + back || chunk_start - back + WINDOW_UNITS > 0x10000) continue;
            const unsigned count = bytes_in_window(page, chunk_start - back);
            // Strictly greater, so among equally full windows the first one found stays.
            if (count > best_count) {
                best = chunk_start - back;
                best_count = count;
            }
        }
    }
    tables.window = static_cast<char16_t>(best);
    tables.consecutive = true;
    for (unsigned chunk = 0; chunk < WINDOW_CHUNKS; ++chunk) {
        for (unsigned k = 0; k < 16; ++k) {
            tables.bytes[chunk][k] = encode_unit(page, static_cast<char16_t>(best + 16 * chunk + k));
            tables.consecutive =
                tables.consecutive &&
                tables.bytes[chunk][k] == static_cast<unsigned char>(tables.bytes[chunk][0] + k);
        }
        // Wraps modulo 256, as the byte addition in the kernels does. In 866, U+0440 starts chunk
        // 3 at byte 0xE0, so the offset is 0xE0 - 0x30 = 0xB0, and U+0445, index 0x35, becomes
        // 0xE5.
        tables.offset[chunk] = static_cast<unsigned char>(tables.bytes[chunk][0] - 16 * chunk);
    }
    return tables;
}

// Pages are recognised by address, so a copy of a known page gets null. The tables are built once,
// on the first call.
const encode_tables* tables_of(const single_byte_page& page) {
    static const encode_tables TABLES[] = {derive(CP1251_PAGE), derive(CP866_PAGE), derive(KOI8R_PAGE)};
    const encode_tables* tables = &page == &CP1251_PAGE  ? &TABLES[0]
                                  : &page == &CP866_PAGE ? &TABLES[1]
                                  : &page == &KOI8R_PAGE ? &TABLES[2]
                                                         : nullptr;
    return tables != nullptr && tables->usable ? tables : nullptr;
}

__m128i load(const void* at) {
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

// Returns the number of units converted, a multiple of 16, and leaves fewer than 16 to the caller.
// Needs a CPU with SSSE3, which encode_blocks checks.
template <bool CONSECUTIVE>
__attribute__((target("ssse3"))) std::size_t encode_ssse3(const encode_tables& tables,
                                                          const unsigned char* flat, const char16_t* in,
                                                          std::size_t n, unsigned char* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i window = _mm_set1_epi16(static_cast<short>(tables.window));
    const __m128i window_last = _mm_set1_epi16(WINDOW_UNITS - 1);
    const __m128i ascii_last = _mm_set1_epi16(0x7F);
    const __m128i offset = load(tables.offset);
    __m128i bytes[WINDOW_CHUNKS];
    for (unsigned chunk = 0; chunk < WINDOW_CHUNKS; ++chunk) {
        bytes[chunk] = load(tables.bytes[chunk]);
    }
    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        const __m128i units_low = load(in + i);
        const __m128i units_high = load(in + i + 8);
        // Units below the window wrap to large values, so one unsigned comparison tests both ends:
        // with the window at 0x0410, U+0401 becomes 0xFFF1, far above 63.
        const __m128i from_window_low = _mm_sub_epi16(units_low, window);
        const __m128i from_window_high = _mm_sub_epi16(units_high, window);
        // unit <= last, unsigned, exactly where the saturating difference is 0.
        const __m128i windowed =
            _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(from_window_low, window_last), zero),
                            _mm_cmpeq_epi16(_mm_subs_epu16(from_window_high, window_last), zero));
        const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(units_low, ascii_last), zero),
                                              _mm_cmpeq_epi16(_mm_subs_epu16(units_high, ascii_last), zero));
        // Masking to six bits keeps even lanes outside the window within 0..63, so packing does
        // not saturate and no index has its top bit set, which would make the shuffle return 0.
        // What such lanes look up is dropped by the windowed mask.
        const __m128i index = _mm_packus_epi16(_mm_and_si128(from_window_low, window_last),
                                               _mm_and_si128(from_window_high, window_last));
        __m128i letters;
        if (CONSECUTIVE) {
            // There is no byte shift, so the 16-bit shift brings in bits of the neighbouring byte;
            // the mask removes them.
            const __m128i chunk = _mm_and_si128(_mm_srli_epi16(index, 4), _mm_set1_epi8(WINDOW_CHUNKS - 1));
            letters = _mm_add_epi8(index, _mm_shuffle_epi8(offset, chunk));
        } else {
            const __m128i chunk = _mm_and_si128(index, _mm_set1_epi8(0x30));
            letters = zero;
            for (unsigned k = 0; k < WINDOW_CHUNKS; ++k) {
                const __m128i mine = _mm_cmpeq_epi8(chunk, _mm_set1_epi8(static_cast<char>(16 * k)));
                // The shuffle reads only the low four bits of the index, so each chunk's table
                // answers for all lanes and mine keeps those that belong to it.
                letters = _mm_or_si128(letters, _mm_and_si128(mine, _mm_shuffle_epi8(bytes[k], index)));
            }
        }
        // Packing garbles units above 0xFF, but the ascii mask discards them. A lane that is
        // neither ASCII nor in the window is 0 until rewrite_lanes fills it.
        const __m128i result = _mm_or_si128(_mm_and_si128(ascii, _mm_packus_epi16(units_low, units_high)),
                                            _mm_and_si128(windowed, letters));
        // The whole block is stored first, since storing it after rewrite_lanes would wipe out the
        // bytes written there.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
        // One bit per lane the block could not convert; the mask clears the upper 16 bits that the
        // complement sets.
        rewrite_lanes(~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ascii, windowed))) & 0xFFFF,
                      in + i, out + i, flat);
    }
    return i;
}

__attribute__((target("avx2"))) __m256i both_halves(const unsigned char* bytes) {
    return _mm256_broadcastsi128_si256(load(bytes));
}

// The same, 32 units at a time. Packing works within each half of the
// register, so the bytes come out in the order 0..7, 16..23, 8..15, 24..31
// and are put back in order before they are stored.
template <bool CONSECUTIVE>
__attribute__((target("avx2"))) std::size_t encode_avx2(const encode_tables& tables,
                                                        const unsigned char* flat, const char16_t* in,
                                                        std::size_t n, unsigned char* out) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i window = _mm256_set1_epi16(static_cast<short>(tables.window));
    const __m256i window_last = _mm256_set1_epi16(WINDOW_UNITS - 1);
    const __m256i ascii_last = _mm256_set1_epi16(0x7F);
    const __m256i offset = both_halves(tables.offset);
    __m256i bytes[WINDOW_CHUNKS];
    for (unsigned chunk = 0; chunk < WINDOW_CHUNKS; ++chunk) {
        bytes[chunk] = both_halves(tables.bytes[chunk]);
    }
    std::size_t i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i units_low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i units_high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 16));
        const __m256i from_window_low = _mm256_sub_epi16(units_low, window);
        const __m256i from_window_high = _mm256_sub_epi16(units_high, window);
        const __m256i windowed =
            _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(from_window_low, window_last), zero),
                               _mm256_cmpeq_epi16(_mm256_subs_epu16(from_window_high, window_last), zero));
        const __m256i ascii =
            _mm256_packs_epi16(_mm256_cmpeq_epi16(_mm256_subs_epu16(units_low, ascii_last), zero),
                               _mm256_cmpeq_epi16(_mm256_subs_epu16(units_high, ascii_last), zero));
        const __m256i index = _mm256_packus_epi16(_mm256_and_si256(from_window_low, window_last),
                                                  _mm256_and_si256(from_window_high, window_last));
        __m256i letters;
        if (CONSECUTIVE) {
            const __m256i chunk =
                _mm256_and_si256(_mm256_srli_epi16(index, 4), _mm256_set1_epi8(WINDOW_CHUNKS - 1));
            letters = _mm256_add_epi8(index, _mm256_shuffle_epi8(offset, chunk));
        } else {
            const __m256i chunk = _mm256_and_si256(index, _mm256_set1_epi8(0x30));
            letters = zero;
            for (unsigned k = 0; k < WINDOW_CHUNKS; ++k) {
                const __m256i mine = _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(static_cast<char>(16 * k)));
                letters =
                    _mm256_or_si256(letters, _mm256_and_si256(mine, _mm256_shuffle_epi8(bytes[k], index)));
            }
        }
        const __m256i result =
            _mm256_or_si256(_mm256_and_si256(ascii, _mm256_packus_epi16(units_low, units_high)),
                            _mm256_and_si256(windowed, letters));
        // The mask needs the same reordering as the result, so that bit k speaks of unit in[i +
        // k]. 0xD8 takes the 64-bit quarters in the order 0, 2, 1, 3.
        const __m256i covered = _mm256_permute4x64_epi64(_mm256_or_si256(ascii, windowed), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(result, 0xD8));
        rewrite_lanes<32>(~static_cast<unsigned>(_mm256_movemask_epi8(covered)), in + i, out + i, flat);
    }
    // Fewer than 32 units are left, so this converts at most one more block: of 50 units, 32 go
    // above, 16 here, and 2 remain for the caller.
    return i + encode_ssse3<CONSECUTIVE>(tables, flat, in + i, n - i, out + i);
}

}  // namespace

// Converts a prefix and returns its length; the caller must encode the units from there on. A
// result of 0 is no error: the page has no usable tables, the CPU lacks SSSE3, or n is below 16.
std::size_t encode_blocks(const single_byte_page& page, const unsigned char* flat, const char16_t* in,
                          std::size_t n, unsigned char* out) {
    const encode_tables* tables = tables_of(page);
    if (tables == nullptr || !__builtin_cpu_supports("ssse3")) {
        return 0;
    }
    if (__builtin_cpu_supports("avx2")) {
        return tables->consecutive ? encode_avx2<true>(*tables, flat, in, n, out)
                                   : encode_avx2<false>(*tables, flat, in, n, out);
    }
    return tables->consecutive ? encode_ssse3<true>(*tables, flat, in, n, out)
                               : encode_ssse3<false>(*tables, flat, in, n, out);
}

#else

// Without the vector blocks the converted prefix is empty, which leaves the whole text to the
// caller.
std::size_t encode_blocks(const single_byte_page&, const unsigned char*, const char16_t*, std::size_t,
                          unsigned char*) {
    return 0;
}

#endif

}  // namespace code_pages
