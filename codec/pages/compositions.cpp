#include "codec/pages/compositions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace code_pages {

namespace {

// The compositions of a page in an open-addressed table, built at first use:
// a pair is found in about one probe, where the binary search over the
// page's two hundred pairs takes eight steps whose branches are guessed
// wrong about half of the time.
constexpr std::size_t SLOTS = 512;  // a power of two, over twice the most pairs of a page

struct composition_slots {
    std::uint32_t pairs[SLOTS];  // 0 for an empty slot: no pair has mark 0
    unsigned char bytes[SLOTS];
    bool usable;  // every pair of the page has a slot
};

std::size_t slot_of(std::uint32_t pair) {
    return static_cast<std::uint32_t>(pair * 0x9E3779B1u) >> 23;
}
static_assert(SLOTS == std::size_t{1} << (32 - 23), "slot_of gives an index below SLOTS");

composition_slots derive(const single_byte_page& page) {
    composition_slots slots{};
    slots.usable = page.composition_count < SLOTS;
    for (std::size_t k = 0; slots.usable && k < page.composition_count; ++k) {
        std::size_t slot = slot_of(page.compositions[k].pair);
        while (slots.pairs[slot] != 0) {
            slot = (slot + 1) % SLOTS;
        }
        slots.pairs[slot] = page.compositions[k].pair;
        slots.bytes[slot] = page.compositions[k].byte;
    }
    return slots;
}

bool search_sorted(const single_byte_page& page, std::uint32_t pair, unsigned char* byte) {
    const composition* end = page.compositions + page.composition_count;
    const composition* found =
        std::lower_bound(page.compositions, end, pair,
                         [](const composition& entry, std::uint32_t key) { return entry.pair < key; });
    if (found == end || found->pair != pair) {
        return false;
    }
    *byte = found->byte;
    return true;
}

}  // namespace

bool find_composition(const single_byte_page& page, char16_t unit, char16_t mark, unsigned char* byte) {
    const std::uint32_t pair = (static_cast<std::uint32_t>(unit) << 16) | mark;
    if (page.number >= PAGE_COUNT || mark == 0) {
        return search_sorted(page, pair, byte);
    }
    const composition_slots& slots = derived_tables_of<composition_slots, derive>(page);
    if (!slots.usable) {
        return search_sorted(page, pair, byte);
    }
    for (std::size_t slot = slot_of(pair);; slot = (slot + 1) % SLOTS) {
        if (slots.pairs[slot] == pair) {
            *byte = slots.bytes[slot];
            return true;
        }
        if (slots.pairs[slot] == 0) {
            return false;
        }
    }
}

}  // namespace code_pages
