// Tables of the three single-byte code pages of the conversion calls, and of
// ISO-8859-5 for the notice, generated from data/ by tools/generate_tables.py
// into single_byte_pages.generated.cpp.
#ifndef CPCONV_CODEC_PAGES_SINGLE_BYTE_PAGE_H
#define CPCONV_CODEC_PAGES_SINGLE_BYTE_PAGE_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace code_pages {

// A base character and the non-spacing mark after it that WC_COMPOSITECHECK
// writes as one byte: the page's byte (exact or best fit) for the precomposed
// character whose canonical decomposition is exactly that pair.
struct composition {
    std::uint32_t pair;  // base << 16 | mark
    unsigned char byte;
};

struct single_byte_page {
    // Every byte decodes: 256 UTF-16 units.
    const char16_t* decode;
    // Encoding of unit c: encode_blocks[encode_index[c >> 8]][c & 0xFF]. Every
    // unit has a byte: exact, best fit, or the default character "?".
    const unsigned char* encode_index;
    const unsigned char (*encode_blocks)[256];
    // Sorted by pair; only pairs whose precomposed character the page can write.
    const composition* compositions;
    std::size_t composition_count;
    // Every mark of compositions lies in first_mark..last_mark, so a unit
    // outside it never composes.
    char16_t first_mark;
    char16_t last_mark;
    // 0 .. PAGE_COUNT - 1: where the tables derived from the page at first
    // use keep this page's (PAGE_COUNT for the notice's ISO-8859-5).
    std::size_t number;
};

constexpr std::size_t PAGE_COUNT = 3;

extern const single_byte_page CP1251_PAGE;
extern const single_byte_page CP866_PAGE;
extern const single_byte_page KOI8R_PAGE;
// ISO-8859-5 is no code page of the conversion calls: only the notice writes
// it, in a locale of that character set, unit by unit (encode_unit). Its
// number is PAGE_COUNT: the conversions derive nothing for it.
extern const single_byte_page ISO8859_5_PAGE;
// Every page of the conversion calls, each at its number.
extern const single_byte_page* const SINGLE_BYTE_PAGES[PAGE_COUNT];

// The tables that the conversions derive from a page, derived when a run
// first uses that page, so that a run pays only for the page it converts:
// all three pages at once would be a large part of a short run's work.
template <typename Tables, Tables (*DERIVE)(const single_byte_page&)>
const Tables& derived_tables_of(const single_byte_page& page) {
    static Tables tables[PAGE_COUNT];
    static std::atomic<bool> derived[PAGE_COUNT];
    static std::mutex deriving;
    if (!derived[page.number].load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(deriving);
        if (!derived[page.number].load(std::memory_order_relaxed)) {
            tables[page.number] = DERIVE(page);
            derived[page.number].store(true, std::memory_order_release);
        }
    }
    return tables[page.number];
}

inline unsigned char encode_unit(const single_byte_page& page, char16_t unit) {
    return page.encode_blocks[page.encode_index[unit >> 8]][unit & 0xFF];
}

}  // namespace code_pages

#endif
