// Decoding sixteen bytes at a time. The 256 bytes of a page fall in sixteen
// chunks of sixteen (by their high four bits). Where a chunk's units share
// their high byte, a byte shuffle indexed by the chunk gives that high byte,
// and the low byte is either the byte plus a constant (the chunk's units are
// consecutive: ASCII, 1251's and 866's letters) or one more shuffle of the
// chunk's own sixteen low bytes (KOI8-R, whose letters are not in the
// alphabet's order). Bytes of the other chunks (« » — ё and the box
// drawing) are written again from the page's table after the block.
#include "platform/posix/code_pages/single_byte/blocks.h"
#include "platform/posix/code_pages/single_byte/block_lanes.h"

namespace code_pages {

#if defined(CPCONV_SINGLE_BYTE_BLOCKS_SIMD)

namespace {

// KOI8-R needs four: its letters fill 0xC0..0xFF.
constexpr unsigned MAX_SHUFFLED = 4;
// A chunk number no byte has, for the shuffle slots a page leaves unused.
constexpr unsigned char NO_CHUNK = 0x10;

struct decode_tables {
    // Each indexed by a byte's high four bits.
    unsigned char fast[16];    // 0xFF where the chunk's bytes decode through these tables
    unsigned char offset[16];  // low byte of the unit minus the byte, for consecutive units
    unsigned char high[16];    // the high byte that all units of the chunk share
    bool shuffles;             // whether any chunk needs its own shuffle
    unsigned char shuffled_chunk[MAX_SHUFFLED];
    unsigned char shuffled_low[MAX_SHUFFLED][16];
};

// The high byte that most bytes of the upper half decode to: the page's
// alphabet (0x04, Cyrillic, for all three pages).
unsigned char alphabet_high_byte(const single_byte_page& page) {
    unsigned counts[256] = {};
    unsigned char best = 0;
    for (unsigned byte = 0x80; byte < 256; ++byte) {
        const unsigned high = page.decode[byte] >> 8;
        if (++counts[high] > counts[best]) best = static_cast<unsigned char>(high);
    }
    return best;
}

decode_tables derive(const single_byte_page& page) {
    decode_tables tables{};
    const unsigned char alphabet = alphabet_high_byte(page);
    unsigned shuffled = 0;
    for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
        tables.shuffled_chunk[slot] = NO_CHUNK;
    }
    for (unsigned chunk = 0; chunk < 16; ++chunk) {
        const char16_t* units = page.decode + 16 * chunk;
        bool same_high = true;
        bool consecutive = true;
        for (unsigned k = 0; k < 16; ++k) {
            same_high = same_high && (units[k] >> 8) == (units[0] >> 8);
            consecutive = consecutive && units[k] == units[0] + k;
        }
        // Shuffles cost every block, so only the alphabet gets them; the box
        // drawing of 866 and KOI8-R goes through the table.
        if (!same_high || (!consecutive && (shuffled == MAX_SHUFFLED || units[0] >> 8 != alphabet))) {
            continue;
        }
        tables.fast[chunk] = 0xFF;
        tables.high[chunk] = static_cast<unsigned char>(units[0] >> 8);
        if (consecutive) {
            // Sharing the high byte, sixteen consecutive units never carry into it.
            tables.offset[chunk] = static_cast<unsigned char>((units[0] & 0xFF) - 16 * chunk);
            continue;
        }
        tables.shuffles = true;
        tables.shuffled_chunk[shuffled] = static_cast<unsigned char>(chunk);
        for (unsigned k = 0; k < 16; ++k) {
            tables.shuffled_low[shuffled][k] = static_cast<unsigned char>(units[k] & 0xFF);
        }
        ++shuffled;
    }
    return tables;
}

const decode_tables* tables_of(const single_byte_page& page) {
    static const decode_tables TABLES[] = {derive(CP1251_PAGE), derive(CP866_PAGE), derive(KOI8R_PAGE)};
    if (&page == &CP1251_PAGE) return &TABLES[0];
    if (&page == &CP866_PAGE) return &TABLES[1];
    if (&page == &KOI8R_PAGE) return &TABLES[2];
    return nullptr;
}

__m128i load(const unsigned char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

template <bool SHUFFLES>
__attribute__((target("ssse3"))) std::size_t decode_ssse3(const decode_tables& tables, const char16_t* table,
                                                          const unsigned char* in, std::size_t n,
                                                          char16_t* out) {
    const __m128i fast = load(tables.fast);
    const __m128i offset = load(tables.offset);
    const __m128i high = load(tables.high);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i shuffled_chunk[MAX_SHUFFLED];
    __m128i shuffled_low[MAX_SHUFFLED];
    for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
        shuffled_chunk[slot] = _mm_set1_epi8(static_cast<char>(tables.shuffled_chunk[slot]));
        shuffled_low[slot] = load(tables.shuffled_low[slot]);
    }
    std::size_t i = 0;
    for (; n - i >= 16; i += 16) {
        const __m128i bytes = load(in + i);
        const __m128i chunk = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
        __m128i low = _mm_add_epi8(bytes, _mm_shuffle_epi8(offset, chunk));
        if (SHUFFLES) {
            const __m128i index = _mm_and_si128(bytes, nibble);
            for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
                const __m128i mine = _mm_cmpeq_epi8(chunk, shuffled_chunk[slot]);
                low = _mm_or_si128(_mm_andnot_si128(mine, low),
                                   _mm_and_si128(mine, _mm_shuffle_epi8(shuffled_low[slot], index)));
            }
        }
        const __m128i high_bytes = _mm_shuffle_epi8(high, chunk);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(low, high_bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(low, high_bytes));
        rewrite_lanes(~static_cast<unsigned>(_mm_movemask_epi8(_mm_shuffle_epi8(fast, chunk))) & 0xFFFF,
                      in + i, out + i, table);
    }
    return i;
}

__attribute__((target("avx2"))) __m256i both_halves(const unsigned char* bytes) {
    return _mm256_broadcastsi128_si256(load(bytes));
}

// The same, 32 bytes at a time. Byte shuffles and interleaving work within
// each half of the register, so the tables are in both halves and the units
// are put back in order across the halves before they are stored.
template <bool SHUFFLES>
__attribute__((target("avx2"))) std::size_t decode_avx2(const decode_tables& tables, const char16_t* table,
                                                        const unsigned char* in, std::size_t n, char16_t* out) {
    const __m256i fast = both_halves(tables.fast);
    const __m256i offset = both_halves(tables.offset);
    const __m256i high = both_halves(tables.high);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i shuffled_chunk[MAX_SHUFFLED];
    __m256i shuffled_low[MAX_SHUFFLED];
    for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
        shuffled_chunk[slot] = _mm256_set1_epi8(static_cast<char>(tables.shuffled_chunk[slot]));
        shuffled_low[slot] = both_halves(tables.shuffled_low[slot]);
    }
    std::size_t i = 0;
    for (; n - i >= 32; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i chunk = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        __m256i low = _mm256_add_epi8(bytes, _mm256_shuffle_epi8(offset, chunk));
        if (SHUFFLES) {
            const __m256i index = _mm256_and_si256(bytes, nibble);
            for (unsigned slot = 0; slot < MAX_SHUFFLED; ++slot) {
                const __m256i mine = _mm256_cmpeq_epi8(chunk, shuffled_chunk[slot]);
                low = _mm256_blendv_epi8(low, _mm256_shuffle_epi8(shuffled_low[slot], index), mine);
            }
        }
        const __m256i high_bytes = _mm256_shuffle_epi8(high, chunk);
        const __m256i first = _mm256_unpacklo_epi8(low, high_bytes);  // units 0..7 and 16..23
        const __m256i last = _mm256_unpackhi_epi8(low, high_bytes);   // units 8..15 and 24..31
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute2x128_si256(first, last, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16),
                            _mm256_permute2x128_si256(first, last, 0x31));
        rewrite_lanes<32>(~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_shuffle_epi8(fast, chunk))),
                          in + i, out + i, table);
    }
    return i + decode_ssse3<SHUFFLES>(tables, table, in + i, n - i, out + i);
}

}  // namespace

std::size_t decode_blocks(const single_byte_page& page, const unsigned char* in, std::size_t n, char16_t* out) {
    const decode_tables* tables = tables_of(page);
    if (tables == nullptr || !__builtin_cpu_supports("ssse3")) {
        return 0;
    }
    if (__builtin_cpu_supports("avx2")) {
        return tables->shuffles ? decode_avx2<true>(*tables, page.decode, in, n, out)
                                : decode_avx2<false>(*tables, page.decode, in, n, out);
    }
    return tables->shuffles ? decode_ssse3<true>(*tables, page.decode, in, n, out)
                            : decode_ssse3<false>(*tables, page.decode, in, n, out);
}

#else

std::size_t decode_blocks(const single_byte_page&, const unsigned char*, std::size_t, char16_t*) {
    return 0;
}

#endif

}  // namespace code_pages
